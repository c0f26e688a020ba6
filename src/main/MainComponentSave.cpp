/*
 * Saves the project to its current file or to one picked in an asynchronous chooser. Both roads
 * first copy the state held by the engine, panel and plugins into the project, then write it, set
 * the status text and rescan the files panel on success. The outcome goes to the caller's onDone
 * callback, at once for a direct save and after the chooser closes otherwise.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "ui/browser/RecentFilesPanel.h"

namespace
{
// Decides whether a chosen name is kept as typed; the leading dots are accepted by JUCE, which
// also ignores upper and lower case here.
bool hasProjectExtension (const juce::File& file)
{
    return file.hasFileExtension (".hxv") || file.hasFileExtension (".mid")
           || file.hasFileExtension (".midi");
}

/** The current project file, or none when the path is empty, relative or a folder. */
juce::File currentProjectFile (const AppState& appState)
{
    // The path need not exist yet: a missing file is still returned, and only an existing folder
    // is turned down.
    const auto& path = appState.currentFile;

    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    return file.isDirectory() ? juce::File() : file;
}
} // namespace

void MainComponent::setStatusText (const juce::String& text)
{
    statusText = text;
    repaint();
}

// Saves directly only if neither flag is set and a current file is known; a project never saved
// before therefore gets the chooser even on a plain save.
void MainComponent::saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone)
{
    const auto current = currentProjectFile (appState);

    if (!saveAs && !midiOnly && current != juce::File())
    {
        prepareProjectForSave();
        const bool saved = appState.saveToCurrentFile();
        setStatusText (saved ? "Saved project: " + current.getFileName()
                             : juce::String ("Failed to save project"));

        if (saved && workspace != nullptr)
            if (auto* files = workspace->getFilesPanel())
                files->rescan (true);

        if (onDone)
            onDone (saved);

        return;
    }

    const juce::String extension = midiOnly ? ".mid" : ".hxv";
    const juce::String pattern = midiOnly ? "*.mid" : "*.hxv;*.mid";
    const juce::String title =
        midiOnly ? "Export Recorded MIDI..." : "Save Orvane Project (.hxv) or MIDI (.mid)...";

    const auto proposed = proposedSaveFile (extension, juce::Time::getCurrentTime());

    // Kept in a member because the chooser must outlive this function: launchAsync returns at
    // once, and destroying the chooser would close the dialog.
    saveChooser = std::make_unique<juce::FileChooser> (title, proposed, pattern, true);

    juce::Component::SafePointer<MainComponent> safeThis (this);
    saveChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [safeThis, extension, onDone] (const juce::FileChooser& chooser)
        {
            // If the window is gone by the time the dialog closes, nothing is saved and onDone is
            // not called.
            if (safeThis != nullptr)
                safeThis->handleSaveChooserResult (chooser.getResult(), extension, onDone);
        });
}

// A project at /music/song.hxv proposes "song" plus the extension, but in the output folder and
// not in /music. The time is passed in, so the name depends only on the arguments and the app
// state.
juce::File MainComponent::proposedSaveFile (const juce::String& extension, juce::Time now) const
{
    // A saved project proposes its own name again; a new one a time-stamped session name.
    const auto current = currentProjectFile (appState);
    const auto base = current != juce::File() ? current.getFileNameWithoutExtension()
                                              : "orvane_session_" + now.formatted ("%Y%m%d_%H%M%S");
    return appState.getOutputFolder().getChildFile (base + extension);
}

// Must run before each write to disk, since these values live outside the project until they are
// copied: the playback mode, the generation length and the plugin states.
void MainComponent::prepareProjectForSave()
{
    appState.getProjectState().setPreferLiveMix (audioEngine.isMidiSequenceMode());
    storeDurationPresetInProject();
    storePluginStatesInProject();
}

void MainComponent::handleSaveChooserResult (const juce::File& chosen,
                                             const juce::String& defaultExtension,
                                             std::function<void (bool saved)> onDone)
{
    // A cancelled dialog yields an empty File. It is reported as not saved, so a caller waiting to
    // go on learns that it must not.
    if (chosen == juce::File())
    {
        if (onDone)
            onDone (false);

        return;
    }

    // Any other extension gives way to the default one.
    const auto target = hasProjectExtension (chosen) ? chosen : chosen.withFileExtension (defaultExtension);
    prepareProjectForSave();
    const bool saved = appState.saveProject (target);
    setStatusText ((saved ? "Saved: " : "Failed to save: ") + target.getFileName());

    if (saved && workspace != nullptr)
        if (auto* files = workspace->getFilesPanel())
            files->rescan (true);

    if (onDone)
        onDone (saved);
}
