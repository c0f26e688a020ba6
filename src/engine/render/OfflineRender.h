#pragma once

/*  The engine's offline renders: the project bounced to a file, and a window of bars as a bed
    with tracks muted by role (the stems' beds).

    What it owns: the lock that lets one offline render run at a time, whether one runs now (the
    transport calls and the loaders return at once meanwhile), how long it waits for a running
    live render to finish, and, for the length of a render, its own copies of the chains, sends,
    room reverb and limiter.

    What it must never do: run beside a live render. It suspends the live output, waits for the
    render in progress, drives the engine's own slots, player, audio tracks and playback equaliser
    on the caller's thread, and puts back every setting it changed on every way out.

    Threads: a render runs on the caller's thread (the message thread or an export's worker) and
    blocks it; isActive is read from any thread.
*/

#include "engine/render/BedRenderResult.h"
#include "engine/render/RenderParts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace hxv
{
class TrackFxChain;

class OfflineRender
{
public:
    explicit OfflineRender (RenderParts engineParts) noexcept : parts (engineParts) {}

    /** Bounces the project to a stereo 24-bit WAV; blocks the calling thread. The file at the
        target is replaced only once the new one is complete. */
    bool renderProjectToWav (const juce::File& target, double sampleRate);
    /** A window of whole bars as a stereo 16-bit bed, muting tracks by role (message thread). */
    bool renderRoleFilteredToWav (const juce::File& target, int startBar, int barCount, const juce::String& role,
                                  BedRenderResult* result, double sampleRate, int ignoredBits, double tempoOverride,
                                  bool drumsBassOnly);
    /** True while an offline render owns the engine. */
    bool isActive() const noexcept { return active.load(); }
    /** How long a render waits for a running live render before it gives up (10 s); tests
        shorten it. */
    void setLiveRenderWaitMilliseconds (double milliseconds) noexcept { liveRenderWaitMs.store (milliseconds); }

private:
    struct Guard;
    struct Mix;

    bool suspendLiveOutput();
    void prepareEngine (double rate);
    static std::shared_ptr<TrackFxChain> cloneFxChain (const std::shared_ptr<TrackFxChain>& chain, double rate, int block);

    RenderParts parts;
    juce::CriticalSection renderLock;
    std::atomic<bool> active { false };
    std::atomic<double> liveRenderWaitMs { 10000.0 };

    JUCE_DECLARE_NON_COPYABLE (OfflineRender)
};
} // namespace hxv
