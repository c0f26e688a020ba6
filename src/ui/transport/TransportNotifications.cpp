/*
 * Brings transport, playhead, recording and project notifications onto the message thread and
 * turns them into cached position and length, label texts and the status line. Notifications pass
 * through runOnMessageThread, which runs a reaction at once or posts it. The timer then polls the
 * engine for what has changed since its last tick and rewrites the status while the transport
 * runs. Both routes share lastPosition and lastTotalLength, which must be set before
 * updatePositionDisplay draws them.
 */
#include "ui/transport/TransportComponent.h"

#include "ui/transport/SilentPlayback.h"
#include "ui/transport/TransportColours.h"
#include "util/ThreadChecks.h"

#include <cmath>

// The reaction gets the component as an argument, so callers need not capture this in a lambda
// that may run late. With alwaysPost the reaction waits for the message loop even on the message
// thread, so it runs after the notifying call has returned.
void TransportComponent::runOnMessageThread (std::function<void (TransportComponent&)> reaction, bool alwaysPost)
{
    // Asks for the manager without creating one, since this may run on another thread; with no
    // manager the reaction is posted.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (!alwaysPost && manager != nullptr && manager->isThisTheMessageThread())
    {
        reaction (*this);
        return;
    }

    // The component can be deleted while the message is queued; the reaction is then dropped.
    juce::Component::SafePointer<TransportComponent> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, reaction = std::move (reaction)]
        {
            if (safeThis != nullptr)
                reaction (*safeThis);
        });
}

//==============================================================================
void TransportComponent::transportStateChanged (hxv::TransportState state)
{
    // The state is the one reported at the time of the call. The transport may have moved on when
    // the posted reaction runs, which is why sayPlayingEnded asks the engine again.
    runOnMessageThread ([state] (TransportComponent& bar) { bar.handleTransportState (state); }, true);
}

void TransportComponent::handleTransportState (hxv::TransportState state)
{
    if (state == hxv::TransportState::stopped)
    {
        isPlaying = false;
        // A stop returns the display to the start without asking the engine, whereas a pause reads
        // back the place where playback rests.
        lastPosition = 0.0;
        updatePositionDisplay();
        updateRecordState();
        engine.getPlayback().setTestTone (false);
        testToneButton.setToggleState (false, juce::dontSendNotification);
        sayPlayingEnded ("Stopped");
    }
    else if (state == hxv::TransportState::playing)
    {
        isPlaying = true;
        updateRecordState();
    }
    else if (state == hxv::TransportState::paused)
    {
        isPlaying = false;
        lastPosition = engine.getPlayback().getCurrentPosition();
        updatePositionDisplay();
        updateRecordState();
        sayPlayingEnded ("Paused");
    }
}

// Replaces the status when it begins with "Playing" or equals waitingForFontText; other texts,
// such as an error, stay readable after a stop.
void TransportComponent::sayPlayingEnded (const juce::String& text)
{
    // Whatever stopped the transport (a song that landed, the song's end, a key), a text saying it
    // plays is no longer true. The notice is posted, so the transport may run again by now.
    if (! hxv::isRunning (engine.getTransport().getState())
        && (statusLabel.getText().startsWith ("Playing") || statusLabel.getText() == waitingForFontText))
        setStatusMessage (text, juce::Colour (TransportColours::neutral));
}

void TransportComponent::playheadMoved (double seconds)
{
    runOnMessageThread (
        [seconds] (TransportComponent& bar)
        {
            // A length of zero is ignored, so the last known length keeps the slider's scale.
            const auto total = bar.engine.getPlayback().getTotalLength();

            if (total > 0.0)
                bar.lastTotalLength = total;

            bar.lastPosition = seconds;
            bar.updatePositionDisplay();
            bar.updateRecordState();
        },
        false);
}

void TransportComponent::recordingStateChanged (bool)
{
    runOnMessageThread ([] (TransportComponent& bar) { bar.updateRecordState(); }, true);
}

//==============================================================================
void TransportComponent::projectCleared() { stateChanged(); }

void TransportComponent::projectLoaded (const juce::File&) { stateChanged(); }

// Clearing and loading a project also end here, because either can change the tempo, and with it
// the tempo warning and the bar count.
void TransportComponent::stateChanged()
{
    runOnMessageThread (
        [] (TransportComponent& bar)
        {
            bar.updateTempoDisplay();
            bar.updatePositionDisplay();
        },
        false);
}

void TransportComponent::generationStarted()
{
    runOnMessageThread ([] (TransportComponent& bar)
                        { bar.setStatusMessage ("Generating...", juce::Colour (TransportColours::progress)); },
                        true);
}

void TransportComponent::progressChanged (const AppState::ProgressInfo& info)
{
    // Captures a copy of info, because the caller's reference may no longer be valid when the
    // posted call runs.
    runOnMessageThread ([info] (TransportComponent& bar) { bar.showProgressStatus (info); }, true);
}

void TransportComponent::generationCompleted (const juce::String& outputFile)
{
    runOnMessageThread ([outputFile] (TransportComponent& bar) { bar.showOutputReadyStatus (outputFile); }, true);
}

void TransportComponent::generationFailed (const juce::String& message)
{
    runOnMessageThread ([message] (TransportComponent& bar)
                        { bar.setStatusMessage ("Error: " + message, juce::Colour (TransportColours::failure)); },
                        false);
}

void TransportComponent::generationCancelled()
{
    runOnMessageThread ([] (TransportComponent& bar)
                        { bar.setStatusMessage ("Generation cancelled", juce::Colour (TransportColours::neutral)); },
                        false);
}

void TransportComponent::bpmChanged (int bpm)
{
    runOnMessageThread ([bpm] (TransportComponent& bar) { bar.handleBpmChanged (bpm); }, false);
}

void TransportComponent::handleBpmChanged (int bpm)
{
    // A tempo outside 40 to 240 leaves the slider where it was, unlike setBpm, which clamps. The
    // displays are refreshed either way.
    if (bpm >= 40 && bpm <= 240 && (int) tempoSlider.getValue() != bpm)
        tempoSlider.setValue (bpm, juce::dontSendNotification);

    updateTempoDisplay();
    updatePositionDisplay();
}

void TransportComponent::showProgressStatus (const AppState::ProgressInfo& info)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Progress is a fraction, and the percentage is cut, not rounded: 0.426 shows as 42%.
    setStatusMessage (info.stage + " (" + juce::String ((int) (info.progress * 100.0f)) + "%)",
                      juce::Colour (TransportColours::progress));
}

void TransportComponent::showOutputReadyStatus (const juce::String& path)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto cut = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto name = cut >= 0 ? path.substring (cut + 1) : path;
    const auto dot = name.lastIndexOfChar ('.');
    // Lower-cased with its dot, to match the list below: /out/Song.WAV gives .wav and is announced
    // as audio. A name without a dot falls through to the plain "Ready" text.
    const auto extension = dot >= 0 ? name.substring (dot).toLowerCase() : juce::String();
    const juce::StringArray audioTypes{ ".wav", ".wave", ".aiff", ".aif", ".flac", ".mp3", ".ogg" };

    juce::String text;

    if (extension.isNotEmpty() && audioTypes.contains (extension))
        text = "Ready backend mastered reference: " + name;
    else if (extension == ".mid" || extension == ".midi")
        text = "Ready dry/unmastered MIDI preview/fallback: " + name + " (no live FX/mastering)";
    else
        text = "Ready: " + name;

    setStatusMessage (text, juce::Colour (TransportColours::playing));

    // With nothing playable yet, the length is estimated from the project at four beats a bar: 16
    // bars at 120 BPM give 16 * 4 * 60 / 120 = 32 s. A tempo of 0 gives a length of 0 instead of a
    // division by zero.
    if (engine.getPlayback().hasPlayableContent())
        lastTotalLength = engine.getPlayback().getTotalLength();
    else
        lastTotalLength = appState.getBpm() > 0 ? appState.getBars() * 4.0 * 60.0 / appState.getBpm() : 0.0;

    lastPosition = 0.0;
    updatePositionDisplay();
    updateRecordState();
    updateTempoDisplay();
}

//==============================================================================
void TransportComponent::timerCallback()
{
    // Read before this tick writes its own texts: only a text set since the last tick can be newer.
    const bool textSetAfterLoad = contentWhenTextSet;
    updateSaveButton (false);

    // The loop state can change in the engine without a click here, so the button follows it, and
    // silently, so that this does not count as a click.
    if (engine.getTransport().isLoopEnabled() != loopButton.getToggleState())
        loopButton.setToggleState (engine.getTransport().isLoopEnabled(), juce::dontSendNotification);

    syncCountInAndMetronome();

    const bool audioRecording = engine.getPlayback().isRecordingAudio();
    const bool midiMode = engine.getTransport().isMidiRecordMode();
    const bool running = hxv::isRunning (engine.getTransport().getState());
    const bool midiRunning = midiMode && running;
    auto& tracks = engine.getAudioTrackEngine();

    // A count-in takes over the bar and beat label and the status line. The early return keeps the
    // playback texts further down from overwriting them on the same tick.
    if (tracks.countInActive.load())
    {
        countInWasActive = true;
        updateCountInAndMetronomeAnimation (true);
        // Read after the animation call, so the label and the status text show one number: 3 gives
        // "CI -3" and "3 beats", 1 gives "1 beat".
        const int shown = countInButton.beatsRemaining;
        barBeatLabel.setColour (juce::Label::textColourId, juce::Colour (TransportColours::countIn));
        barBeatLabel.setText ("CI -" + juce::String (shown), juce::dontSendNotification);
        setStatusMessage ("Count-In: " + juce::String (shown) + " beat" + (shown > 1 ? "s" : "") + "...",
                          juce::Colour (TransportColours::countIn));
        updateRecordState();
        return;
    }

    countInButton.setCountInState (false, 0, 0.0f);
    // Takes back the count-in colour. Audio recording wins over a running MIDI take, and normal
    // playback comes last.
    barBeatLabel.setColour (juce::Label::textColourId,
                            juce::Colour (audioRecording ? TransportColours::failure
                                          : midiRunning  ? TransportColours::arming
                                                         : TransportColours::progress));

    // Runs once, on the first tick after a count-in. The label still reads "CI -n", and with the
    // playhead at rest nothing further down need redraw it.
    if (countInWasActive)
    {
        countInWasActive = false;
        lastPosition = engine.getPlayback().getCurrentPosition();
        updatePositionDisplay();
    }

    updateCountInAndMetronomeAnimation (false);

    if (midiMode != lastMidiRecordMode)
        updateRecordState();

    const bool audioLoaded = engine.getPlayback().isAudioFileLoaded();
    const bool midiLoaded = engine.getPlayback().isMidiSequenceLoaded();
    const bool content = engine.getPlayback().hasPlayableContent();
    const auto total = engine.getPlayback().getTotalLength();

    // Differences up to 0.05 s are ignored: 32.00 to 32.03 redraws nothing, 32.10 does. Without
    // playable content this step leaves an estimated length alone.
    if (content && total > 0.0 && std::abs (total - lastTotalLength) > 0.05)
    {
        lastTotalLength = total;
        updatePositionDisplay();
    }

    // MIDI record mode counts even without content, so a first take into an empty project still
    // shows its time and status.
    if (running && (content || midiMode))
    {
        // While the user drags, the tick stores no new position or length, so it does not replace
        // the values being sought.
        if (!positionDragged())
        {
            lastPosition = engine.getPlayback().getCurrentPosition();
            lastTotalLength = engine.getPlayback().getTotalLength();
            updatePositionDisplay();
        }

        // The first match wins, so recording hides the playback texts. The playback texts in the
        // last branch must keep beginning with "Playing", because sayPlayingEnded recognises them
        // by that word.
        if (audioRecording)
            setStatusMessage ("Recording Audio Track(s)... press Stop or Rec to finish",
                              juce::Colour (TransportColours::failure));
        else if (midiMode)
            setStatusMessage ("REC MIDI / Pads - live take active (press Stop or Rec to finish)",
                              juce::Colour (TransportColours::arming));
        else if (playbackIsSilent (engine))
            setStatusMessage (silentPlaybackText(), Palette::colour (Palette::warning));
        else
            setStatusMessage (juce::String (audioLoaded  ? "Playing loaded audio file/reference: "
                                            : midiLoaded ? "Playing dry/unmastered MIDI preview (no live FX/mastering): "
                                                         : "Playing Audio Tracks: ")
                                  + engine.getPlayback().getStatusSummary(),
                              juce::Colour (TransportColours::playing));

        updateRecordState();
    }
    else
    {
        if (!positionDragged())
        {
            const auto pos = engine.getPlayback().getCurrentPosition();

            // The tempo is compared too, because it moves the bar count while the seconds stand
            // still: 60 s reads 31:1 at 120 BPM but 16:1 at 60. updatePositionDisplay stores the
            // new tempo, so an unchanged one does not redraw again.
            if (std::abs (pos - lastPosition) > 1e-4 || std::abs (engine.getTransport().getBpm() - lastEngineBpm) > 1e-4)
            {
                lastPosition = pos;
                updatePositionDisplay();

                if (content)
                    updateRecordState();
            }
        }

        refreshRecordStatus (audioRecording, midiMode, false);
    }

    if (content != lastHadContent)
    {
        // Stored before the early return below, so one gain or loss of content is handled on one
        // tick and not repeated.
        lastHadContent = content;

        if (content)
        {
            lastTotalLength = engine.getPlayback().getTotalLength();
            lastPosition = engine.getPlayback().getCurrentPosition();
            updatePositionDisplay();
        }

        updateRecordState();
        const auto length = juce::String (engine.getPlayback().getTotalLength(), 1);

        // The song loaded before the text now shown was set (an open's outcome, say), so the text
        // is the newer news and stays; the tick only notices the song later.
        if (textSetAfterLoad)
            return;

        // An audio file is named ahead of a MIDI sequence if both are loaded; with neither, the
        // status text stays as it is.
        if (audioLoaded)
            setStatusMessage ("Loaded audio file/reference: " + length + "s",
                              juce::Colour (TransportColours::playing));
        else if (midiLoaded)
            setStatusMessage ("Dry/unmastered MIDI preview loaded: " + length + "s (no live FX/mastering)",
                              juce::Colour (TransportColours::playing));
    }
}
