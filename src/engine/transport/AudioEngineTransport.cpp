/*
 * Starts, pauses, stops and seeks playback, and loads, replaces or records the content being
 * played. Either the audio file or the MIDI sequence is the source that gives the position, and
 * usesAudioFileSource() decides which. Where that source has nothing to play, such as past its end
 * while track clips go on, the position is a held value kept in the transport instead. State
 * changes pass through setTransportState(), which informs the listeners. Full loads call stop()
 * before they touch the content, while the live updates swap the sequence under a running
 * transport.
 */
#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "util/MidiFileReader.h"

// Transport: every operation here runs on the message thread and moves the sources, keeping the
// Transport part in step. The render reads the part once per block and reports back through
// the notices (the playback's end) and autoStopPending.
namespace hxv
{
namespace
{
constexpr double outsideLoop = 0.01; // the same margin the loop uses
constexpr double atContentEnd = 0.05;
constexpr double atSourceEnd = 0.005;
constexpr double otherContentBeyond = 0.02;
constexpr double countsAsZero = 1e-6;
constexpr double stoppedAtZero = 0.001;
} // namespace

// With both a file and a sequence loaded, the file is the source unless sequence mode is on.
// Sequence mode without a sequence still leaves the file in charge.
bool AudioEngine::usesAudioFileSource() const noexcept
{
    return audioFile.isLoaded() && ! (midiSequenceMode.load() && midiPlayer.isLoaded());
}

void AudioEngine::startPlayer()
{
    if (midiPlayer.isLoaded())
        midiPlayer.setPlaying (true);
}

// The list lock is held for the whole loop, so the slots cannot be added or removed under it by
// code that takes the same lock.
void AudioEngine::allNotesOffAllSlots (bool allowTailOff)
{
    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto& slot : trackSlots.getListLocked())
        slot->allNotesOff (allowTailOff);
}

void AudioEngine::requestSlotRampResets()
{
    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto& slot : trackSlots.getListLocked())
        slot->requestRampReset();
}

void AudioEngine::clearSlotMeters()
{
    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto& slot : trackSlots.getListLocked())
        slot->clearMeters();
}

void AudioEngine::setTransportState (TransportState newState)
{
    // The exchange yields the old state in one step. Setting the state already in force ends here,
    // so listeners and button lights see real changes only.
    const auto previous = transport.exchangeState (newState);
    if (previous == newState)
        return;

    if (isRunning (previous) != isRunning (newState))
    {
        // The controller's play (82) and stop (81) buttons show whether the transport runs.
        const juce::ScopedLock sl (padControllerOutput.getLock());
        if (padControllerOutput.isConnected())
        {
            padControllerOutput.sendButtonLed (82, isRunning (newState) ? 2 : 1);
            padControllerOutput.sendButtonLed (81, isRunning (newState) ? 1 : 2);
        }
    }

    notices.postToListeners ([newState] (Listener* l) { l->transportStateChanged (newState); });
}

//==============================================================================
void AudioEngine::play()
{
    if (offlineRenderer.isActive() || (! initialised.load() && sampleRate.load() <= 0.0))
        return;

    // Leftovers of an earlier stop or playback end are cleared first; a pending automatic stop
    // would otherwise apply to the playback now starting.
    autoStopPending.store (false);
    liveRenderer.cancelStopFade();
    liveRenderer.cancelStopDeclick();
    notices.clearPlaybackFinished();

    notices.startWatching();

    audioTrackEngine.relocateRequest.store (true);
    audioTrackEngine.requestClickReset();

    const auto start = transport.getLoopStart();
    const auto len = getTotalLength();

    if (! usesAudioFileSource())
    {
        // MIDI recording needs a sequence to record against, so an empty one is made before the
        // position is worked out.
        if (! midiPlayer.isLoaded() && transport.isMidiRecordMode())
            ensureRecordingSequence();

        if (midiPlayer.isLoaded())
        {
            instruments.applyPendingGmPrograms();

            const auto p = getCurrentPosition();
            const auto sequenceLength = midiPlayer.getLengthSeconds();
            // Moves the sequence and a loaded file to the same time, so that a later change of
            // source finds both in place. The hold is released because the player gives the
            // position again.
            const auto restartAt = [this] (double t)
            {
                transport.setPositionHeld (false);
                transport.setHeldPosition (t);
                midiPlayer.setPositionSeconds (t);
                if (audioFile.isLoaded())
                    audioFile.moveTo (t);
                startPlayer();
            };

            // The order of the cases matters. The loop comes first, then the end of all content,
            // where play starts over: with 10 s of content, a playhead at 9.96 s goes back to 0.
            // Both kinds of recording skip that restart, since a take may begin at or beyond the
            // end.
            if (transport.isOutsideActiveLoop (p))
                restartAt (start);
            else if (! transport.isMidiRecordMode() && ! audioRecording.load() && len > 0.0 && p >= len - atContentEnd)
                restartAt (0.0);
            else if (p >= sequenceLength - outsideLoop && (audioRecording.load() || len > sequenceLength + otherContentBeyond))
            {
                transport.setPositionHeld (true);
                transport.setHeldPosition (p);
            }
            else
            {
                transport.setPositionHeld (false);
                transport.setHeldPosition (midiPlayer.getPositionSeconds());
                startPlayer();
            }
        }
        else
        {
            // Without a file or a sequence there is no source to ask, so the held position serves
            // as the playhead, under the same loop and end rules as above.
            transport.setPositionHeld (true);
            const auto held = transport.getHeldPosition();
            if (transport.isOutsideActiveLoop (held))
                transport.setHeldPosition (start);
            else if (! audioRecording.load() && ! transport.isMidiRecordMode() && len > 0.0 && held >= len - atContentEnd)
                transport.setHeldPosition (0.0);
        }
    }
    else
    {
        const auto fileLength = audioFile.getLength();
        const auto p = getCurrentPosition();
        // The file cannot go past its own end, so its position is limited to its length, while the
        // held position and the sequence take the full time.
        const auto restartAt = [&] (double t)
        {
            transport.setPositionHeld (false);
            transport.setHeldPosition (t);
            audioFile.moveTo (juce::jmin (fileLength, t));
            midiPlayer.setPositionSeconds (t);
            audioFile.start();
        };

        if (transport.isOutsideActiveLoop (p))
            restartAt (start);
        else if (! audioRecording.load() && len > 0.0 && p >= len - atContentEnd)
            restartAt (0.0);
        else if (p >= fileLength - outsideLoop && (audioRecording.load() || len > fileLength + otherContentBeyond))
        {
            transport.setPositionHeld (true);
            transport.setHeldPosition (p);
        }
        else
        {
            transport.setPositionHeld (false);
            // A stream that has finished although the playhead stands before the end is positioned
            // again before the start.
            if (fileLength > 0.0 && audioFile.hasStreamFinished() && p < fileLength - atContentEnd)
                audioFile.moveTo (p);
            transport.setHeldPosition (audioFile.getPosition());
            audioFile.start();
        }
    }

    // Listeners are told of both states, in this order, after the sources have been set up.
    setTransportState (TransportState::starting);
    setTransportState (TransportState::playing);
}

// Keeps the playhead where it is, unlike stop(). Does nothing unless the transport is running.
void AudioEngine::pause()
{
    if (offlineRenderer.isActive() || ! (initialised.load() || sampleRate.load() > 0.0) || ! transport.isRunning())
        return;

    if (liveRenderer.getStopFadeMode() != 2)
        liveRenderer.requestStopDeclick();
    liveRenderer.rearmPlayStart();

    setTransportState (TransportState::pausing);
    // Read before the sources are halted below, so the held position is the one at the moment of
    // the pause.
    transport.setHeldPosition (getCurrentPosition());

    if (audioFile.isLoaded())
    {
        audioFile.stop();
        audioFile.flush();
    }

    midiPlayer.setPlaying (false);
    allNotesOffAllSlots (false);

    liveRenderer.requestDspReset();
    setTransportState (TransportState::paused);
    liveRenderer.cancelStopFade();
    autoStopPending.store (false);
}

// Halts everything, including recording, preview notes, pads and the test tone, and returns the
// playhead to 0. From a paused or already stopped transport it still rewinds.
void AudioEngine::stop()
{
    if (offlineRenderer.isActive() || (! initialised.load() && sampleRate.load() <= 0.0))
        return;

    // State and position are taken before anything changes, as the decisions below depend on how
    // things stood on entry.
    const auto s = transport.getState();
    const auto fadeMode = liveRenderer.getStopFadeMode();
    const auto p = getCurrentPosition();

    // The exchange makes sure that a running recording is closed once. Its takes are added as
    // clips, and this happens before the early return below, so a recording also ends when the
    // transport was already stopped at 0.
    if (audioRecording.exchange (false))
    {
        audioTrackEngine.stopRecording (true);
        notices.postToListeners ([] (Listener* l) { l->recordingStateChanged (false); });
    }

    // Already stopped and within 1 ms of the start: only pending requests are cleared, and no
    // playhead message is sent.
    if (s == TransportState::stopped && p <= stoppedAtZero)
    {
        liveRenderer.cancelStopFade();
        autoStopPending.store (false);
        notices.clearPlaybackFinished();
        return;
    }

    if (isRunning (s) && fadeMode != 2)
        liveRenderer.requestStopDeclick();
    liveRenderer.rearmPlayStart();
    liveRenderer.requestRampResets();

    // A stopped transport that only needs rewinding, say from 5 s, skips this state, and the later
    // change to stopped then tells listeners nothing. They still get the playhead message at the
    // end.
    if (s != TransportState::stopped)
        setTransportState (TransportState::stopping);

    testToneOn.store (false);
    audioFile.stop();
    audioFile.moveTo (0.0);

    midiPlayer.setPlaying (false);
    midiPlayer.setPositionSeconds (0.0);

    transport.setHeldPosition (0.0);
    transport.setPositionHeld (false);
    audioTrackEngine.relocateRequest.store (true);
    audioTrackEngine.requestClickReset();
    audioTrackEngine.requestVoiceReset();
    liveRenderer.requestDspReset();

    allNotesOffAllSlots (false);
    requestSlotRampResets();

    audition.stopAllPreviewNotes();
    noteRouting.stopAllPadActivity();

    liveRenderer.resetTestTone();
    setTransportState (TransportState::stopped);
    liveRenderer.cancelStopFade();
    autoStopPending.store (false);
    notices.clearPlaybackFinished();

    notices.postToListeners ([] (Listener* l) { l->playheadMoved (0.0); });
}

//==============================================================================
void AudioEngine::setPosition (double t, bool resetVoices)
{
    if (offlineRenderer.isActive())
        return;

    // The position is limited to the content, except while recording, when it may lie beyond the
    // end. With no content the length is 0 and no upper limit applies.
    t = juce::jmax (t, 0.0);
    if (! audioRecording.load() && ! transport.isMidiRecordMode())
    {
        const auto len = getTotalLength();
        if (len > 0.0 && len < t)
            t = len;
    }

    transport.setHeldPosition (t);
    audioTrackEngine.relocateRequest.store (true);
    audioTrackEngine.requestClickReset();

    const bool fileIsSource = usesAudioFileSource();
    if (audioFile.isLoaded())
    {
        const auto fileLength = audioFile.getLength();
        audioFile.moveTo (fileLength > 0.0 && fileLength < t ? fileLength : t);
        // Beyond the file's end the playhead lives in the held position. With a 10 s file, clips
        // up to 20 s and a seek to 15 s, the file waits at 10 while the transport reports 15.
        if (fileIsSource)
            transport.setPositionHeld (fileLength > 0.0 && t >= fileLength - atSourceEnd);
    }
    else
    {
        audioFile.flush();
    }

    if (midiPlayer.isLoaded())
    {
        midiPlayer.setPositionSeconds (t);
        if (! fileIsSource)
        {
            const auto len = midiPlayer.getLengthSeconds();
            // An empty sequence holds the position, except in MIDI record mode, where the player
            // is to run on through it.
            transport.setPositionHeld ((! transport.isMidiRecordMode() && len <= 0.0) || (len > 0.0 && t >= len - atSourceEnd));
        }
    }
    else if (! fileIsSource)
    {
        transport.setPositionHeld (true);
    }

    // A seek overrides an automatic stop or fade that was requested at the old position.
    autoStopPending.store (false);
    liveRenderer.cancelStopFade();

    if (resetVoices)
    {
        allNotesOffAllSlots (false);
        audioTrackEngine.requestVoiceReset();
        liveRenderer.requestDspReset();
        // The seek follows the note-offs, so the notes of the old position are silenced before the
        // player is placed at the new one.
        if (midiPlayer.isLoaded() && ! fileIsSource && t > countsAsZero)
            midiPlayer.seekWithoutChase (t);
    }

    if (transport.isRunning())
        liveRenderer.requestSeekDeclick();

    notices.postToListeners ([t] (Listener* l) { l->playheadMoved (t); });
}

double AudioEngine::getCurrentPosition() const
{
    // The hold is checked first, because a source that has ended or is not running cannot give the
    // true playhead.
    if (transport.isPositionHeld())
        return transport.getHeldPosition();
    if (usesAudioFileSource())
        return audioFile.getPosition();
    if (midiPlayer.isLoaded())
        return midiPlayer.getPositionSeconds();
    return transport.getHeldPosition();
}

// The longer of the current source and the track clips: an 8 s sequence with clips up to 12.5 s
// gives 12.5. A loaded file or sequence that is not the source does not count. Clip length depends
// on tempo and playback rate, so the result can change without an edit.
double AudioEngine::getTotalLength() const
{
    double source = 0.0;
    if (usesAudioFileSource())
        source = audioFile.getLength();
    else if (midiPlayer.isLoaded())
        source = midiPlayer.getLengthSeconds();

    return juce::jmax (source, audioTrackEngine.getContentLength (transport.getBpm(), transport.getPlaybackRate()));
}

// Sets the tempo and puts both sources back to normal speed, so a rate left by setPlaybackTempo()
// does not survive.
void AudioEngine::setBpm (double x)
{
    transport.setBpm (x);
    midiPlayer.setPlaybackRate (1.0);
    audioFile.setRatio (1.0);
}

// Changes the speed of the sources relative to the sequence's own tempo, or to 120 if it has none.
// File and sequence get the same rate, which keeps them together.
void AudioEngine::setPlaybackTempo (double x)
{
    const auto rate = transport.setPlaybackTempo (x, midiPlayer.getBpm() > 0.0 ? midiPlayer.getBpm() : 120.0);
    midiPlayer.setPlaybackRate (rate);
    audioFile.setRatio (rate);
}

void AudioEngine::setLoopEnabled (bool on)
{
    transport.setLoopEnabled (on);
    // A running playhead outside the loop jumps to its start at once. A halted one stays put, and
    // play() makes the same check later.
    if (transport.isRunning() && transport.isOutsideActiveLoop (getCurrentPosition()))
        setPosition (transport.getLoopStart(), true);
}

void AudioEngine::setMidiRecordMode (bool on)
{
    if (offlineRenderer.isActive())
        return;

    // Set before the steps below, since setMidiSequenceMode() reads this flag to decide whether an
    // empty sequence holds the position.
    transport.setMidiRecordMode (on);
    midiPlayer.setOpenEnded (on);
    if (! on)
        return;

    if (audioFile.isLoaded() && midiPlayer.isLoaded() && ! midiSequenceMode.load())
        setMidiSequenceMode (true);

    // Still true only when a file is loaded without a sequence; the file then remains the source
    // and no recording sequence is made.
    if (usesAudioFileSource())
        return;

    const bool hadSequence = midiPlayer.isLoaded();
    ensureRecordingSequence();

    // A sequence just created is started even though the transport already runs, and so is an
    // existing one whose player had come to rest.
    if (transport.isRunning() && ! (hadSequence && midiPlayer.isPlaying()))
        startPlayer();
}

// Creates a sequence that holds nothing but a tempo event. An existing sequence is left alone.
void AudioEngine::ensureRecordingSequence()
{
    if (midiPlayer.isLoaded())
        return;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    juce::MidiMessageSequence track;
    const auto tempo = juce::jlimit (30.0, 300.0, transport.getBpm());
    // A tempo event stores microseconds per quarter note: 120 BPM gives 500000, and the limits of
    // 30 and 300 give 2000000 and 200000.
    const auto micros = juce::jmax (1, (int) std::round (60000000.0 / tempo));
    track.addEvent (juce::MidiMessage::tempoMetaEvent (micros), 0.0);
    file.addTrack (track);
    midiPlayer.loadMidiFile (file);
}

void AudioEngine::setMidiSequenceMode (bool on)
{
    if (on == midiSequenceMode.load())
        return;

    // Position and running state are read before the mode changes, because getCurrentPosition()
    // depends on which source is in use.
    const auto p = getCurrentPosition();
    const bool running = transport.isRunning();

    if (on)
    {
        const bool loaded = midiPlayer.isLoaded();
        if (loaded)
            instruments.applyPendingGmPrograms();

        if (loaded)
            midiPlayer.setPlaying (false);

        allNotesOffAllSlots (false);
        requestSlotRampResets();

        bool held = true;
        if (loaded)
        {
            const auto len = midiPlayer.getLengthSeconds();
            // The same rule as in setPosition(): with a 10 s sequence, a playhead at 9.996 s
            // counts as the end and is held, and the player is not started.
            held = (! transport.isMidiRecordMode() && len <= 0.0) || (len > 0.0 && p >= len - atSourceEnd);
            if (p > countsAsZero)
            {
                if (running && ! held)
                {
                    midiPlayer.seekWithChase (p);
                    startPlayer();
                }
                else
                {
                    midiPlayer.seekWithoutChase (p);
                }
            }
            else
            {
                midiPlayer.setPositionSeconds (0.0);
                if (running && ! held)
                    startPlayer();
            }
        }

        transport.setPositionHeld (held);
        // The mode changes once the sequence is in place, and the file is stopped last.
        midiSequenceMode.store (true);
        audioFile.stop();
    }
    else
    {
        if (audioFile.isLoaded())
        {
            const auto fileLength = audioFile.getLength();
            const bool held = fileLength > 0.0 && p >= fileLength - atSourceEnd;
            // The file takes over at the playhead, or waits at its end if it is shorter. Only
            // after that does the mode change and the player fall silent.
            audioFile.moveTo (fileLength > 0.0 ? juce::jmin (p, fileLength) : p);
            if (running && ! held)
                audioFile.start();
            transport.setPositionHeld (held);
        }

        midiSequenceMode.store (false);
        midiPlayer.setPlaying (false);
        allNotesOffAllSlots (false);
        clearSlotMeters();
    }

    liveRenderer.clearMeters (false);

    if (! running)
        liveRenderer.requestDspReset();
}

// Armed tracks count as content, so a recording can begin with nothing loaded.
bool AudioEngine::hasPlayableContent() const
{
    return audioFile.isLoaded() || midiPlayer.isLoaded() || audioTrackEngine.hasClips()
           || audioTrackEngine.hasArmedTracks() || audioRecording.load();
}

//==============================================================================
bool AudioEngine::loadAudioFile (const juce::File& file)
{
    if (offlineRenderer.isActive())
        return false;

    // The old file is given up before the new one is tried, so a failed load leaves the transport
    // stopped with no audio file.
    stop();
    unloadAudioFile();

    if (! audioFile.load (formatManager, file, blockSize.load(), sampleRate.load(), transport.getPlaybackRate()))
        return false;

    // Makes the new file the source even if a sequence is still loaded.
    midiSequenceMode.store (false);
    liveRenderer.requestAudioFileRampReset();
    liveRenderer.rearmPlayStart();

    clearSlotMeters();
    liveRenderer.clearMeters (false);
    return true;
}

void AudioEngine::unloadAudioFile()
{
    audioFile.unload();
    liveRenderer.requestAudioFileRampReset();
}

// Replaces the sequence but keeps the instrument slots and effects, unlike loadMidiFile(), which
// resets the session.
void AudioEngine::setMidiFile (const juce::MidiFile& file)
{
    if (offlineRenderer.isActive())
        return;

    stop();
    unloadAudioFile();
    midiPlayer.loadMidiFile (file);
}

// First half of a load whose sequence is built separately. The ticket returned here must be handed
// to setPreparedSequence() with the result.
juce::uint64 AudioEngine::beginPreparedSequence()
{
    if (! offlineRenderer.isActive())
    {
        stop();
        unloadAudioFile();
    }

    return midiPlayer.beginPreparedLoad();
}

bool AudioEngine::setPreparedSequence (juce::uint64 ticket, std::unique_ptr<PlaySequence> sequence)
{
    // A result whose ticket is no longer the latest is discarded, so a slow load cannot replace a
    // newer one. On refusal the sequence is destroyed with the argument.
    if (sequence == nullptr || ! midiPlayer.isLatestLoad (ticket) || offlineRenderer.isActive())
        return false;

    updateSequenceLive (std::move (sequence));
    return true;
}

void AudioEngine::updateMidiFileLive (const juce::MidiFile& file)
{
    updateSequenceLive (PlaySequence::fromMidiFile (file));
}

void AudioEngine::updateSequenceLive (std::unique_ptr<PlaySequence> sequence)
{
    liveMidiUpdates.fetch_add (1, std::memory_order_relaxed);
    midiPlayer.updateSequenceLive (std::move (sequence), transport.isMidiRecordMode());

    // The player may be at rest while the transport plays, for example because no sequence was
    // loaded or the old one had ended. It is then started so that the new notes are heard.
    if (transport.getState() == TransportState::playing && ! usesAudioFileSource() && ! midiPlayer.isPlaying())
        startPlayer();
}

bool AudioEngine::loadMidiFile (const juce::File& file)
{
    if (offlineRenderer.isActive())
        return false;

    // Read first: a file that does not load leaves the live set-up as it was.
    juce::MidiFile midi;
    if (util::readMidiFile (file, midi).isNotEmpty())
        return false;

    return loadMidiFile (midi);
}

bool AudioEngine::loadMidiFile (const juce::MidiFile& midi)
{
    return loadMidiFile (PlaySequence::fromMidiFile (midi));
}

// The other overloads end up here. A null sequence is refused before anything is stopped.
bool AudioEngine::loadMidiFile (std::unique_ptr<PlaySequence> fileSequence)
{
    if (offlineRenderer.isActive() || fileSequence == nullptr)
        return false;

    stop();
    unloadAudioFile();
    midiSequenceMode.store (false);
    // Must come before the programs are applied, because it puts every slot back to its defaults
    // and would undo them.
    resetSession();
    midiPlayer.loadSequence (std::move (fileSequence));
    instruments.applyGmProgramsToTracks (false, false);
    return true;
}

void AudioEngine::clearMidiSequence()
{
    stop();
    midiPlayer.clearSequence();
}

// Clears effects, pads, previews and slots but leaves the transport position and the loaded
// content alone, so callers stop playback themselves.
void AudioEngine::resetSession()
{
    if (offlineRenderer.isActive())
        return;

    fxChains.clearAllFxChains();
    audition.stopAllPreviewNotes();
    pads.resetAllPadSamplers();

    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        for (auto& slot : trackSlots.getListLocked())
            slot->resetToDefaults();
    }

    clearSlotMeters();
    liveRenderer.clearMeters (true);
    liveRenderer.requestDspReset();

    // The DSP is reset directly only when no live render can be using it: the engine is not
    // initialised or is suspended, and no render is in progress. Otherwise the request above does
    // the work.
    if ((! initialised.load() || liveRenderer.isSuspended()) && liveRenderer.getRendersInProgress() == 0)
        liveRenderer.resetDsp();

    fxChains.releaseRetiredFxChains();
}

//==============================================================================
bool AudioEngine::startRecording (const juce::String& takesFolder)
{
    if (audioRecording.load())
        return true;

    if (! audioTrackEngine.hasArmedTracks())
        return false;

    // The input call returns an error text, so a non-empty result means failure and nothing has
    // been started yet.
    if (initialised.load() && audioInputs.enableAudioInput (audioTrackEngine.getRequiredInputChannels(), false).isNotEmpty())
        return false;

    const auto tempo = transport.getBpm() > 0.0 ? juce::jlimit (30.0, 300.0, transport.getBpm()) : 120.0;
    const auto rate = sampleRate.load() > 0.0 ? sampleRate.load() : 44100.0;
    // Seconds become beats at the limited tempo: 3.5 s at 120 BPM is beat 7.
    const auto startBeat = tempo / 60.0 * juce::jmax (getCurrentPosition(), 0.0);
    const auto latency = getInputLatencySamples() + getOutputLatencySamples();
    const juce::File folder = takesFolder.isNotEmpty() ? juce::File (takesFolder) : juce::File();

    if (! audioTrackEngine.startRecording (folder, startBeat, tempo, rate, latency))
        return false;

    // Set before play(), which reads it: a recording started at the end of the content then goes
    // on from there instead of jumping back to 0.
    audioRecording.store (true);
    if (! transport.isRunning())
        play();

    notices.postToListeners ([] (Listener* l) { l->recordingStateChanged (true); });
    return true;
}

// Ends the recording but not the playback. Listeners are told only if a recording was in fact
// running.
std::vector<RecordedTake> AudioEngine::stopRecording (bool addTakesAsClips)
{
    const bool wasRecording = audioRecording.exchange (false);
    auto takes = audioTrackEngine.stopRecording (addTakesAsClips);
    if (wasRecording)
        notices.postToListeners ([] (Listener* l) { l->recordingStateChanged (false); });
    return takes;
}

// Builds a line such as "PLAY AUDIO E:0 L:0.250 1.5s". Any state other than playing, paused
// included, reads as STOP.
juce::String AudioEngine::getTransportStatusText() const
{
    juce::String text (transport.getState() == TransportState::playing ? "PLAY " : "STOP ");
    if (testToneOn.load())
        text << "TT ";
    if (audioFile.isLoaded())
        text << "AUDIO ";
    text << "E:" << (midiPlayer.isLoaded() ? midiPlayer.getNumEvents() : 0) << " ";
    text << "L:" << juce::String (midiPlayer.getLastBlockPeak(), 3) << " ";
    text << juce::String (getCurrentPosition(), 1) << "s";
    return text;
}

// Returns the previous setting. Switching on restarts the tone even if it was already sounding.
bool AudioEngine::setTestTone (bool on)
{
    const bool previous = testToneOn.exchange (on);
    if (on)
        liveRenderer.resetTestTone();
    return previous;
}
} // namespace hxv
