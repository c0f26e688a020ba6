/*
 * Works out, by text matching alone, which of a project's tracks an instrument could go to, and
 * reads a patch's synthesis settings into plain numbers. Names are lower-cased once and then
 * searched for substrings, so "TR-808 Low" counts as an 808 track. The family check builds on the
 * smaller rules: keywords first, then a veto for names that mention another instrument, then an
 * overlap between the track's roles and the family's. The patch readers accept JSON of any shape
 * and return empty or absent values where it doesn't fit. No state is kept between calls apart
 * from one constant word list.
 */
#include "main/common/InstrumentMatching.h"

#include "main/common/BackendPaths.h"

namespace
{
// The search is case-sensitive, so callers lower-case the text first and write the words in lower
// case.
bool containsAny (const juce::String& lowerText, std::initializer_list<const char*> words)
{
    for (auto* word : words)
        if (lowerText.contains (word))
            return true;

    return false;
}

juce::StringArray words (std::initializer_list<const char*> list)
{
    juce::StringArray result;

    for (auto* word : list)
        result.add (word);

    return result;
}

// A missing property reads as 0, so a caller that must tell "missing" from "zero" has to test
// hasProperty first.
double number (const juce::var& object, const char* key)
{
    const auto value = object.getProperty (key, {});
    return value.isVoid() ? 0.0 : (double) value;
}

// Marks the setting present even when the value had to be clamped; low must not exceed high.
SynthesisVoicePatch::Setting setting (double value, double low, double high)
{
    return { true, (float) juce::jlimit (low, high, value) };
}
} // namespace

bool isPlaceholderInstrumentId (const juce::String& instrumentId)
{
    return instrumentId.isEmpty() || instrumentId == "default_sine" || instrumentId.startsWith ("gm_program:")
           || instrumentId.startsWith ("midi:");
}

// The first matching test wins, so order decides names that hold two words: "Bass Guitar" gets the
// guitar list, which has no bass in it, and "Bass Drum" gets the drum list. An empty name reaches
// the general list at the end.
juce::StringArray roleCandidatesForTrackName (const juce::String& trackName, const juce::String& genre)
{
    const auto name = trackName.toLowerCase();
    const bool rock = isRockGenre (genre);

    if (name.contains ("guitar"))
        return words ({ "guitar", "keys", "synth", "pad", "strings", "brass" });

    if (containsAny (name, { "drum", "perc" }))
        return words ({ "kick", "snare", "clap", "hihat", "perc", "drums" });

    if (containsAny (name, { "bass", "808" }))
        return words ({ "bass", "808" });

    if (containsAny (name, { "chord", "pad", "keys", "piano" }))
        return rock ? words ({ "guitar", "pad", "keys", "synth", "strings", "brass" })
                    : words ({ "pad", "keys", "synth", "strings", "brass" });

    if (containsAny (name, { "melody", "lead", "arp" }))
        return rock ? words ({ "guitar", "synth", "keys", "strings", "brass", "pad" })
                    : words ({ "synth", "keys", "strings", "brass", "pad" });

    return words ({ "synth", "keys", "pad", "strings", "brass", "bass" });
}

bool isRockGenre (const juce::String& genre)
{
    if (genre.isEmpty())
        return false;

    const auto g = genre.toLowerCase().replaceCharacter ('_', ' ');

    if (g == "rock")
        return true;

    // The qualifiers below count only beside "rock": plain "punk" is not rock, while "punk rock"
    // is.
    if (! g.contains ("rock"))
        return false;

    if (containsAny (g, { "classic", "alternative", "grunge", "punk", "indie", "hard" }))
        return true;

    return containsAny (g, { "soft", "prog" });
}

juce::String instrumentIdForPath (const juce::String& path)
{
    const auto trimmed = path.trim();
    const auto lower = trimmed.toLowerCase();

    // Tested before the disk is consulted, so a structured id is returned whether or not anything
    // exists behind it, and keeps its own letter case.
    for (auto* prefix : { "analog:", "sf2:", "sfz:", "xpm:", "expansion:", "vst3:" })
        if (lower.startsWith (prefix))
            return trimmed;

    if (! namesExistingFile (trimmed))
        return {};

    const auto full = fileFromBackendPath (trimmed).getFullPathName();

    if (lower.endsWith (".sf2"))
        return "sf2:" + full;

    if (lower.endsWith (".sfz"))
        return "sfz:" + full;

    if (lower.endsWith (".xpm"))
        return full;

    return {};
}

// Each role is tested on its own, so one name can fit several: "Bass Guitar" fits both "bass" and
// "chords". The role itself must arrive in lower case.
bool trackNameMatchesRole (const juce::String& trackName, const juce::String& role)
{
    const auto name = trackName.toLowerCase();

    if (role == "bass")
        return containsAny (name, { "bass", "808" });

    if (role == "chords")
        return containsAny (name, { "chord", "guitar", "keys", "piano", "rhodes", "clav" });

    if (role == "melody")
        return containsAny (name, { "melody", "lead", "arp", "hook", "solo", "synth", "brass", "horn", "trumpet",
                                    "trombone", "sax", "flute", "washint", "krar", "masenqo" });

    if (role == "pad")
        return containsAny (name, { "pad", "strings", "organ", "choir" });

    if (role == "drone")
        return containsAny (name, { "drone", "begena" });

    if (role == "drums" || role == "perc")
        return containsAny (name, { "drum", "perc" });

    return false;
}

juce::StringArray familyKeywords (const juce::String& family)
{
    const auto f = family.toLowerCase();

    if (f == "guitar") return words ({ "guitar", "gtr" });
    if (f == "keys") return words ({ "keys", "piano", "rhodes", "clav", "epiano" });
    if (f == "bass") return words ({ "bass", "808" });
    if (f == "synth") return words ({ "synth", "analog" });
    if (f == "pad") return words ({ "pad", "pads" });
    if (f == "brass") return words ({ "brass", "horn", "trumpet", "trombone", "sax" });
    if (f == "strings") return words ({ "strings", "violin", "cello", "ensemble" });
    if (f == "organ") return words ({ "organ", "hammond", "drawbar" });
    if (f == "choir") return words ({ "choir", "voice", "voices", "vocal" });
    if (f == "ethiopian_string") return words ({ "krar", "masenqo", "begena", "ethio" });
    if (f == "ethiopian_flute") return words ({ "washint", "flute", "reed" });

    // An unknown family is its own single keyword; an empty one yields an empty keyword, which
    // callers must skip.
    return juce::StringArray (f);
}

bool trackNameHasFamilyKeyword (const juce::String& trackName, const juce::String& family)
{
    const auto name = trackName.toLowerCase();

    for (const auto& keyword : familyKeywords (family))
        if (keyword.isNotEmpty() && name.contains (keyword))
            return true;

    return false;
}

bool trackNameHasInstrumentWord (const juce::String& trackName)
{
    // "pad" and "808" are left out, so a track called "Pad" still goes on to the role comparison
    // and can take strings.
    static const juce::StringArray instrumentWords = words ({
        "guitar", "gtr", "keys", "piano", "rhodes", "clav", "epiano", "bass", "synth", "organ",
        "hammond", "drawbar", "choir", "voice", "strings", "violin", "cello", "brass", "horn", "trumpet",
        "trombone", "sax", "krar", "masenqo", "washint", "begena", "flute", "reed" });

    const auto name = trackName.toLowerCase();

    for (const auto& word : instrumentWords)
        if (name.contains (word))
            return true;

    return false;
}

juce::StringArray familyRoles (const juce::String& family)
{
    const auto f = family.toLowerCase();

    for (auto* single : { "guitar", "keys", "bass", "synth", "pad", "brass", "strings" })
        if (f == single)
            return juce::StringArray (f);

    if (f == "organ")
        return words ({ "keys", "pad" });

    if (f == "choir")
        return words ({ "pad" });

    // With no roles, a family such as "ethiopian_string" can be matched by keyword only.
    return {};
}

bool trackNameMatchesFamily (const juce::String& trackName, const juce::String& genre, const juce::String& family)
{
    if (trackNameHasFamilyKeyword (trackName, family))
        return true;

    // A name that names some other instrument does not take a family it does not mention.
    if (trackNameHasInstrumentWord (trackName))
        return false;

    const auto roles = familyRoles (family);

    if (roles.isEmpty())
        return false;

    // Genre matters here: "Chords" takes a guitar in "hard rock", whose candidates include guitar,
    // but not in "pop". "Lead" takes an organ in either, through the shared "keys" role.
    for (const auto& candidate : roleCandidatesForTrackName (trackName, genre))
        if (roles.contains (candidate))
            return true;

    return false;
}

juce::String singleSampleLayerPathHint (const juce::var& patch)
{
    if (! patch.isObject())
        return {};

    // The array is reference-counted and still held by the patch, so the pointer outlives the
    // temporary it came from.
    const auto* layers = patch.getProperty ("sample_layers", {}).getArray();

    if (layers == nullptr || layers->size() != 1 || ! layers->getReference (0).isObject())
        return {};

    return layers->getReference (0).getProperty ("path_hint", {}).toString().trim();
}

bool SynthesisVoicePatch::anyPresent() const noexcept
{
    // A new setting must be added to this list too, or a patch holding only that one would count
    // as empty.
    for (const auto* s : { &waveform, &attack, &decay, &sustain, &release, &cutoff, &cutoffVelocityDelta, &lfoRate,
                           &lfoDepth })
        if (s->present)
            return true;

    return false;
}

SynthesisVoicePatch readSynthesisVoicePatch (const juce::var& patch)
{
    SynthesisVoicePatch voice;

    if (! patch.isObject())
        return voice;

    const auto synthesis = patch.getProperty ("synthesis_voice", {});

    if (! synthesis.isObject())
        return voice;

    // Only the first oscillator sets the waveform.
    if (const auto* oscillators = synthesis.getProperty ("oscillators", {}).getArray();
        oscillators != nullptr && ! oscillators->isEmpty() && oscillators->getReference (0).isObject())
    {
        const auto algorithm = oscillators->getReference (0).getProperty ("algorithm", {}).toString().toLowerCase();
        // An unknown or missing algorithm still gives a present setting, saw; pulse shares
        // square's code.
        const int code = algorithm == "sine"                            ? 1
                         : algorithm == "triangle"                      ? 2
                         : algorithm == "saw"                           ? 3
                         : algorithm == "square" || algorithm == "pulse" ? 4
                                                                        : 3;
        voice.waveform = { true, (float) code };
    }

    if (const auto envelope = synthesis.getProperty ("amp_envelope", {}); envelope.isObject())
    {
        // Milliseconds become seconds before clamping: 5 gives 0.005, and a release of 8000 gives
        // 5.0. Any envelope object sets both, so a missing attack becomes 0.001 and a missing
        // release 0.01.
        voice.attack = setting (number (envelope, "attack_ms") / 1000.0, 0.001, 2.0);
        voice.release = setting (number (envelope, "release_ms") / 1000.0, 0.01, 5.0);

        // Decay and sustain stay absent unless given, since a missing sustain would otherwise read
        // as a real level of 0.
        if (envelope.hasProperty ("decay_ms"))
            voice.decay = setting (number (envelope, "decay_ms") / 1000.0, 0.0, 5.0);

        if (envelope.hasProperty ("sustain_level"))
            voice.sustain = setting (number (envelope, "sustain_level"), 0.0, 1.0);
    }

    // Other filter modes leave the cutoff absent; a lowpass without "cutoff_hz" gets the 50 Hz
    // minimum.
    if (const auto filter = synthesis.getProperty ("filter", {});
        filter.isObject() && filter.getProperty ("mode", {}).toString() == "lowpass")
        voice.cutoff = setting (number (filter, "cutoff_hz"), 50.0, 20000.0);

    // Read independently of the filter, and may be negative, so harder notes can lower the cutoff.
    if (const auto velocity = synthesis.getProperty ("velocity_map", {});
        velocity.isObject() && velocity.hasProperty ("cutoff_delta_hz"))
        voice.cutoffVelocityDelta = setting (number (velocity, "cutoff_delta_hz"), -20000.0, 20000.0);

    if (const auto* lfos = synthesis.getProperty ("lfos", {}).getArray())
        for (const auto& lfo : *lfos)
            if (lfo.isObject() && lfo.getProperty ("target", {}).toString() == "amp")
            {
                voice.lfoRate = setting (number (lfo, "rate_hz"), 0.0, 20.0);
                voice.lfoDepth = setting (number (lfo, "depth"), 0.0, 1.0);
                // The first LFO aimed at "amp" wins; going on would let a later one overwrite it.
                break;
            }

    return voice;
}
