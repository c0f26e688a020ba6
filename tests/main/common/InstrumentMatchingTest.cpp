/*
 * Checks the rules that match tracks to instruments: which genres count as rock, which categories
 * and families a track's name allows, which paths are usable as instrument ids, and what is read
 * from a designed voice or a sample layer. Genre matters to the name rules, because a rock genre
 * puts guitar ahead of the other choices. Input that does not qualify gives an empty string, false
 * or an absent value, so the tables mix accepted and rejected cases.
 */
#include "main/common/InstrumentMatching.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::var json (const juce::String& text) { return juce::JSON::parse (text); }
} // namespace

TEST (InstrumentMatching, RockGenresAreToldFromTheirNames)
{
    // A match needs "rock" as a separate word, set off by a space or an underscore. "rockabilly"
    // merely starts with it, and the hyphen in "rock-pop" does not count as a break.
    const std::pair<const char*, bool> cases[] = {
        { "rock", true },        { "hard_rock", true },   { "indie rock", true }, { "soft rock", true },
        { "classic_rock", true }, { "prog rock", true },  { "rockabilly", false }, { "rock-pop", false },
        { "", false },           { "lofi", false },
    };

    for (const auto& [genre, rock] : cases)
    {
        SCOPED_TRACE (genre);
        EXPECT_EQ (isRockGenre (genre), rock);
    }
}

TEST (InstrumentMatching, TrackNamesPointToCategoriesInOrder)
{
    const struct
    {
        const char* name;
        const char* genre;
        // Candidates are in order of preference, so the joined text checks their order as well as
        // their presence. A name without a known word, such as "Track 3", gets a general list and
        // not an empty one.
        const char* candidates;
    } cases[] = {
        { "Chords", "lofi", "pad keys synth strings brass" },
        { "Chords", "hard_rock", "guitar pad keys synth strings brass" },
        { "Rhythm Guitar", "lofi", "guitar keys synth pad strings brass" },
        { "Drum Kit", "", "kick snare clap hihat perc drums" },
        { "808 Sub", "", "bass 808" },
        { "Lead", "lofi", "synth keys strings brass pad" },
        { "Lead", "indie rock", "guitar synth keys strings brass pad" },
        { "Track 3", "lofi", "synth keys pad strings brass bass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " / " + c.genre);
        EXPECT_EQ (roleCandidatesForTrackName (c.name, c.genre).joinIntoString (" "), c.candidates);
    }
}

TEST (InstrumentMatching, PathsBecomeInstrumentIdsOnlyForInstruments)
{
    testsupport::TempFolder temp;
    const auto sf2 = temp.getChildFile ("Piano.sf2");
    const auto sfz = temp.getChildFile ("Strings.sfz");
    const auto xpm = temp.getChildFile ("Kit.XPM");
    const auto wav = temp.getChildFile ("loop.wav");

    // A plain path counts only if its file exists, so these are created first; the content does
    // not matter.
    for (const auto& f : { sf2, sfz, xpm, wav })
        f.replaceWithText ("x");

    // Text that already carries a prefix is trimmed and kept without looking for the file, which
    // is why /not/there.sf2 passes and /missing/Piano.sf2 does not. An .xpm file, in either case
    // of letters, is its own id and gets no prefix. Other files and folders give an empty id.
    const std::pair<juce::String, juce::String> cases[] = {
        { "  sf2:/not/there.sf2 ", "sf2:/not/there.sf2" },
        { "vst3:Some Synth", "vst3:Some Synth" },
        { sf2.getFullPathName(), "sf2:" + sf2.getFullPathName() },
        { sfz.getFullPathName(), "sfz:" + sfz.getFullPathName() },
        { xpm.getFullPathName(), xpm.getFullPathName() },
        { wav.getFullPathName(), "" },
        { temp.getFolder().getFullPathName(), "" },
        { "/missing/Piano.sf2", "" },
    };

    for (const auto& [path, id] : cases)
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (instrumentIdForPath (path), id);
    }
}

TEST (InstrumentMatching, TracksTakeOnlyFamiliesTheirNamesAllow)
{
    const struct
    {
        const char* name;
        const char* role;
        const char* family;
        bool fits;
    } cases[] = {
        { "Bass 2", "bass", "bass", true },
        { "Bass 2", "bass", "synth", false },    // names bass, not synth
        { "Lead", "melody", "organ", true },     // no instrument word: organ's roles meet the name's
        { "Lead", "melody", "ethiopian_flute", false },
        { "Chords", "chords", "keys", true },
        { "Pad", "pad", "strings", true },
        { "Drums", "drums", "drums", true },
        { "Chords", "bass", "bass", false },
        { "Anything", "vocals", "choir", false }, // an unknown role never fits
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.role + " " + c.family);
        // Both checks have to agree. "Chords" in the bass row has the wrong role, while "Bass 2"
        // with synth has the right role but the wrong family.
        EXPECT_EQ (trackNameMatchesRole (c.name, c.role) && trackNameMatchesFamily (c.name, "lofi", c.family), c.fits);
    }
}

TEST (InstrumentMatching, DesignedVoicesAreReadWithTheirDefaultsAndClamps)
{
    // An envelope that gives only its decay still gets an attack of 1 ms and a release of 10 ms,
    // but no sustain. Times arrive in milliseconds and are stored in seconds, so 300 becomes 0.3.
    auto voice = readSynthesisVoicePatch (json (R"({"synthesis_voice": {"amp_envelope": {"decay_ms": 300}}})"));
    EXPECT_TRUE (voice.attack.present && voice.decay.present && voice.release.present);
    EXPECT_FALSE (voice.sustain.present || voice.waveform.present || voice.cutoff.present);
    EXPECT_FLOAT_EQ (voice.attack.value, 0.001f);
    EXPECT_FLOAT_EQ (voice.decay.value, 0.3f);
    EXPECT_FLOAT_EQ (voice.release.value, 0.01f);

    // Nearly every number here is out of range to show its limit: an attack of 9000 ms is 9
    // seconds and is cut to 2, and a release of 60 seconds is cut to 5. The algorithm's name is
    // matched without regard to case, unlike the filter mode.
    voice = readSynthesisVoicePatch (json (R"({"synthesis_voice": {
        "oscillators": [{"algorithm": "PULSE"}],
        "amp_envelope": {"attack_ms": 9000, "sustain_level": 3, "release_ms": 60000},
        "filter": {"mode": "Lowpass", "cutoff_hz": 10},
        "velocity_map": {"cutoff_delta_hz": -50000},
        "lfos": [{"target": "pitch", "rate_hz": 3}, {"target": "amp", "rate_hz": 99, "depth": 0.25}]}})"));
    EXPECT_FLOAT_EQ (voice.waveform.value, 4.0f);
    EXPECT_FLOAT_EQ (voice.attack.value, 2.0f);
    EXPECT_FLOAT_EQ (voice.sustain.value, 1.0f);
    EXPECT_FLOAT_EQ (voice.release.value, 5.0f);
    EXPECT_FALSE (voice.cutoff.present); // the mode must be "lowpass" exactly
    EXPECT_FLOAT_EQ (voice.cutoffVelocityDelta.value, -20000.0f);
    // Read from the second LFO, since the first one targets pitch and is passed over. Its rate of
    // 99 is cut to 20.
    EXPECT_FLOAT_EQ (voice.lfoRate.value, 20.0f);
    EXPECT_FLOAT_EQ (voice.lfoDepth.value, 0.25f);

    // An oscillator that names no algorithm still sets a waveform, whereas a patch without a
    // synthesis_voice sets nothing at all.
    EXPECT_FLOAT_EQ (readSynthesisVoicePatch (json (R"({"synthesis_voice": {"oscillators": [{}]}})")).waveform.value, 3.0f);
    EXPECT_FALSE (readSynthesisVoicePatch (json (R"({"display_name": "x"})")).anyPresent());
    EXPECT_FALSE (readSynthesisVoicePatch (json ("[1, 2]")).anyPresent());
}

TEST (InstrumentMatching, OnlyASingleSampleLayerGivesAPathHint)
{
    EXPECT_EQ (singleSampleLayerPathHint (json (R"({"sample_layers": [{"path_hint": "  sf2:/a.sf2 "}]})")), "sf2:/a.sf2");
    // With two layers neither hint can speak for the whole instrument, so none is given. A layer
    // that is plain text rather than an object gives none either.
    EXPECT_EQ (singleSampleLayerPathHint (json (R"({"sample_layers": [{"path_hint": "a"}, {"path_hint": "b"}]})")), "");
    EXPECT_EQ (singleSampleLayerPathHint (json (R"({"sample_layers": ["a.sf2"]})")), "");
    EXPECT_EQ (singleSampleLayerPathHint (json (R"({"sample_layers": []})")), "");
}
