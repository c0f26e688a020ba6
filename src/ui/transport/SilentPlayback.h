#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
class AudioEngine;
}

/** Without an open output device the transport runs over nothing: no sound and a clock that never
    moves, so "Playing" would mislead. */
bool playbackIsSilent (hxv::AudioEngine& engine);

/** What Play says instead while there is no output device. */
juce::String silentPlaybackText();

/** What Rec says while there is no device that could run a recording. */
juce::String noRecordingDeviceText();

/** What Test Tone says while there is no output device. */
juce::String noTestToneDeviceText();
