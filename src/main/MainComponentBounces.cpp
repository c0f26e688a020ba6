/*
 * Exports WAV files in three stages: startWavBounce checks that a bounce is possible and asks for
 * a target, bounceTargetChosen copies or starts the render, and bounceFinished restores the engine
 * and reports. The kind travels through all three and selects the texts, the content test and the
 * special steps. A live mix switches the engine to MIDI sequence mode for the render, so each way
 * out after that switch has to pass through bounceFinished.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/ExportCommands.h"
#include "ui/Palette.h"
#include "ui/browser/RecentFilesPanel.h"

// The three WAV bounces: the master (a copy of the backend's mastered file when nothing changed
// it), the live mix and whatever plays. One at a time; the render runs on the bounce thread.

namespace
{
constexpr juce::uint32 busyColour = 0xff007acc;

// Any kind other than master or live mix counts as the plain mix.
ExportCommands::Kind dialogKind (WavBounce::Kind kind)
{
    return kind == WavBounce::Kind::master    ? ExportCommands::Kind::masterWav
           : kind == WavBounce::Kind::liveMix ? ExportCommands::Kind::liveMixWav
                                              : ExportCommands::Kind::mixWav;
}

// An empty or relative path gives an empty File, since juce::File expects an absolute path in its
// constructor.
juce::File projectFileOrNone (const AppState& appState)
{
    const auto& path = appState.currentFile;
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

void MainComponent::exportMixWav() { startWavBounce (WavBounce::Kind::mix); }
void MainComponent::exportMasterWav() { startWavBounce (WavBounce::Kind::master); }
void MainComponent::exportLiveMixWav() { startWavBounce (WavBounce::Kind::liveMix); }

// Shows the text in both places, the window's status line and the transport bar; the colour
// reaches only the latter.
void MainComponent::reportBounce (const juce::String& text, juce::uint32 colour)
{
    setStatusText (text);

    if (transportBar != nullptr)
        transportBar->setStatusMessage (text, juce::Colour (colour));
}

// The checks run before the file dialog opens, so the user is not asked for a name when the export
// cannot start. A running count-in blocks it just as a recording does.
void MainComponent::startWavBounce (WavBounce::Kind kind)
{
    using WavBounce::Kind;
    const auto& texts = WavBounce::textsFor (kind);

    if (exports->isBouncing())
    {
        reportBounce (texts.busy, Palette::warning);
        return;
    }

    if (audioEngine.isRecordingAudio() || audioEngine.getAudioTrackEngine().countInActive.load())
    {
        reportBounce (texts.recording, Palette::warning);
        return;
    }

    const bool clips = audioEngine.getAudioTrackEngine().hasClips();
    const bool hasLength = audioEngine.getTotalLength() > 0.0001;
    // What counts as content depends on the kind. A loaded audio file alone is enough for the
    // master but not for the live mix, which needs a MIDI sequence or clips. Both mixes also need
    // a length above 0.0001, so an empty timeline is refused; the master has no length test.
    const bool content = kind == Kind::master    ? audioEngine.isAudioFileLoaded() || audioEngine.isMidiSequenceLoaded() || clips
                         : kind == Kind::liveMix ? (audioEngine.isMidiSequenceLoaded() || clips) && hasLength
                                                 : audioEngine.hasPlayableContent() && hasLength;

    if (! content)
    {
        reportBounce (texts.nothing, texts.nothingIsError ? Palette::error : Palette::warning);
        return;
    }

    auto folder = appState.getOutputFolder();

    // The master goes to an "exports" folder under the generation output, created here so the
    // dialog can open in it. The mixes start in the output folder from appState.
    if (kind == Kind::master)
    {
        folder = generation->getOutputFolder().getChildFile ("exports");
        folder.createDirectory();
    }

    const auto name = WavBounce::baseName (kind, projectFileOrNone (appState), audioEngine.getLoadedAudioFilePath(),
                                           juce::Time::getCurrentTime());
    // The dialog answers later, when the window may be gone, so the callback checks this pointer
    // first.
    juce::Component::SafePointer<MainComponent> safeThis (this);
    exports->chooseTarget (dialogKind (kind), folder.getChildFile (name + texts.suffix),
                           [safeThis, kind] (const juce::File& file)
                           {
                               if (safeThis != nullptr)
                                   safeThis->bounceTargetChosen (kind, file);
                           });
}

void MainComponent::bounceTargetChosen (WavBounce::Kind kind, const juce::File& chosen)
{
    using WavBounce::Kind;

    // An empty File means that no target was chosen; the export ends without a message.
    if (chosen == juce::File())
        return;

    const auto& texts = WavBounce::textsFor (kind);
    const auto target = WavBounce::withWavExtension (chosen);

    if (kind == Kind::master)
    {
        target.getParentDirectory().createDirectory();
        const auto masterPath = audioEngine.getLoadedAudioFilePath();
        auto& session = generation->getSessionSync();

        // If the loaded master needs no new render, the file is copied and the bounce thread is
        // not used at all.
        if (! session.masterExportNeedsBounce (masterPath))
        {
            const juce::File master (masterPath);
            // Choosing the master file itself as the target counts as done, which avoids copying a
            // file onto itself.
            const bool copied = target == master || master.copyFileTo (target);

            if (copied)
            {
                reportBounce ("Exported Master WAV: " + target.getFileName(), Palette::success);

                if (auto* files = workspace != nullptr ? workspace->getFilesPanel() : nullptr)
                    files->rescan (true);
            }
            else
            {
                reportBounce ("Failed to export Master WAV: " + target.getFileName(), Palette::error);
            }

            return;
        }

        // Reached only when the master has to be rendered: the project's chains go to the engine
        // first, so that the render uses them.
        session.pushFxChainsToEngine();
    }

    // A second accepted dialog while a bounce runs is dropped; the start already refused it.
    if (exports->isBouncing())
        return;

    // Falls back to 44100 while the engine reports no sample rate.
    const double rate = audioEngine.getSampleRate() > 0.0 ? audioEngine.getSampleRate() : 44100.0;
    bool restoreMidiMode = false;

    if (kind == Kind::liveMix)
    {
        // Remembers whether the mode has to be switched back. If MIDI sequence mode was already
        // on, it stays on after the export.
        restoreMidiMode = ! audioEngine.isMidiSequenceMode();
        liveMixExportRunning = true;

        if (restoreMidiMode)
            audioEngine.setMidiSequenceMode (true);
    }

    juce::Component::SafePointer<MainComponent> safeThis (this);
    const bool started = exports->startBounce (target, rate,
                                               [safeThis, kind, restoreMidiMode] (const juce::File& file, bool ok)
                                               {
                                                   if (safeThis != nullptr)
                                                       safeThis->bounceFinished (kind, file, ok, restoreMidiMode);
                                               });

    // A start that fails gets no callback from the bounce thread, so the clean-up is called
    // directly. Without it the engine would stay in MIDI sequence mode with liveMixExportRunning
    // set.
    if (! started)
    {
        bounceFinished (kind, target, false, restoreMidiMode);
        return;
    }

    reportBounce (texts.busyStatus + target.getFileName() + "...", busyColour);
}

// The common end of a rendered bounce, successful or not. The live mix state is put back before
// the outcome is looked at, so a failed render restores it too.
void MainComponent::bounceFinished (WavBounce::Kind kind, const juce::File& target, bool ok, bool restoreMidiMode)
{
    const auto& texts = WavBounce::textsFor (kind);

    if (kind == WavBounce::Kind::liveMix)
    {
        if (restoreMidiMode)
            audioEngine.setMidiSequenceMode (false);

        liveMixExportRunning = false;
        // Comes after the mode and the flag are back, so the update sees the state from after the
        // export.
        updateMasterReferenceState (false);
    }

    if (ok)
    {
        reportBounce (texts.success + target.getFileName(), Palette::success);

        if (auto* files = workspace != nullptr ? workspace->getFilesPanel() : nullptr)
            files->rescan (true);
    }
    else
    {
        reportBounce (texts.failure + target.getFileName(), Palette::error);
    }
}
