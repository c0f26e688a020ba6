/*
 * Decides from a track's name and instrument id whether it belongs to the rhythm section or fills
 * a given role. readTrack turns both texts into one list of lower-case words plus a General MIDI
 * program taken from the id, and the tests run on those. Words are compared whole, which keeps
 * short ones such as "sub" from matching inside longer ones. Exclusions mostly come before the
 * tests that accept, so their order is part of the rules.
 */
#include "engine/tracks/TrackRoles.h"
#include "engine/tracks/TrackBusClassifier.h"
#include "engine/tracks/WordLists.h"

namespace hxv
{
namespace
{
using namespace wordlists;

// Plain ASCII ranges: an accented letter is none of the three kinds and therefore ends a word in
// splitNameTokens.
bool isAsciiUpper (juce::juce_wchar c) { return c >= 'A' && c <= 'Z'; }
bool isAsciiLower (juce::juce_wchar c) { return c >= 'a' && c <= 'z'; }
bool isAsciiDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

bool inRange (int value, int low, int high) { return value >= low && value <= high; }

struct TrackWords
{
    // Words of the name and the id together; a test on them cannot tell which text a word came
    // from.
    juce::StringArray tokens;
    juce::String lowerId;
    // Stays -1 for an id without a number and for one above 127; no program range used below
    // includes it.
    int program = -1;
};

TrackWords readTrack (const juce::String& name, const juce::String& instrumentId)
{
    TrackWords words;
    splitNameTokens (name, words.tokens);
    splitNameTokens (instrumentId, words.tokens);
    words.lowerId = instrumentId.trim().toLowerCase();

    if (words.lowerId.startsWith ("gm_program:"))
    {
        const auto number = words.lowerId.fromFirstOccurrenceOf ("gm_program:", false, false).trim();

        // "gm_program:drums" fails this test and keeps -1; isDrumId recognises that id by its
        // text.
        if (number.isNotEmpty() && number.containsOnly ("0123456789"))
        {
            // Long digit runs would overflow getIntValue; anything past three digits is above 127.
            const auto value = number.length() > 3 ? 1000 : number.getIntValue();
            // "gm_program:33" gives 33 and "gm_program:200" gives -1. So does "gm_program:0033",
            // because four digits are already counted as too large.
            words.program = value <= 127 ? value : -1;
        }
    }

    return words;
}

bool isBassId (const juce::String& lowerId)
{
    return equalsAny (lowerId, { "studio:upright_acoustic_bass", "studio:fm_solid_bass", "studio:808_sub_glide",
                                 "analog:moog_sub_bass" });
}

bool isDrumId (const juce::String& lowerId)
{
    return equalsAny (lowerId, { "mpc_pads", "gm_program:drums", "midi:drums" });
}
} // namespace

// Appends to the list without clearing it, which lets readTrack gather two texts. Words end at
// other characters and at capitals that start a new word; digits stay attached to the letters
// before them, so "MyLead2" gives "my" and "lead2".
void splitNameTokens (const juce::String& text, juce::StringArray& tokens)
{
    // Keeps the original case until flush, since the capital test looks at the previous character.
    juce::String word;
    auto flush = [&]
    {
        if (word.isNotEmpty())
            tokens.add (word.toLowerCase());

        word.clear();
    };

    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        // At the last character this reads the string's terminator, which is not a lower-case
        // letter and so splits nothing.
        const auto next = *p;

        if (! (isAsciiUpper (c) || isAsciiLower (c) || isAsciiDigit (c)))
        {
            flush();
            continue;
        }

        if (isAsciiUpper (c) && word.isNotEmpty())
        {
            const auto previous = word.getLastCharacter();

            // The last condition divides a run of capitals before its final letter: in "FMBass"
            // the B follows a capital and precedes "a", giving "fm" and "bass".
            if (isAsciiLower (previous) || isAsciiDigit (previous) || (isAsciiUpper (previous) && isAsciiLower (next)))
                flush();
        }

        word += c;
    }

    // The last word has no separator after it and would be lost without this call.
    flush();
}

bool hasNumberedLeadToken (const juce::StringArray& tokens)
{
    for (auto& token : tokens)
        if (token.length() >= 3 && token.startsWith ("ld") && token.substring (2).containsOnly ("0123456789"))
            return true;

    return false;
}

bool isRhythmSectionTrack (const juce::String& name, const juce::String& instrumentId, int channel)
{
    const auto track = readTrack (name, instrumentId);
    const auto& tokens = track.tokens;
    const auto& lowerId = track.lowerId;
    const auto program = track.program;

    // Tuned percussion is ruled out before the channel test, so program 47 on channel 9 is not
    // rhythm section.
    if (program == 47 || inRange (program, 8, 15))
        return false;
    if (hasAnyToken (tokens, { "timpani", "timpanis", "tympani", "kettledrum", "kettledrums", "tubular", "chime",
                               "chimes", "gong", "gongs", "tamtam", "glockenspiel", "marimba", "vibraphone",
                               "xylophone", "celesta", "celeste" }))
        return false;
    if (channel == 9)
        return true;
    if (isDrumId (lowerId) || lowerId.contains ("drum_kit") || lowerId.contains ("gm_808"))
        return true;
    // Drum words outrank the program exclusion further down: "Snare" with program 48 is still
    // rhythm section.
    if (hasAnyToken (tokens, { "drum", "drums", "drumkit", "kit", "kits", "kick", "kicks", "snare", "snares", "hihat",
                               "hihats", "hat", "hats", "clap", "claps", "perc", "percussion", "cymbal", "cymbals",
                               "tom", "toms", "rim", "rimshot", "shaker", "conga", "bongo", "tambourine", "cowbell",
                               "kebero", "atamo", "808", "909", "707" }))
        return true;

    // "double bass" splits into two tokens, of which "bass" would be accepted below, so the phrase
    // is looked for in the whole text.
    const auto lowerName = name.trim().toLowerCase();

    // The program outranks a bass word in the name: "Bass" with program 48 gives false.
    if (inRange (program, 40, 79))
        return false;
    if (lowerName.contains ("double bass") || lowerId.contains ("double_bass") || lowerId.contains ("double bass"))
        return false;
    // Must precede the bass program test, so that "Cello" with program 33 gives false.
    if (hasAnyToken (tokens, { "cello", "cellos", "violoncello", "contrabass", "doublebass", "bassoon", "bassoons",
                               "tuba", "tubas", "violin", "violins", "viola", "violas", "strings", "string", "harp",
                               "choir", "horn", "horns", "trombone", "trombones", "trumpet", "trumpets", "flute",
                               "flutes", "oboe", "oboes", "clarinet", "clarinets" }))
        return false;
    if (inRange (program, 32, 39))
        return true;
    if (isBassId (lowerId))
        return true;
    if (hasAnyToken (tokens, { "bass", "basses", "bassline", "sub", "subbass", "reese" }))
        return true;
    if (! tokens.contains ("moog"))
        return false;

    // "moog" alone counts as bass unless another word names a different part: "Moog" gives true,
    // "Moog Lead" false.
    return ! hasAnyToken (tokens, { "lead", "leads", "solo", "pad", "pads", "keys", "key", "piano", "epiano",
                                    "rhodes", "organ", "clav", "brass", "horn", "strings", "string", "guitar",
                                    "vocal", "vocals", "choir" });
}

bool trackHasRole (const juce::String& name, const juce::String& instrumentId, const juce::String& role)
{
    const auto lowerRole = role.trim().toLowerCase();

    // An unknown role ends here. The final return relies on this list, because it answers for
    // whichever role has no branch of its own.
    if (! equalsAny (lowerRole, { "lead", "synth_lead", "solo", "vocal_texture", "choir", "strings", "pad", "brass",
                                  "guitar", "woodwinds" }))
        return false;

    const auto track = readTrack (name, instrumentId);
    const auto& tokens = track.tokens;
    const auto& lowerId = track.lowerId;
    const auto program = track.program;
    // No track index is known here, so -1 leaves out the index 9 rule.
    const auto bus = classifyTrackBus (-1, name, instrumentId);

    if (bus == "drums" || isDrumId (lowerId))
        return false;
    if (hasAnyToken (tokens, { "drum", "drums", "drumkit", "kit", "kits", "kick", "snare", "hihat", "hat", "hats",
                               "clap", "perc", "percussion", "cymbal", "tom", "toms", "kebero", "atamo", "timpani" }))
        return false;

    // "bassoon" contains "bass", so the bus classifier puts it on the bass bus; this flag lets it
    // past that exclusion.
    const auto bassoon = program == 70 || hasAnyToken (tokens, { "bassoon", "bassoons" });

    if (bus == "bass" && ! bassoon)
        return false;
    if (inRange (program, 32, 39) || isBassId (lowerId))
        return false;
    if (hasAnyToken (tokens, { "bass", "basses", "sub", "subbass", "moog", "reese", "808" }))
        return false;
    // Programs 0 to 23 are the General MIDI pianos, tuned percussion and organs, none of which
    // fills a role in the list.
    if (inRange (program, 0, 23))
        return false;
    if (hasAnyToken (tokens, { "keys", "key", "piano", "epiano", "rhodes", "rhds", "wurli", "wurlitzer", "clav",
                               "clavinet", "organ", "hammond", "harpsichord", "celesta", "chords", "chord" }))
        return false;

    // "talkbox" or "vocoder" cancels the vocal reading, so "Vocoder Vox" can be a lead.
    const auto vocal = hasAnyToken (tokens, { "vocal", "vocals", "vox", "voice", "voices", "choir", "sing", "singer",
                                              "singing", "chant", "acapella", "adlib", "adlibs" })
                       && ! hasAnyToken (tokens, { "talkbox", "vocoder" });

    if (lowerRole == "lead" || lowerRole == "synth_lead")
    {
        // "Lead Vocal" is therefore refused as a lead but accepted as "choir" or "vocal_texture".
        if (vocal)
            return false;
        return hasAnyToken (tokens, { "lead", "leads", "solo", "solos", "whine", "talkbox", "vocoder", "melody",
                                      "washint" })
               || hasNumberedLeadToken (tokens) || inRange (program, 80, 87) || lowerId == "studio:airy_flute_washint";
    }

    if (lowerRole == "solo")
    {
        if (vocal)
            return false;
        // Narrower than the lead test: "Washint" is a lead but not a solo.
        return hasAnyToken (tokens, { "solo", "solos", "lead", "leads", "whine", "talkbox", "vocoder", "melody" })
               || hasNumberedLeadToken (tokens) || inRange (program, 80, 87);
    }

    if (lowerRole == "vocal_texture" || lowerRole == "choir")
        return vocal || hasAnyToken (tokens, { "aahs", "oohs" }) || inRange (program, 52, 54)
               || lowerId == "studio:vocal_choir_pad";

    if (lowerRole == "strings")
    {
        // Needed because words such as "string" also turn up in the names of pads and guitars:
        // "String Pad" is a pad, not strings.
        if (vocal || hasAnyToken (tokens, { "pad", "pads", "guitar", "gtr" }))
            return false;
        // Program 47, timpani, is left out between the two ranges; 110 is the General MIDI fiddle.
        return hasAnyToken (tokens, { "string", "strings", "str", "violin", "viola", "cello", "contrabass", "fiddle",
                                      "masenqo", "masinko", "orchestra", "orchestral", "pizzicato", "pizz", "harp" })
               || inRange (program, 40, 46) || inRange (program, 48, 51) || program == 110;
    }

    if (lowerRole == "pad")
    {
        if (tokens.contains ("vocal_texture"))
            return false;
        if (hasAnyToken (tokens, { "vocal", "vocals" }) && tokens.contains ("texture"))
            return false;
        // A vocal track needs an explicit pad word: "Choir" is refused and "Choir Pad" accepted.
        // The latter also passes as "choir", so roles can overlap.
        if (vocal && ! hasAnyToken (tokens, { "pad", "pads" }))
            return false;
        return hasAnyToken (tokens, { "pad", "pads", "warm_pad", "polysynth", "atmos", "atmosphere", "ambient",
                                      "drone", "swell" })
               || inRange (program, 88, 95);
    }

    if (lowerRole == "brass")
    {
        if (vocal)
            return false;
        // The range reaches past the brass programs to include the saxophones, 64 to 67; the
        // woodwinds below start at 68.
        return hasAnyToken (tokens, { "brass", "brs", "horn", "horns", "trumpet", "trp", "trombone", "tuba", "flugel",
                                      "flugelhorn", "sax", "saxophone", "brass_stabs" })
               || inRange (program, 56, 67);
    }

    if (lowerRole == "guitar")
    {
        if (vocal)
            return false;
        return hasAnyToken (tokens, { "guitar", "guitars", "gtr", "strat", "tele", "lespaul", "nylon", "ukulele",
                                      "banjo", "mandolin", "sitar", "oud", "krar", "lyre" })
               || lowerId == "studio:acoustic_guitar" || lowerId == "studio:ethiopian_krar"
               || inRange (program, 24, 31);
    }

    // woodwinds
    if (vocal)
        return false;
    // A role added to the list at the top without its own branch would end up here and be judged
    // as woodwinds.
    return hasAnyToken (tokens, { "woodwind", "woodwinds", "flute", "flutes", "piccolo", "oboe", "oboes", "clarinet",
                                  "clarinets", "bassoon", "bassoons", "recorder", "panflute", "shakuhachi", "ocarina",
                                  "washint", "englishhorn", "coranglais", "reed", "reeds", "winds" })
           || lowerId == "studio:airy_flute_washint" || inRange (program, 68, 79);
}
} // namespace hxv
