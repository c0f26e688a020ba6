#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

namespace Audio
{
class CombReverb;
class ReverbProcessor;
class DelayProcessor;
} // namespace Audio

namespace hxv
{
class MasterLimiter;
class TrackFxChain;
class TrackInstrumentSlot;
class DynamicEq;
struct StereoMeter;
struct NoteRepeatEvent;

/** The mix after the instruments, as both the live render and an offline bounce run it, so that a
    bounce sounds as the song plays: the room reverb and the two send effects set up, the tracks
    through their chains and buses into the sends, the room reverb where nothing else gives the mix
    a space, the send returns and the master path. Each renderer owns its processors and state and
    hands them in. Render functions run on the audio thread or a bounce's thread and allocate nothing. */
class MixRender
{
public:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct SendShape
    {
        float reverbRoomSize = 0.62f, reverbDamping = 0.45f, delayTimeMs = 250.0f, delayFeedback = 0.38f;
    };

    static void setUpRoomReverb (Audio::CombReverb& reverb, double rate);
    /** Both sends return only their effect signal. */
    static void setUpSendEffects (Audio::ReverbProcessor& reverb, Audio::DelayProcessor& delay, const SendShape& shape,
                                  double rate, int maxBlock);

    /** One block of the track instruments. */
    struct TrackBlock
    {
        juce::AudioBuffer<float>* out = nullptr; // null renders nothing but still runs the instruments
        int start = 0, numSamples = 0;
        std::array<juce::AudioBuffer<float>*, 3> busBuffers {};
        std::array<TrackFxChain*, 3> busChains {}; // the buses with active units, else null
        juce::AudioBuffer<float>* chainScratch = nullptr;
        juce::MidiBuffer* emptyMidi = nullptr; // handed to the chains, which write none
        juce::AudioBuffer<float>* sendA = nullptr; // null: the block feeds no sends
        juce::AudioBuffer<float>* sendB = nullptr;
        const NoteRepeatEvent* events = nullptr;
        int numEvents = 0;
        bool soloActive = false;
        juce::uint32 auditioning = 0; // tracks below 16 whose audition sounds through a solo
        /** A bounce's own copies of the track chains, by slot; null plays the slots' own. */
        const std::vector<std::shared_ptr<TrackFxChain>>* trackChains = nullptr;
    };

    struct TrackResult
    {
        bool reverbSendInUse = false;
        float vocalSquares = 0.0f;
    };

    /** The slots by index, as the engine published them. */
    static TrackResult renderTracks (const std::vector<TrackInstrumentSlot*>& slots, const TrackBlock& block);

    /** True when a reverb send or a reverb in a bus or master chain gives the mix its space, so the
        room reverb stays out. */
    static bool spaceGivenElsewhere (bool reverbSendInUse, std::initializer_list<const TrackFxChain*> chains) noexcept;

    /** The room reverb's block: wet while `ramp` is up, crossfaded while it moves. `active` says
        whether the reverb holds a tail to clear when it goes off. */
    static void roomReverb (Audio::CombReverb& reverb, bool& active, Ramp& ramp, juce::AudioBuffer<float>* out,
                            int start, int n, juce::AudioBuffer<float>& scratch);

    /** A send's effect and return, with its tail followed until it has died away. */
    struct SendReturn
    {
        bool tailActive = false;
        int silentSamples = 0;
    };

    static void returnSend (SendReturn& state, juce::AudioProcessor& effect, juce::AudioBuffer<float>& accumulator,
                            int silenceLimit, Ramp& ramp, float target, bool muted, StereoMeter* meter,
                            juce::AudioBuffer<float>& out, int start, int n, juce::MidiBuffer& emptyMidi);

    /** What holds the master's peaks: the limiter, a plain clip (the test tone), or nothing (a bed,
        which is levelled as a whole afterwards). */
    enum class Ceiling
    {
        limiter,
        clip,
        none
    };

    /** The master chain and equaliser (with `effects`), then the gain ramp and the ceiling. */
    static void master (TrackFxChain* chain, DynamicEq& eq, Ramp& gain, float target, MasterLimiter& limiter,
                        juce::AudioBuffer<float>* out, int start, int n, bool effects, Ceiling ceiling,
                        juce::MidiBuffer& emptyMidi);

    /** A stereo block into the output: left and right straight through, or both at 0.5 into mono. */
    static void mixByChannelRule (juce::AudioBuffer<float>& output, int start, const juce::AudioBuffer<float>& source,
                                  int n);
    static void applyRamp (Ramp& ramp, juce::AudioBuffer<float>& buffer, int start, int n) noexcept;
    static bool restsAtOrBelow (const Ramp& ramp, float limit) noexcept;
};
} // namespace hxv
