#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

class AppState;
class MainComponent;

namespace hxv
{
class AudioEngine;
}

namespace testsupport
{
/** What the running window plays set against what the same project plays once saved and opened in
    a fresh engine and window: the two Live Mix exports must be the same, sample for sample. A
    difference means the running engine has drifted from the project it saves. */
class LiveMixOracle
{
public:
    /** Exports and saved copies go into `folder`; the window and its engine are the running ones. */
    LiveMixOracle (MainComponent& window, AppState& appState, hxv::AudioEngine& engine, const juce::File& folder);

    struct Check
    {
        juce::AudioBuffer<float> live, reopened;
        juce::String problem; // empty when the reopened copy plays the same
    };

    /** Exports the live mix, saves the project, opens it in a fresh window and exports that. */
    Check check (const juce::String& name);

    /** Exports the window's Live Mix as a user's export does; an empty buffer, with a failure
        added, when it fails. */
    juce::AudioBuffer<float> exportLiveMix (MainComponent& w, const juce::String& name);

    /** Where check() saves the project. */
    juce::File getSavedFile() const { return folder.getChildFile ("song.hxv"); }

    /** Empty when the two are the same sample for sample; else their lengths, or where the first
        difference lies and how large the largest is. */
    static juce::String differenceBetween (const juce::AudioBuffer<float>& expected,
                                           const juce::AudioBuffer<float>& actual, double sampleRate);

    /** True once every MIDI track's slot plays the instrument its track names and the MIDI is loaded. */
    static bool settled (AppState& state, hxv::AudioEngine& engine);
    /** The same, and the window has no kit or instrument still to load nor a MIDI rebuild to run. */
    static bool settled (MainComponent& window, AppState& state, hxv::AudioEngine& engine);

private:
    MainComponent& window;
    AppState& appState;
    hxv::AudioEngine& engine;
    juce::File folder;
    int exports = 0;
};
} // namespace testsupport
