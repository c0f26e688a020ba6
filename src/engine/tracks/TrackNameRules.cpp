/*
 * Answers each question with a chain of early returns, so the first matching test wins and
 * reordering tests changes results. The public functions normalise their texts first, and the
 * local helpers rely on that because their keywords are lower-case. genreGroup feeds both GM
 * preference rules and both reverb lookups, so a new genre keyword affects all four.
 */
#include "engine/tracks/TrackNameRules.h"
#include "engine/tracks/WordLists.h"

namespace hxv
{
namespace
{
using namespace wordlists;

juce::String normalise (const juce::String& text) { return text.trim().toLowerCase(); }

// The order is also the column order of the levels table in defaultReverbSendForTrack; a new group
// needs a column there.
enum class GenreGroup { cinematic, ambient, jazz, other };

// Expects normalised text. Cinematic is tested first, so "ambient cinematic" is cinematic; "trap
// soul" counts as ambient while plain "trap" falls to other.
GenreGroup genreGroup (const juce::String& genre)
{
    if (containsAny (genre, { "cinematic", "classical", "orchestral", "film_score", "film score", "symphon" }))
        return GenreGroup::cinematic;
    if (containsAny (genre, { "ambient", "trap_soul", "trap soul" }))
        return GenreGroup::ambient;
    if (containsAny (genre, { "jazz", "rnb", "r_b", "neo_soul", "neo soul", "lofi", "lo_fi", "ethiopian" }))
        return GenreGroup::jazz;
    return GenreGroup::other;
}

bool inRange (int program, int low, int high) { return program >= low && program <= high; }

// Does not overlap inAcousticSet. Programs 96 to 104 and 120 to 127 are in neither set, and so is
// a negative program.
bool inSyntheticSet (int p) { return p == 38 || p == 39 || p == 62 || p == 63 || inRange (p, 80, 95); }

bool inAcousticSet (int p)
{
    return (inRange (p, 0, 61) && p != 38 && p != 39) || inRange (p, 64, 79) || inRange (p, 105, 119);
}

constexpr const char* acousticKitWords[] = { "gm_acoustic", "gm acoustic", "studio gm", "acoustic drum",
                                             "acoustic kit", "standard kit", "jazz kit", "brush kit" };

bool containsAcousticKitWord (const juce::String& name)
{
    for (auto* word : acousticKitWords)
        if (name.contains (word))
            return true;

    return false;
}

bool isAcousticGenre (const juce::String& genre)
{
    return containsAny (genre, { "jazz", "rock", "acoustic", "folk", "blues", "country", "traditional",
                                 "latin", "reggae" });
}
} // namespace

int gmProgramFromName (const juce::String& rawName)
{
    const auto name = normalise (rawName);

    if (name.isEmpty())
        return -1;
    // Tested before the plain piano words, as "electric piano" contains "piano" and would
    // otherwise give 0 instead of 4. "ep" must be the whole name, since it also occurs inside
    // words such as "deep".
    if (containsAny (name, { "rhodes", "rhds", "wurlitzer", "wurli", "epiano", "electric_piano", "electric piano" })
        || name == "ep")
        return 4;
    if (name.contains ("clav"))
        return 7;
    if (containsAny (name, { "organ", "hammond", "b3" }))
        return 16;
    if (containsAny (name, { "piano", "pno", "keys", "chords" }))
        return 0;
    // Comes before the guitar and synth words, so "Bass Guitar" and "Synth Bass" both give 33.
    if (containsAny (name, { "bass", "moog", "sub" }))
        return 33;
    if (containsAny (name, { "guitar", "gtr", "pluck" }))
        return 25;
    if (containsAny (name, { "string", "violin", "cello", "orch" }))
        return 48;
    if (containsAny (name, { "brass", "horn", "trumpet", "sax" }))
        return 61;
    // Comes before the lead words, so "Synth Pad" gives 89 and not 80.
    if (containsAny (name, { "pad", "atmos", "ambient" }))
        return 89;
    if (containsAny (name, { "lead", "synth", "melody" }))
        return 80;
    return -1;
}

bool isGenericTrackName (const juce::String& rawName)
{
    const auto name = normalise (rawName);

    if (name.isEmpty())
        return true;
    // Trimming has already removed a trailing space, so a bare "Track " is not generic, while
    // "Track 12" goes on to the digit test.
    if (! name.startsWith ("track "))
        return false;

    const auto rest = name.substring (6).trim();
    return rest.isNotEmpty() && rest.containsOnly ("0123456789");
}

bool isBassName (const juce::String& rawName)
{
    const auto name = normalise (rawName);
    // "sub" counts just as the whole name: "Sub Lead" is no bass here, although gmProgramFromName
    // gives it 33.
    return name.isNotEmpty() && (containsAny (name, { "bass", "moog", "sub_bass", "subbass" }) || name == "sub");
}

bool isDrumName (const juce::String& rawName)
{
    const auto name = normalise (rawName);

    if (name.isEmpty())
        return false;
    if (containsAny (name, { "drum", "perc", "kick", "snare", "hihat", "hi-hat", "hi_hat", "cymbal", "808_kit" }))
        return true;

    // Short words are compared as whole tokens because they occur inside others: "Kit 1" matches,
    // "Kitchen" and "Custom" do not.
    juce::StringArray tokens;
    tokens.addTokens (name, " _-:/\\.,()[]{}", {});

    for (auto& token : tokens)
        if (equalsAny (token, { "kit", "kits", "hat", "hats", "clap", "tom", "toms" }))
            return true;

    return false;
}

bool prefersGmOverBuiltInPreset (int program, int channel, const juce::String& trackName,
                                 const juce::String& rawGenre, const juce::String& rawPresetId)
{
    const auto name = normalise (trackName);
    const auto genre = normalise (rawGenre);
    const auto presetId = normalise (rawPresetId);
    const auto cinematic = genreGroup (genre) == GenreGroup::cinematic;

    // An id from any other family rules GM out at once. An empty id passes, leaving the decision
    // to program, channel, name and genre.
    if (presetId.isNotEmpty() && ! presetId.startsWith ("studio:") && ! presetId.startsWith ("analog:"))
        return false;
    // Has to precede the channel test, so that timpani on channel 9 keep their GM program.
    if (program == 47 || containsAny (name, { "timpani", "tympani", "kettledrum" }))
        return true;
    if (containsAny (name, { "808", "909" }) || presetId == "studio:808_sub_glide" || presetId.contains ("gm_808"))
        return false;

    // Each path in this block returns, so for drums the program number plays no further part.
    if (channel == 9)
    {
        // Electronic words in the name beat acoustic kit words: "Trap Acoustic Kit" gives false.
        if (containsAny (name, { "trap", "electronic", "synth", "edm", "techno" }))
            return false;
        if (name.contains ("house") || containsAny (presetId, { "808", "909", "trap", "electronic" }))
            return false;
        if (containsAcousticKitWord (name))
            return true;
        // Acoustic genres are tested before the electronic list, so "jazz lofi" gives true
        // although "lofi" appears below.
        if (cinematic || isAcousticGenre (genre))
            return true;
        if (containsAny (genre, { "trap", "drill", "house", "edm", "techno", "dubstep", "electronic", "synthwave",
                                  "g_funk", "gfunk", "boom_bap", "hip_hop", "hiphop", "lofi", "lo_fi", "rnb",
                                  "neo_soul" }))
            return false;
        // With no hint from name or genre, the preset decides: just these two acoustic kits lead
        // to GM.
        return presetId == "studio:gm_acoustic_drum_kit" || presetId == "studio:acoustic_drum_kit";
    }

    // Holds for cinematic genres too, unlike the name and preset tests around it that are skipped
    // for them.
    if (program == 38 || program == 39)
        return false;
    if (! cinematic && (presetId == "analog:moog_sub_bass" || presetId == "analog:acid_303_bass")
        && containsAny (name, { "moog", "sub", "synth", "reese", "303", "acid" }))
        return false;
    if (program == 62 || program == 63)
        return false;
    if (! cinematic && name.contains ("synth") && name.contains ("brass"))
        return false;
    if (inRange (program, 80, 87))
        return false;
    if (! cinematic
        && (containsAny (name, { "whine", "talkbox", "synth lead", "saw lead" })
            || presetId == "analog:gfunk_whine_lead" || presetId == "analog:talkbox_lead"))
        return false;
    // The one program range whose answer depends on the genre: program 89 keeps GM in a cinematic
    // project and not elsewhere.
    if (inRange (program, 88, 95))
        return cinematic;
    if (inAcousticSet (program))
        return true;
    // Catches the valid programs left over, 96 to 104 and 120 to 127. Below this point there is no
    // usable program and the name decides.
    if (inRange (program, 0, 127))
        return false;
    // Synth words are tested before the genre, so "Synth Strings" without a program gives false
    // even in a cinematic project.
    if (containsAny (name, { "synth", "moog", "303", "whine", "talkbox", "supersaw" }))
        return false;
    if (cinematic)
        return true;
    return containsAny (name, { "violin", "viola", "cello", "contrabass", "string", "choir", "horn", "trumpet",
                                "trombone", "tuba", "flute", "oboe", "clarinet", "bassoon", "harp", "piano",
                                "guitar", "sax" });
}

bool prefersGmOverSampledItem (int program, int channel, const juce::String& trackName,
                               const juce::String& rawGenre, const juce::String& rawSourceType,
                               const juce::String& rawFamily, const juce::String& rawCanonicalRole)
{
    const auto name = normalise (trackName);
    const auto genre = normalise (rawGenre);
    const auto sourceType = normalise (rawSourceType);

    // A source type outside this list, an empty one included, never makes GM win.
    if (! equalsAny (sourceType, { "xpm", "sfz", "sf2", "multisample", "multisample_folder", "audio", "sample" }))
        return false;
    if (program == 47 || inRange (program, 8, 15)
        || containsAny (name, { "timpani", "tympani", "kettledrum", "tubular", "glockenspiel", "marimba",
                                "vibraphone", "xylophone", "celesta", "celeste", "chimes", "gong", "tamtam" }))
        return true;
    // Returns before the synthetic set is looked at, so program 38 in a cinematic project gives
    // true here but false in prefersGmOverBuiltInPreset.
    if (genreGroup (genre) == GenreGroup::cinematic)
        return true;

    // One of the three signs is enough, so a drum item on another channel is still judged as
    // drums.
    if (channel == 9 || normalise (rawFamily) == "drums" || normalise (rawCanonicalRole) == "drum_kit")
    {
        const auto electronic = containsAny (name, { "808", "909", "trap", "electronic", "synth", "edm", "techno",
                                                     "house", "mpc", "xpm", "expansion", "pad kit", "sample pad" });

        if (electronic)
            return false;
        if (containsAcousticKitWord (name) || containsAny (name, { "gm drum", "general midi" }))
            return true;
        return isAcousticGenre (genre);
    }

    if (inSyntheticSet (program))
        return false;
    // Tested before the acoustic set: "808" with program 33 gives false, though 33 is in that set.
    if (containsAny (name, { "808", "909", "synth", "moog", "303", "whine", "talkbox", "supersaw" }))
        return false;
    if (inAcousticSet (program))
        return true;
    if (inRange (program, 0, 127))
        return false;
    return containsAny (name, { "violin", "viola", "cello", "contrabass", "double bass", "string", "choir", "horn",
                                "trumpet", "trombone", "tuba", "flute", "oboe", "clarinet", "bassoon", "harp",
                                "piano", "guitar", "sax" });
}

float defaultReverbSendForTrack (const juce::String& rawGenre, const juce::String& trackName, int program,
                                 int channel)
{
    // The enumerators index the rows of the levels table, so both must keep the same order.
    enum RoleClass { timpani, drums, bass, sustained, lead, other };

    const auto name = normalise (trackName);
    RoleClass role = other;

    // The first match decides. Timpani come before drums, so they keep some reverb even on channel
    // 9, and program 43 is taken as bass before the neighbouring string programs are tested.
    if (program == 47 || containsAny (name, { "timpani", "tympani", "kettledrum" }))
        role = timpani;
    else if (channel == 9
             || containsAny (name, { "drum", "kick", "snare", "hihat", "hat", "perc", "kit", "808", "909" }))
        role = drums;
    else if (inRange (program, 32, 39) || program == 43 || containsAny (name, { "bass", "sub" }))
        role = bass;
    else if (inRange (program, 40, 42) || inRange (program, 44, 46) || inRange (program, 48, 54)
             || inRange (program, 88, 95)
             || containsAny (name, { "string", "violin", "viola", "cello", "choir", "vocal", "vox", "pad", "harp" }))
        role = sustained;
    else if (inRange (program, 56, 87)
             || containsAny (name, { "brass", "horn", "trumpet", "trombone", "tuba", "flute", "oboe", "clarinet",
                                     "bassoon", "woodwind", "wind", "sax", "lead", "melody", "solo" }))
        role = lead;

    // Columns: cinematic, ambient, jazz, default.
    static constexpr float levels[6][4] = { { 0.15f, 0.12f, 0.08f, 0.08f },
                                            { 0.06f, 0.0f, 0.0f, 0.0f },
                                            { 0.06f, 0.0f, 0.0f, 0.0f },
                                            { 0.32f, 0.32f, 0.22f, 0.14f },
                                            { 0.26f, 0.28f, 0.20f, 0.12f },
                                            { 0.25f, 0.28f, 0.18f, 0.12f } };

    // "Strings" in a "Jazz" project is sustained, row 3, and jazz, column 2, which gives 0.22.
    return levels[role][(int) genreGroup (normalise (rawGenre))];
}

ReverbCharacter genreReverbCharacter (const juce::String& genre)
{
    switch (genreGroup (normalise (genre)))
    {
        case GenreGroup::cinematic: return { 0.78f, 0.42f };
        case GenreGroup::ambient:   return { 0.76f, 0.40f };
        case GenreGroup::jazz:      return { 0.58f, 0.48f };
        case GenreGroup::other:     break;
    }

    // Used for genres in no group, an empty one included; the values equal the defaults of
    // ReverbCharacter.
    return { 0.50f, 0.52f };
}
} // namespace hxv
