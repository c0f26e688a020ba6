#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace hxv
{
/** The settings of one pad of a pad sampler, copied by value.

    The project mirrors every field into one "PAD" node under the same name (muteTargets[i] as
    "muteTarget" + i). A default-constructed record is a fresh pad on note 0; use forNote for
    any other trigger note, so that the root note follows it.
*/
struct MpcPadSettings
{
    enum SourceType
    {
        noSource = 0,
        sampleFile = 1,
        libraryInstrument = 2
    };

    enum PlayMode
    {
        oneShot = 0,
        noteOn = 1
    };

    enum PolyphonyMode
    {
        poly = 0,
        mono = 1
    };

    static constexpr int numMuteTargets = 4;
    static constexpr int maxMuteGroup = 32;

    /** A fresh pad triggered by the given note (clamped to 0..127), rooted at that note. */
    static MpcPadSettings forNote (int midiNote);

    /** The same settings with every field inside the range the pad sampler accepts; a value that
        is not a finite number falls back to the fresh-pad value. */
    MpcPadSettings clamped() const;

    juce::String name;
    int midiNote = 0;
    int keyCode = 0;
    int sourceType = noSource;
    juce::String samplePath;
    juce::String instrumentId;
    int rootNote = 0;
    float volume = 1.0f;                                           // linear, 0..1.5
    float gainDb = 0.0f;                                           // -24..24
    float pan = 0.0f;                                              // -1..1
    float tune = 0.0f;                                             // semitones, -24..24
    int muteGroup = 0;                                             // 0 none, 1..32
    std::array<int, numMuteTargets> muteTargets{ -1, -1, -1, -1 }; // pads 0..15, -1 for none
    int playMode = oneShot;
    int polyphonyMode = poly;
    bool padMuted = false;
    bool reverse = false;
    juce::int64 sliceStartSample = 0;
    juce::int64 sliceEndSample = 0; // the slice counts only when start < end and end > 0
    float sampleStartFrac = 0.0f;
    float sampleEndFrac = 1.0f;
    float attackMs = 1.5f;           // 0..5000
    float decayMs = 0.0f;            // 0..10000
    float releaseMs = 25.0f;         // 2..5000
    float filterCutoffHz = 20000.0f; // 80..20000
};
} // namespace hxv
