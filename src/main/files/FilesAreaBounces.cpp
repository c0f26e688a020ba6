/*
 * Takes a WAV export from the menu command to the finished file. The start refuses when a bounce
 * or a recording runs or there is nothing to play, then opens the save dialog; the chosen file
 * comes back through bounceTargetChosen, which either copies the loaded master or starts a render.
 * That step may call itself again by timer while instruments load. Renders, including ones that
 * could not start, end in bounceFinished, which undoes the live mix's mode switch and reports the
 * outcome.
 */
#include "main/files/FilesArea.h"

#include "main/common/ProjectEngineSync.h"
#include "engine/AudioEngine.h"
#include "main/files/ExportCommands.h"
#include "state/AppState.h"
#include "ui/Palette.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ReplacementFile.h"

// The three WAV bounces: the master (a copy of the backend's mastered file when nothing changed
// it), the live mix and whatever plays. One at a time; the render runs on the bounce thread.

namespace
{
constexpr juce::uint32 busyColour = 0xff007acc;

ExportCommands::Kind dialogKind (WavBounce::Kind kind)
{
    return kind == WavBounce::Kind::master    ? ExportCommands::Kind::masterWav
           : kind == WavBounce::Kind::liveMix ? ExportCommands::Kind::liveMixWav
                                              : ExportCommands::Kind::mixWav;
}

juce::File projectFileOrNone (const AppState& appState)
{
    // A relative path gives an empty File here, because juce::File expects an absolute one.
    const auto& path = appState.currentFile;
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

void FilesArea::exportMixWav() { startWavBounce (WavBounce::Kind::mix); }
void FilesArea::exportMasterWav() { startWavBounce (WavBounce::Kind::master); }
void FilesArea::exportLiveMixWav() { startWavBounce (WavBounce::Kind::liveMix); }

void FilesArea::reportBounce (const juce::String& text, juce::uint32 colour)
{
    frame.setStatusText (text);

    if (panels.transport != nullptr)
        panels.transport->setStatusMessage (text, juce::Colour (colour));
}

void FilesArea::startWavBounce (WavBounce::Kind kind)
{
    using WavBounce::Kind;
    const auto& texts = WavBounce::textsFor (kind);

    if (exports->isBouncing())
    {
        reportBounce (texts.busy, Palette::warning);
        return;
    }

    // A count-in is refused as well, since the recording flag alone may not cover it.
    if (audioEngine.getPlayback().isRecordingAudio() || audioEngine.getAudioTrackEngine().countInActive.load())
    {
        reportBounce (texts.recording, Palette::warning);
        return;
    }

    // A big song that just arrived may still be laid out: the bounce plays what the project holds.
    engineSync.finishProjectSequences();

    const bool clips = audioEngine.getAudioTrackEngine().hasClips();
    const bool hasLength = audioEngine.getPlayback().getTotalLength() > 0.0001;
    // The master accepts a loaded audio file, a MIDI sequence or clips, whatever the length. The
    // live mix does not count a loaded audio file, and both it and the plain mix need a length
    // above 0.0001. A project with just a reference WAV can therefore export a master but no live
    // mix.
    const bool content = kind == Kind::master    ? audioEngine.getPlayback().isAudioFileLoaded() || audioEngine.getPlayback().isMidiSequenceLoaded() || clips
                         : kind == Kind::liveMix ? (audioEngine.getPlayback().isMidiSequenceLoaded() || clips) && hasLength
                                                 : audioEngine.getPlayback().hasPlayableContent() && hasLength;

    if (! content)
    {
        reportBounce (texts.nothing, texts.nothingIsError ? Palette::error : Palette::warning);
        return;
    }

    auto folder = appState.getOutputFolder();

    if (kind == Kind::master)
    {
        folder = areas.generation->getGenerationOutputFolder().getChildFile ("exports");
    }

    // The dialog opens in the folder it offers, which a new user does not have yet.
    folder.createDirectory();

    const auto name = WavBounce::baseName (kind, projectFileOrNone (appState), audioEngine.getPlayback().getLoadedAudioFilePath(),
                                           juce::Time::getCurrentTime());
    // The dialog answers later, when this area may be gone; the weak reference then turns the
    // answer into nothing.
    juce::WeakReference<FilesArea> weakThis (this);
    exports->chooseTarget (dialogKind (kind), folder.getChildFile (name + texts.suffix),
                           [weakThis, kind] (const juce::File& file)
                           {
                               if (weakThis != nullptr)
                                   weakThis->bounceTargetChosen (kind, file);
                           });
}

void FilesArea::bounceTargetChosen (WavBounce::Kind kind, const juce::File& chosen)
{
    using WavBounce::Kind;

    if (chosen == juce::File())
        return;

    const auto& texts = WavBounce::textsFor (kind);
    const auto target = WavBounce::withWavExtension (chosen);

    if (kind == Kind::master)
    {
        target.getParentDirectory().createDirectory();
        const auto masterPath = audioEngine.getPlayback().getLoadedAudioFilePath();

        // When the loaded master still stands for the project, its file is copied and no render or
        // instrument wait is needed.
        if (! engineSync.getSessionSync().masterExportNeedsBounce (masterPath))
        {
            const juce::File master (masterPath);
            // Choosing the loaded master itself as the target counts as done, without copying the
            // file onto itself.
            const bool copied = target == master || master.copyFileTo (target);

            if (copied)
            {
                reportBounce ("Exported Master WAV: " + target.getFileName(), Palette::success);

                if (auto* files = panels.workspace != nullptr ? panels.workspace->getFilesPanel() : nullptr)
                    files->rescan (true);
            }
            else
            {
                frame.keepNotice (util::failedWriteText ("export", target));
                reportBounce ("Failed to export Master WAV: " + target.getFileName(), Palette::error);
            }

            return;
        }

        // The chain rebuilds still coalescing are made now, so the bounce plays the project's chains.
        engineSync.getSessionSync().pushFxChainsToEngine();
    }

    // A second accepted dialog while a bounce runs is dropped; the start already refused it.
    if (exports->isBouncing())
        return;

    // A half-loaded engine is never exported: the bounce starts once every instrument has landed.
    if (areas.instruments->trackInstrumentsLoading())
    {
        // The check below repeats every 50 ms, so the waiting text is shown on the first pass and
        // not again.
        if (! waitingForInstruments.has_value())
            reportBounce ("Waiting for the instruments to load before exporting " + target.getFileName() + "...", busyColour);

        // The file is stored as chosen, before the extension is added, because the timer compares
        // it with its own copy. A newer choice overwrites it, and the older timer then finds a
        // mismatch and stops.
        waitingForInstruments = chosen;
        juce::WeakReference<FilesArea> weakThis (this);
        juce::Timer::callAfterDelay (50, [weakThis, kind, chosen]
                                     {
                                         if (weakThis != nullptr && weakThis->waitingForInstruments == chosen)
                                             weakThis->bounceTargetChosen (kind, chosen);
                                     });
        return;
    }

    // An empty value matches no file, so a timer still pending for an earlier choice ends without
    // starting a bounce.
    waitingForInstruments.reset();

    target.getParentDirectory().createDirectory();
    const double deviceRate = audioEngine.getDevice().getSampleRate();
    // Without an open device the rate may be zero, which cannot be rendered at; 44100 Hz is used
    // then. A device at 48000 Hz gives a 48000 Hz file.
    const double rate = deviceRate > 0.0 ? deviceRate : 44100.0;
    bool restoreMidiMode = false;

    if (kind == Kind::liveMix)
    {
        // The live mix is rendered in MIDI sequence mode. Whether the mode had to be switched is
        // remembered before the switch and travels with the callback, so a player already in that
        // mode is left in it afterwards.
        restoreMidiMode = ! audioEngine.getPlayback().isMidiSequenceMode();
        liveMixExportRunning = true;

        if (restoreMidiMode)
            audioEngine.getPlayback().setMidiSequenceMode (true);
    }

    juce::WeakReference<FilesArea> weakThis (this);
    const bool started = exports->startBounce (target, rate,
                                               [weakThis, kind, restoreMidiMode] (const juce::File& file, bool ok)
                                               {
                                                   if (weakThis != nullptr)
                                                       weakThis->bounceFinished (kind, file, ok, restoreMidiMode);
                                               });

    if (! started)
    {
        // Takes the same path as a failed render, so the playback mode and the running flag set
        // above are put back. Returning here also keeps the busy text from covering the failure.
        bounceFinished (kind, target, false, restoreMidiMode);
        return;
    }

    reportBounce (texts.busyStatus + target.getFileName() + "...", busyColour);
}

void FilesArea::bounceFinished (WavBounce::Kind kind, const juce::File& target, bool ok, bool restoreMidiMode)
{
    const auto& texts = WavBounce::textsFor (kind);

    if (kind == WavBounce::Kind::liveMix)
    {
        if (restoreMidiMode)
            audioEngine.getPlayback().setMidiSequenceMode (false);

        liveMixExportRunning = false;
        // Comes after the mode is restored, so the mix area updates against the playback mode that
        // stays.
        areas.mix->updateMasterReferenceState (false);
    }

    if (ok)
    {
        reportBounce (texts.success + target.getFileName(), Palette::success);

        // The rescan lets the files panel pick up the new file; with no workspace or no panel it
        // is skipped.
        if (auto* files = panels.workspace != nullptr ? panels.workspace->getFilesPanel() : nullptr)
            files->rescan (true);
    }
    else
    {
        // The notice first: it takes the status line too, which then says what it always said.
        frame.keepNotice (util::failedWriteText ("export", target));
        reportBounce (texts.failure + target.getFileName(), Palette::error);
    }
}
