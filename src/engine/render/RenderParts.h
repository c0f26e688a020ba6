#pragma once

/*  What the live and offline renders drive of the engine: its parts, by reference.

    What it owns: nothing; each reference is to a part the engine owns and outlives the renders.

    Threads: the live render uses it on the device thread, an offline render on its caller's; each
    part's own header says what may be touched from where.
*/

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace Audio
{
class MixerGraph;
}

namespace hxv
{
class AudioInputs;
class AudioTrackEngine;
class Audition;
class Device;
class DynamicEq;
class EngineNotices;
class FxChains;
class Instruments;
class LiveRender;
class MidiSequencePlayer;
class Pads;
class Playback;
class Sends;
class TrackSlots;
class Transport;

struct RenderParts
{
    Device& device;
    Transport& transport;
    Playback& playback;
    MidiSequencePlayer& midiPlayer;
    TrackSlots& trackSlots;
    Pads& pads;
    Audition& audition;
    Instruments& instruments;
    AudioTrackEngine& audioTrackEngine;
    AudioInputs& audioInputs;
    FxChains& fxChains;
    Sends& sends;
    LiveRender& liveRenderer;
    EngineNotices& notices;
    Audio::MixerGraph& mixerGraph;
    DynamicEq& playbackEq;
    juce::AudioFormatManager& formatManager;
    std::atomic<float>& vocalLevel;
    std::atomic<bool>& autoStopPending;
    const std::atomic<bool>& shuttingDown;
};
} // namespace hxv
