/*
 * Covers three engine services around the pads: lighting a controller pad, running work after a
 * delay, and silencing everything that pads and track slots are playing.
 */
#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
void AudioEngine::lightControllerPad (int pad, float velocity, bool lit)
{
    // Pad numbers outside 0 to 15 are ignored.
    if (juce::isPositiveAndBelow (pad, 16))
        padControllerOutput.setPadLit (pad, velocity, lit);
}

void AudioEngine::setControllerPadLit (int pad, float velocity, bool lit) { lightControllerPad (pad, velocity, lit); }

void AudioEngine::scheduleAfterDelay (int milliseconds, std::function<void()> work, bool needsInitialised)
{
    // The lambda holds its own copy of the token, so reading it stays valid after the engine is
    // destroyed, when this no longer is.
    delayedCalls.callAfterDelay (milliseconds,
                                 [this, token = aliveToken, work = std::move (work), needsInitialised]
                                 {
                                     // The token is read first: the engine may be gone.
                                     if (!token->load (std::memory_order_acquire) || shuttingDown.load())
                                         return;
                                     if (needsInitialised && !initialised.load())
                                         return;
                                     work();
                                 });
}

void AudioEngine::stopAllPadActivity()
{
    pads.releaseAllHolds();

    {
        // The inner block releases the list lock before the audition, pad and controller calls
        // below.
        const juce::ScopedLock sl (trackSlots.getListLock());
        for (auto& slot : trackSlots.getListLocked())
            slot->allNotesOff (false);
    }

    audition.stopAllPreviewNotes();
    pads.stopAllPadVoices();
    pads.clearNoteRecords();

    // The controller output's lock is never held together with the slot list's.
    padControllerOutput.clearLitPads();
    // The lit state is cleared even with no controller connected; only the LED refresh depends on
    // one.
    if (padControllerOutput.isConnected())
        padControllerOutput.refreshAllLeds();
}
} // namespace hxv
