/*
 * Runs play, pause, stop, seek, loading and recording over two possible sources, an audio file and
 * a MIDI sequence, with audio tracks beside them. usesAudioFileSource picks the source that rules
 * the position, and getCurrentPosition reads it unless the transport holds a position of its own,
 * as it does past the end of the source or with nothing loaded. Methods that switch or stop
 * sources therefore read the position first and move things afterwards. Most loads go through stop
 * before they replace content, and an active offline render makes the main operations return
 * without acting.
 */
#include "engine/transport/Playback.h"

#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "util/MidiFileReader.h"

// Every operation here runs on the message thread and moves the sources, keeping the Transport
// part in step. The render reads the part once per block and reports back through the notices
// (the playback's end) and autoStopPending.
namespace hxv
{
namespace
{
// In play, a position this close to the source's end, in seconds, counts as past it.
constexpr double outsideLoop = 0.01; // the same margin the loop uses
// Play pressed within the last 50 ms starts again from zero instead of running straight into the
// end.
constexpr double atContentEnd = 0.05;
// A seek or source switch landing within 5 ms of the source's end holds the position on the
// transport.
constexpr double atSourceEnd = 0.005;
// The whole content has to outlast the source by more than this before play carries on past the
// source's end.
constexpr double otherContentBeyond = 0.02;
// Positions up to this need no seek beyond setting the player to zero.
constexpr double countsAsZero = 1e-6;
// A stopped transport this near zero has nothing to rewind, so stop returns early.
constexpr double stoppedAtZero = 0.001;
} // namespace

Playback::Playback (Links parts) : links (std::move (parts)) {}

bool Playback::isMidiSequenceLoaded() const noexcept
{
    return links.midiPlayer.isLoaded();
}

// The sequence wins over a loaded file only when sequence mode is on and a sequence is loaded.
// False does not promise a sequence: with nothing loaded it is false too, so callers still check
// the player.
bool Playback::usesAudioFileSource() const noexcept
{
    return audioFile.isLoaded() && ! (midiSequenceMode.load() && links.midiPlayer.isLoaded());
}

void Playback::startPlayer()
{
    if (links.midiPlayer.isLoaded())
        links.midiPlayer.setPlaying (true);
}

void Playback::allNotesOffAllSlots (bool allowTailOff)
{
    // The list lock is held for the whole walk, so the list can't change under the loop for anyone
    // who takes the same lock.
    const juce::ScopedLock sl (links.trackSlots.getListLock());
    for (auto& slot : links.trackSlots.getListLocked())
        slot->allNotesOff (allowTailOff);
}

void Playback::requestSlotRampResets()
{
    const juce::ScopedLock sl (links.trackSlots.getListLock());
    for (auto& slot : links.trackSlots.getListLocked())
        slot->requestRampReset();
}

void Playback::clearSlotMeters()
{
    const juce::ScopedLock sl (links.trackSlots.getListLock());
    for (auto& slot : links.trackSlots.getListLocked())
        slot->clearMeters();
}

void Playback::setTransportState (TransportState newState)
{
    // The exchange gives back the old state, so setting the same state twice sends no second
    // notice and leaves the lamps alone.
    const auto previous = links.transport.exchangeState (newState);
    if (previous == newState)
        return;

    // Steps that stay on the same side of isRunning don't resend the lamps.
    if (isRunning (previous) != isRunning (newState))
    {
        // The controller's play (82) and stop (81) buttons show whether the transport runs.
        const juce::ScopedLock sl (links.padControllerOutput.getLock());
        if (links.padControllerOutput.isConnected())
        {
            // The lamp that applies gets 2 and the other 1: running sends 82 as 2 and 81 as 1, and
            // a halt swaps them.
            links.padControllerOutput.sendButtonLed (82, isRunning (newState) ? 2 : 1);
            links.padControllerOutput.sendButtonLed (81, isRunning (newState) ? 1 : 2);
        }
    }

    links.notices.postToListeners ([newState] (Listener* l) { l->transportStateChanged (newState); });
}

// A Play that waited for the font is let go, and whoever showed it waiting hears where it ends.
void Playback::letWaitingPlayGo (TransportState endsAs)
{
    // Clearing the flag is what cancels the wait: the callback left with the instruments tests the
    // same flag and then does nothing. With no Play waiting, no notice goes out.
    if (std::exchange (playAfterFontLoad, false))
        links.notices.postToListeners ([endsAs] (Listener* l) { l->transportStateChanged (endsAs); });
}

//==============================================================================
void Playback::play()
{
    // Either an initialised engine or a known sample rate is enough to go on; both have to be
    // absent for this to refuse.
    if (links.offlineRenderer.isActive() || (! links.initialised.load() && links.sampleRate.load() <= 0.0))
        return;

    // Leftovers of an earlier stop are cleared before anything starts, or a pending auto-stop or
    // fade could end the new playback.
    links.autoStopPending.store (false);
    links.liveRenderer.cancelStopFade();
    links.liveRenderer.cancelStopDeclick();
    links.notices.clearPlaybackFinished();

    links.notices.startWatching();

    links.audioTrackEngine.relocateRequest.store (true);
    links.audioTrackEngine.requestClickReset();

    const auto start = links.transport.getLoopStart();
    // Covers the audio tracks as well as the source, so play can tell the end of the source from
    // the end of everything.
    const auto len = getTotalLength();

    if (! usesAudioFileSource())
    {
        if (! links.midiPlayer.isLoaded() && links.transport.isMidiRecordMode())
            ensureRecordingSequence();

        // The song waits for its General MIDI voices rather than playing stand-ins an export would
        // not have, and the window does not wait with it.
        if (links.midiPlayer.isLoaded()
            && links.instruments.runOnceGmProgramsApplied ([this] { if (std::exchange (playAfterFontLoad, false)) play(); }))
        {
            playAfterFontLoad = true;
            return;
        }

        // This Play goes ahead now, so an earlier one still waiting must not start playback a
        // second time.
        playAfterFontLoad = false;

        if (links.midiPlayer.isLoaded())
        {
            links.instruments.applyPendingGmPrograms();

            const auto p = getCurrentPosition();
            const auto sequenceLength = links.midiPlayer.getLengthSeconds();
            // The hold is released and both sources are moved before the player starts, so it
            // begins at t and a loaded audio file stays in step.
            const auto restartAt = [this] (double t)
            {
                links.transport.setPositionHeld (false);
                links.transport.setHeldPosition (t);
                links.midiPlayer.setPositionSeconds (t);
                if (audioFile.isLoaded())
                    audioFile.moveTo (t);
                startPlayer();
            };

            // The order of the cases matters: an active loop comes first, then the end of all
            // content, then the end of the sequence alone. With 20 s in all and a sequence of 8 s,
            // Play at 19.96 s restarts at 0, while Play at 8 s goes on with the position held and
            // the player left idle.
            if (links.transport.isOutsideActiveLoop (p))
                restartAt (start);
            else if (! links.transport.isMidiRecordMode() && ! audioRecording.load() && len > 0.0 && p >= len - atContentEnd)
                restartAt (0.0);
            else if (p >= sequenceLength - outsideLoop && (audioRecording.load() || len > sequenceLength + otherContentBeyond))
            {
                // The sequence has nothing left here but a recording or longer tracks go on, so
                // the transport carries the position and the player is not started.
                links.transport.setPositionHeld (true);
                links.transport.setHeldPosition (p);
            }
            else
            {
                links.transport.setPositionHeld (false);
                links.transport.setHeldPosition (links.midiPlayer.getPositionSeconds());
                startPlayer();
            }
        }
        else
        {
            // Without a sequence no source can supply a position, so the transport holds it.
            links.transport.setPositionHeld (true);
            const auto held = links.transport.getHeldPosition();
            if (links.transport.isOutsideActiveLoop (held))
                links.transport.setHeldPosition (start);
            else if (! audioRecording.load() && ! links.transport.isMidiRecordMode() && len > 0.0 && held >= len - atContentEnd)
                links.transport.setHeldPosition (0.0);
        }
    }
    else
    {
        const auto fileLength = audioFile.getLength();
        const auto p = getCurrentPosition();
        // The same restart for the file source; the file is capped at its own length because t may
        // be a loop start beyond it.
        const auto restartAt = [&] (double t)
        {
            links.transport.setPositionHeld (false);
            links.transport.setHeldPosition (t);
            audioFile.moveTo (juce::jmin (fileLength, t));
            links.midiPlayer.setPositionSeconds (t);
            audioFile.start();
        };

        // The same order of cases as for the sequence, measured against the file's length.
        if (links.transport.isOutsideActiveLoop (p))
            restartAt (start);
        else if (! audioRecording.load() && len > 0.0 && p >= len - atContentEnd)
            restartAt (0.0);
        else if (p >= fileLength - outsideLoop && (audioRecording.load() || len > fileLength + otherContentBeyond))
        {
            links.transport.setPositionHeld (true);
            links.transport.setHeldPosition (p);
        }
        else
        {
            links.transport.setPositionHeld (false);
            // The stream can have run out while p lies more than 50 ms before the end; moving it
            // to p again readies it to play from there.
            if (fileLength > 0.0 && audioFile.hasStreamFinished() && p < fileLength - atContentEnd)
                audioFile.moveTo (p);
            links.transport.setHeldPosition (audioFile.getPosition());
            audioFile.start();
        }
    }

    // The sources are set up by now, so listeners hear of the start only after it has been
    // arranged.
    setTransportState (TransportState::starting);
    setTransportState (TransportState::playing);
}

void Playback::pause()
{
    // Comes before the early return, since a Play still waiting has not set the transport running
    // and would otherwise survive the pause.
    letWaitingPlayGo (TransportState::paused);

    if (links.offlineRenderer.isActive() || ! (links.initialised.load() || links.sampleRate.load() > 0.0) || ! links.transport.isRunning())
        return;

    // The declick is requested unless the stop fade is in mode 2; stop makes the same exception.
    if (links.liveRenderer.getStopFadeMode() != 2)
        links.liveRenderer.requestStopDeclick();
    links.liveRenderer.rearmPlayStart();

    setTransportState (TransportState::pausing);
    // Taken before the file is stopped and flushed and before the player halts, while the source
    // still reports where playback was.
    links.transport.setHeldPosition (getCurrentPosition());

    if (audioFile.isLoaded())
    {
        audioFile.stop();
        audioFile.flush();
    }

    links.midiPlayer.setPlaying (false);
    allNotesOffAllSlots (false);

    links.liveRenderer.requestDspReset();
    setTransportState (TransportState::paused);
    // Dropping the fade and the auto-stop here keeps a stop that was under way from acting on the
    // paused transport.
    links.liveRenderer.cancelStopFade();
    links.autoStopPending.store (false);
}

void Playback::stop()
{
    letWaitingPlayGo (TransportState::stopped);

    if (links.offlineRenderer.isActive() || (! links.initialised.load() && links.sampleRate.load() <= 0.0))
        return;

    // State, fade mode and position are read before anything below changes them.
    const auto s = links.transport.getState();
    const auto fadeMode = links.liveRenderer.getStopFadeMode();
    const auto p = getCurrentPosition();

    // Recording ends ahead of the early return, so a take is closed even if the transport already
    // rests at zero. The exchange sends the notice once.
    if (audioRecording.exchange (false))
    {
        links.audioTrackEngine.stopRecording (true);
        links.notices.postToListeners ([] (Listener* l) { l->recordingStateChanged (false); });
    }

    // Just the pending flags are cleared here. A transport stopped at 5 s, by contrast, goes on
    // through the whole reset and is rewound.
    if (s == TransportState::stopped && p <= stoppedAtZero)
    {
        links.liveRenderer.cancelStopFade();
        links.autoStopPending.store (false);
        links.notices.clearPlaybackFinished();
        return;
    }

    if (isRunning (s) && fadeMode != 2)
        links.liveRenderer.requestStopDeclick();
    links.liveRenderer.rearmPlayStart();
    links.liveRenderer.requestRampResets();

    if (s != TransportState::stopped)
        setTransportState (TransportState::stopping);

    testToneOn.store (false);
    audioFile.stop();
    audioFile.moveTo (0.0);

    // The player halts before it is moved, so it does not play from zero while the rest is reset.
    links.midiPlayer.setPlaying (false);
    links.midiPlayer.setPositionSeconds (0.0);

    // With the hold released, the position is read from the source again, which has been put at
    // zero.
    links.transport.setHeldPosition (0.0);
    links.transport.setPositionHeld (false);
    links.audioTrackEngine.relocateRequest.store (true);
    links.audioTrackEngine.requestClickReset();
    links.audioTrackEngine.requestVoiceReset();
    links.liveRenderer.requestDspReset();

    allNotesOffAllSlots (false);
    requestSlotRampResets();

    // Preview notes and pads sound outside the sequence, so silencing the slots is not all there
    // is to end.
    links.audition.stopAllPreviewNotes();
    links.noteRouting.stopAllPadActivity();

    links.liveRenderer.resetTestTone();
    // Set once the sources, voices and resets are dealt with, so the stopped notice follows the
    // work.
    setTransportState (TransportState::stopped);
    links.liveRenderer.cancelStopFade();
    links.autoStopPending.store (false);
    links.notices.clearPlaybackFinished();

    links.notices.postToListeners ([] (Listener* l) { l->playheadMoved (0.0); });
}

//==============================================================================
void Playback::setPosition (double t, bool resetVoices)
{
    if (links.offlineRenderer.isActive())
        return;

    t = juce::jmax (t, 0.0);
    // With 10 s of content a seek to 12 s lands on 10 s. While recording, audio or MIDI, 12 s
    // stands, because a take may run past what exists.
    if (! audioRecording.load() && ! links.transport.isMidiRecordMode())
    {
        const auto len = getTotalLength();
        if (len > 0.0 && len < t)
            t = len;
    }

    links.transport.setHeldPosition (t);
    links.audioTrackEngine.relocateRequest.store (true);
    links.audioTrackEngine.requestClickReset();

    // Read once, so the file and the player below are handled by the same answer.
    const bool fileIsSource = usesAudioFileSource();
    if (audioFile.isLoaded())
    {
        const auto fileLength = audioFile.getLength();
        // A 5 s file asked for 8 s rests at its own end, and the hold set below lets the transport
        // keep 8 s as the position.
        audioFile.moveTo (fileLength > 0.0 && fileLength < t ? fileLength : t);
        if (fileIsSource)
            links.transport.setPositionHeld (fileLength > 0.0 && t >= fileLength - atSourceEnd);
    }
    else
    {
        audioFile.flush();
    }

    if (links.midiPlayer.isLoaded())
    {
        links.midiPlayer.setPositionSeconds (t);
        if (! fileIsSource)
        {
            const auto len = links.midiPlayer.getLengthSeconds();
            // An empty sequence is held unless MIDI is being recorded, when the player itself has
            // to run. Otherwise the hold begins 5 ms before the end: 7.995 s for a sequence of 8
            // s.
            links.transport.setPositionHeld ((! links.transport.isMidiRecordMode() && len <= 0.0) || (len > 0.0 && t >= len - atSourceEnd));
        }
    }
    else if (! fileIsSource)
    {
        links.transport.setPositionHeld (true);
    }

    // An auto-stop or fade raised at the old position must not end playback at the new one.
    links.autoStopPending.store (false);
    links.liveRenderer.cancelStopFade();

    if (resetVoices)
    {
        // Sounding notes belong to the old position, and their note offs may now be skipped, so
        // they are cut here.
        allNotesOffAllSlots (false);
        links.audioTrackEngine.requestVoiceReset();
        links.liveRenderer.requestDspReset();
        if (links.midiPlayer.isLoaded() && ! fileIsSource && t > countsAsZero)
            links.midiPlayer.seekWithoutChase (t);
    }

    // A halted transport has no running signal to smooth, so the declick is asked for only while
    // it runs.
    if (links.transport.isRunning())
        links.liveRenderer.requestSeekDeclick();

    links.notices.postToListeners ([t] (Listener* l) { l->playheadMoved (t); });
}

double Playback::getCurrentPosition() const
{
    // The hold comes first: past the end of a source its own position no longer says where the
    // playhead is.
    if (links.transport.isPositionHeld())
        return links.transport.getHeldPosition();
    if (usesAudioFileSource())
        return audioFile.getPosition();
    if (links.midiPlayer.isLoaded())
        return links.midiPlayer.getPositionSeconds();
    return links.transport.getHeldPosition();
}

double Playback::getTotalLength() const
{
    double source = 0.0;
    if (usesAudioFileSource())
        source = audioFile.getLength();
    else if (links.midiPlayer.isLoaded())
        source = links.midiPlayer.getLengthSeconds();

    // The longer of the two counts: a source of 8 s beside tracks of 20 s gives 20 s. A sequence
    // adds nothing while the file is the source.
    return juce::jmax (source, links.audioTrackEngine.getContentLength (links.transport.getBpm(), links.transport.getPlaybackRate()));
}

void Playback::setBpm (double x)
{
    links.transport.setBpm (x);
    // A plain tempo change plays both sources at normal speed, which also undoes a rate left by
    // setPlaybackTempo.
    links.midiPlayer.setPlaybackRate (1.0);
    audioFile.setRatio (1.0);
}

void Playback::setPlaybackTempo (double x)
{
    // The rate is worked out against the sequence's own tempo, or 120 if it has none, and goes to
    // both sources so they stay together.
    const auto rate = links.transport.setPlaybackTempo (x, links.midiPlayer.getBpm() > 0.0 ? links.midiPlayer.getBpm() : 120.0);
    links.midiPlayer.setPlaybackRate (rate);
    audioFile.setRatio (rate);
}

void Playback::setLoopEnabled (bool on)
{
    links.transport.setLoopEnabled (on);
    // Only a running playhead jumps at once; a halted one is moved to the loop start by the next
    // play.
    if (links.transport.isRunning() && links.transport.isOutsideActiveLoop (getCurrentPosition()))
        setPosition (links.transport.getLoopStart(), true);
}

void Playback::setMidiRecordMode (bool on)
{
    if (links.offlineRenderer.isActive())
        return;

    links.transport.setMidiRecordMode (on);
    links.midiPlayer.setOpenEnded (on);
    if (! on)
        return;

    // MIDI is recorded against the sequence, so with both loaded the sequence takes over from the
    // file.
    if (audioFile.isLoaded() && links.midiPlayer.isLoaded() && ! midiSequenceMode.load())
        setMidiSequenceMode (true);

    if (usesAudioFileSource())
        return;

    // Asked before a sequence is made, to tell a fresh one, which has to be started, from one that
    // is already playing.
    const bool hadSequence = links.midiPlayer.isLoaded();
    ensureRecordingSequence();

    if (links.transport.isRunning() && ! (hadSequence && links.midiPlayer.isPlaying()))
        startPlayer();
}

void Playback::ensureRecordingSequence()
{
    if (links.midiPlayer.isLoaded())
        return;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    juce::MidiMessageSequence track;
    // The tempo is limited to 30 to 300 bpm, so the tempo event stays between 2,000,000 and
    // 200,000 microseconds a quarter; 120 bpm gives 500,000.
    const auto tempo = juce::jlimit (30.0, 300.0, links.transport.getBpm());
    const auto micros = juce::jmax (1, (int) std::round (60000000.0 / tempo));
    track.addEvent (juce::MidiMessage::tempoMetaEvent (micros), 0.0);
    file.addTrack (track);
    links.midiPlayer.loadMidiFile (file);
}

void Playback::setMidiSequenceMode (bool on)
{
    if (on == midiSequenceMode.load())
        return;

    // Read under the old mode: once the flag changes, getCurrentPosition may answer from the other
    // source.
    const auto p = getCurrentPosition();
    const bool running = links.transport.isRunning();

    if (on)
    {
        const bool loaded = links.midiPlayer.isLoaded();
        if (loaded)
            links.instruments.applyPendingGmPrograms();

        if (loaded)
            links.midiPlayer.setPlaying (false);

        allNotesOffAllSlots (false);
        requestSlotRampResets();

        // Without a sequence there is nothing to run the position, so it stays held.
        bool held = true;
        if (loaded)
        {
            const auto len = links.midiPlayer.getLengthSeconds();
            held = (! links.transport.isMidiRecordMode() && len <= 0.0) || (len > 0.0 && p >= len - atSourceEnd);
            if (p > countsAsZero)
            {
                // Only a player about to run is sought with chase; one that stays put is just
                // placed.
                if (running && ! held)
                {
                    links.midiPlayer.seekWithChase (p);
                    startPlayer();
                }
                else
                {
                    links.midiPlayer.seekWithoutChase (p);
                }
            }
            else
            {
                links.midiPlayer.setPositionSeconds (0.0);
                if (running && ! held)
                    startPlayer();
            }
        }

        // The sequence is in place before the flag makes it the source, and the file stops last.
        links.transport.setPositionHeld (held);
        midiSequenceMode.store (true);
        audioFile.stop();
    }
    else
    {
        if (audioFile.isLoaded())
        {
            const auto fileLength = audioFile.getLength();
            const bool held = fileLength > 0.0 && p >= fileLength - atSourceEnd;
            // The file is placed, and started if it should run, before the flag hands the position
            // to it; the player and its notes end afterwards.
            audioFile.moveTo (fileLength > 0.0 ? juce::jmin (p, fileLength) : p);
            if (running && ! held)
                audioFile.start();
            links.transport.setPositionHeld (held);
        }

        midiSequenceMode.store (false);
        links.midiPlayer.setPlaying (false);
        allNotesOffAllSlots (false);
        clearSlotMeters();
    }

    links.liveRenderer.clearMeters (false);

    // While the transport runs, the switch leaves the DSP state alone, as the sound carries on.
    if (! running)
        links.liveRenderer.requestDspReset();
}

// An armed track counts even when empty, so that a recording can start with nothing else loaded.
bool Playback::hasPlayableContent() const
{
    return audioFile.isLoaded() || links.midiPlayer.isLoaded() || links.audioTrackEngine.hasClips()
           || links.audioTrackEngine.hasArmedTracks() || audioRecording.load();
}

//==============================================================================
bool Playback::loadAudioFile (const juce::File& file)
{
    if (links.offlineRenderer.isActive())
        return false;

    // The old file goes before the new one is tried, so a load that fails leaves no audio file
    // loaded.
    stop();
    unloadAudioFile();

    if (! audioFile.load (links.formatManager, file, links.blockSize.load(), links.sampleRate.load(), links.transport.getPlaybackRate()))
        return false;

    // Makes the new file the source even if a sequence is still loaded.
    midiSequenceMode.store (false);
    links.liveRenderer.requestAudioFileRampReset();
    links.liveRenderer.rearmPlayStart();

    clearSlotMeters();
    links.liveRenderer.clearMeters (false);
    return true;
}

void Playback::unloadAudioFile()
{
    audioFile.unload();
    links.liveRenderer.requestAudioFileRampReset();
}

// Swaps the sequence without resetting the session or assigning programs, unlike loadMidiFile.
void Playback::setMidiFile (const juce::MidiFile& file)
{
    if (links.offlineRenderer.isActive())
        return;

    stop();
    unloadAudioFile();
    links.midiPlayer.loadMidiFile (file);
}

juce::uint64 Playback::beginPreparedSequence()
{
    if (! links.offlineRenderer.isActive())
    {
        stop();
        unloadAudioFile();
    }

    // A ticket is handed out even during an offline render; only the stop and the unload are
    // skipped.
    return links.midiPlayer.beginPreparedLoad();
}

bool Playback::setPreparedSequence (juce::uint64 ticket, std::unique_ptr<PlaySequence> sequence)
{
    // A ticket overtaken by a later load is turned away, so a slow preparation can't replace newer
    // content.
    if (sequence == nullptr || ! links.midiPlayer.isLatestLoad (ticket) || links.offlineRenderer.isActive())
        return false;

    updateSequenceLive (std::move (sequence));
    return true;
}

void Playback::updateMidiFileLive (const juce::MidiFile& file)
{
    updateSequenceLive (PlaySequence::fromMidiFile (file));
}

void Playback::updateSequenceLive (std::unique_ptr<PlaySequence> sequence)
{
    // Relaxed order will do for the count itself; it publishes nothing about the sequence.
    liveMidiUpdates.fetch_add (1, std::memory_order_relaxed);
    links.midiPlayer.updateSequenceLive (std::move (sequence), links.transport.isMidiRecordMode());

    // The player may be idle after running off the old end; if the transport is still playing, it
    // is set going again on the new sequence.
    if (links.transport.getState() == TransportState::playing && ! usesAudioFileSource() && ! links.midiPlayer.isPlaying())
        startPlayer();
}

bool Playback::loadMidiFile (const juce::File& file)
{
    if (links.offlineRenderer.isActive())
        return false;

    // Read first: a file that does not load leaves the live set-up as it was.
    juce::MidiFile midi;
    // The reader returns an error text, so an empty one means success.
    if (util::readMidiFile (file, midi).isNotEmpty())
        return false;

    return loadMidiFile (midi);
}

bool Playback::loadMidiFile (const juce::MidiFile& midi)
{
    return loadMidiFile (PlaySequence::fromMidiFile (midi));
}

// The other two overloads end here. The order counts: stop and unload, then reset the slots, then
// load, and last assign the programs, which the reset to defaults would otherwise undo.
bool Playback::loadMidiFile (std::unique_ptr<PlaySequence> fileSequence)
{
    if (links.offlineRenderer.isActive() || fileSequence == nullptr)
        return false;

    stop();
    unloadAudioFile();
    midiSequenceMode.store (false);
    resetSession();
    links.midiPlayer.loadSequence (std::move (fileSequence));
    links.instruments.applyGmProgramsToTracks (false, false);
    return true;
}

void Playback::clearMidiSequence()
{
    stop();
    links.midiPlayer.clearSequence();
}

void Playback::resetSession()
{
    if (links.offlineRenderer.isActive())
        return;

    links.fxChains.clearAllFxChains();
    links.audition.stopAllPreviewNotes();
    links.pads.resetAllPadSamplers();

    {
        const juce::ScopedLock sl (links.trackSlots.getListLock());
        for (auto& slot : links.trackSlots.getListLocked())
            slot->resetToDefaults();
    }

    clearSlotMeters();
    links.liveRenderer.clearMeters (true);
    links.liveRenderer.requestDspReset();

    // The DSP is reset directly only when no render can be using it: the engine is uninitialised
    // or suspended and no render is in progress. Otherwise the request above is left to do the
    // work.
    if ((! links.initialised.load() || links.liveRenderer.isSuspended()) && links.liveRenderer.getRendersInProgress() == 0)
        links.liveRenderer.resetDsp();

    links.fxChains.releaseRetiredFxChains();
}

//==============================================================================
bool Playback::startRecording (const juce::String& takesFolder)
{
    // A second start is a success that changes nothing, so the running take goes on.
    if (audioRecording.load())
        return true;

    if (! links.audioTrackEngine.hasArmedTracks())
        return false;

    // A text coming back means the input could not be opened, and recording is refused before
    // anything has changed in the transport.
    if (links.initialised.load() && links.audioInputs.enableAudioInput (links.audioTrackEngine.getRequiredInputChannels(), false).isNotEmpty())
        return false;

    const auto tempo = links.transport.getBpm() > 0.0 ? juce::jlimit (30.0, 300.0, links.transport.getBpm()) : 120.0;
    const auto rate = links.sampleRate.load() > 0.0 ? links.sampleRate.load() : 44100.0;
    // Seconds become beats: 3 s at 120 bpm is beat 6.
    const auto startBeat = tempo / 60.0 * juce::jmax (getCurrentPosition(), 0.0);
    const auto latency = links.recordingLatency();
    const juce::File folder = takesFolder.isNotEmpty() ? juce::File (takesFolder) : juce::File();

    if (! links.audioTrackEngine.startRecording (folder, startBeat, tempo, rate, latency))
        return false;

    // Has to be set before play, which reads it to avoid jumping back to zero at the end of the
    // content and to go on past the source.
    audioRecording.store (true);
    if (! links.transport.isRunning())
        play();

    links.notices.postToListeners ([] (Listener* l) { l->recordingStateChanged (true); });
    return true;
}

std::vector<RecordedTake> Playback::stopRecording (bool addTakesAsClips)
{
    const bool wasRecording = audioRecording.exchange (false);
    // Called even if no recording was flagged, though the notice goes out only if one was. The
    // transport keeps running, unlike after stop.
    auto takes = links.audioTrackEngine.stopRecording (addTakesAsClips);
    if (wasRecording)
        links.notices.postToListeners ([] (Listener* l) { l->recordingStateChanged (false); });
    return takes;
}

juce::String Playback::getStatusSummary() const
{
    // Only the playing state reads as PLAY, so a paused transport shows STOP. A playing file with
    // no sequence might give "PLAY AUDIO E:0 L:0.000 1.5s".
    juce::String text (links.transport.getState() == TransportState::playing ? "PLAY " : "STOP ");
    if (testToneOn.load())
        text << "TT ";
    if (audioFile.isLoaded())
        text << "AUDIO ";
    text << "E:" << (links.midiPlayer.isLoaded() ? links.midiPlayer.getNumEvents() : 0) << " ";
    text << "L:" << juce::String (links.midiPlayer.getLastBlockPeak(), 3) << " ";
    text << juce::String (getCurrentPosition(), 1) << "s";
    return text;
}

bool Playback::setTestTone (bool on)
{
    // The old setting is returned so that a caller can put it back. Switching on resets the tone
    // even if it was already sounding.
    const bool previous = testToneOn.exchange (on);
    if (on)
        links.liveRenderer.resetTestTone();
    return previous;
}
} // namespace hxv
