/*
 * Checks the rules that turn a prompt, the mixer's tracks and the panel's options into a
 * generation request. The rules are called directly on plain values and trees, with no workflow,
 * bridge or engine. Options pass through two steps: panel and overrides are merged, then the
 * result is applied to the request together with the overrides.
 */
#include "main/generation/GenerationRequestRules.h"

#include "project/Identifiers.h"

#include <gtest/gtest.h>

TEST (GenerationRequestRules, TempoIsTakenOnlyFromDigitsStandingBeforeBpm)
{
    // Zero means no usable tempo. 40 and 240 are accepted while 39 and 300 are not, and a rejected
    // number does not end the search, so 95 is found after 300. Leading zeros don't count as
    // overflow, but a value too large for an int gives 0.
    const std::pair<const char*, int> cases[] = {
        { "lofi 85 BPM chill", 85 },
        { "a 128 bpm beat", 128 },
        { "128bpm", 128 },
        { "128 bpmx", 0 },
        { "x128 bpm", 0 },
        { "300 bpm then 95 bpm", 95 },
        { "bpm 120", 0 },
        { "85bpmx", 0 },
        { "39 bpm", 0 },
        { "240 bpm", 240 },
        { "40\tbpm", 40 },
        { "99999999999999999999 bpm", 0 },
        { "0085 bpm", 85 },
        { "00000000000000000000120 bpm", 120 },
        { "", 0 },
    };

    for (const auto& [prompt, expected] : cases)
    {
        SCOPED_TRACE (prompt);
        EXPECT_EQ (tempoFromPrompt (prompt), expected);
    }
}

TEST (GenerationRequestRules, InstrumentPathsKeepTrackOrderAndAddTheSelectionOnce)
{
    namespace IDs = Project::IDs;
    juce::ValueTree mixer (IDs::MIXER);

    const auto addTrack = [&] (const juce::String& path, bool audio)
    {
        juce::ValueTree track (IDs::TRACK);
        track.setProperty (IDs::path, path, nullptr);

        // A track without this property counts as an instrument track.
        if (audio)
            track.setProperty (IDs::trackType, "audio", nullptr);

        mixer.appendChild (track, nullptr);
    };

    addTrack ("/kits/piano.sf2", false);
    addTrack ("", false);
    addTrack ("/audio/vox.wav", true);
    addTrack ("/kits/piano.sf2", false);

    // Empty paths and audio tracks drop out. Two tracks sharing a file keep both entries, and a
    // selection already listed adds no third.
    EXPECT_EQ (collectInstrumentPaths (mixer, "/kits/piano.sf2"),
               juce::StringArray ({ "/kits/piano.sf2", "/kits/piano.sf2" }));
    EXPECT_EQ (collectInstrumentPaths (mixer, "/kits/bass.sfz"),
               juce::StringArray ({ "/kits/piano.sf2", "/kits/piano.sf2", "/kits/bass.sfz" }));
}

TEST (GenerationRequestRules, ArmedOverridesWinAndSetTheRequestLength)
{
    // Both sides name duration_seconds: the override's 30 must beat the panel's 12, while mood
    // survives from the panel.
    auto panel = juce::JSON::parse (R"({"duration_seconds": 12, "vocal_pocket": true, "mood": "dark"})");
    auto overrides = juce::JSON::parse (R"({"duration_bars": 16, "duration_seconds": 30})");

    GenerationRequest request;
    const auto merged = mergeGenerationOptions (panel, overrides);
    applyGenerationOptions (request, merged, overrides);

    EXPECT_EQ (request.bars, 16);
    EXPECT_DOUBLE_EQ (request.durationSeconds, 30.0);
    EXPECT_TRUE (request.vocalPocket);
    // Lengths that come from overrides leave this flag unset.
    EXPECT_FALSE (request.explicitDuration);
    EXPECT_EQ ((int) request.options["duration_bars"], 16);
    EXPECT_EQ (request.options["mood"].toString(), "dark");

    // Nothing armed and no panel: no options at all, the bars stay.
    GenerationRequest plain;
    applyGenerationOptions (plain, mergeGenerationOptions ({}, {}), {});
    EXPECT_TRUE (plain.options.isVoid());
    EXPECT_EQ (plain.bars, 8);

    // A length that no int holds is clamped rather than cast.
    GenerationRequest huge;
    const auto hugeOverrides = juce::JSON::parse (R"({"duration_bars": 1e300})");
    applyGenerationOptions (huge, mergeGenerationOptions ({}, hugeOverrides), hugeOverrides);
    EXPECT_EQ (huge.bars, 100000);
}
