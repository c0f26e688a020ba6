/*
 * Saves the project either straight to its current file or through an asynchronous save dialog,
 * whose answer comes back to handleSaveChooserResult. Both routes run prepareProjectForSave before
 * writing, so that live engine, prompt and plugin state reaches the project tree first. Each then
 * reports the outcome in the status line, rescans the file list on success and calls onDone last.
 */
#include "main/files/FilesArea.h"

#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/ReplacementFile.h"

namespace
{
// The comparison ignores case, so a name ending in ".HXV" keeps its extension.
bool hasProjectExtension (const juce::File& file)
{
    return file.hasFileExtension (".hxv") || file.hasFileExtension (".mid")
           || file.hasFileExtension (".midi");
}

/** The current project file, or none when the path is empty, relative or a folder. */
juce::File currentProjectFile (const AppState& appState)
{
    const auto& path = appState.currentFile;

    // juce::File expects an absolute path, so anything else is turned away before one is built.
    if (path.isEmpty() || !juce::File::isAbsolutePath (path))
        return {};

    const juce::File file (path);
    // A file that does not exist yet is still returned; a direct save then creates its folder and
    // writes it.
    return file.isDirectory() ? juce::File() : file;
}
} // namespace

// Writes directly only for a plain save with a usable current file; a save-as, a MIDI export or a
// project without a file opens the dialog. onDone may be empty, and on the dialog route it runs
// after this method has returned.
void FilesArea::saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone)
{
    const auto current = currentProjectFile (appState);

    if (!saveAs && !midiOnly && current != juce::File())
    {
        prepareProjectForSave();
        current.getParentDirectory().createDirectory();
        const auto result = appState.saveToCurrentFile();
        const bool saved = result.wasOk();
        // The notice first: it takes the status line too, which then says what it always said.
        if (! saved)
            frame.keepNotice (util::failedWriteText ("save", current, result.getErrorMessage()));

        frame.setStatusText (saved ? "Saved project: " + current.getFileName()
                                   : juce::String ("Failed to save project"));

        if (saved && panels.workspace != nullptr)
            if (auto* files = panels.workspace->getFilesPanel())
                files->rescan (true);

        if (onDone)
            onDone (saved);

        return;
    }

    // midiOnly changes the suggested name, the filter, the title and the wording of a failure
    // notice; the write itself goes through appState.saveProject either way.
    const juce::String extension = midiOnly ? ".mid" : ".hxv";
    const juce::String pattern = midiOnly ? "*.mid" : "*.hxv;*.mid";
    const juce::String title =
        midiOnly ? "Export Recorded MIDI..." : "Save Orvane Project (.hxv) or MIDI (.mid)...";

    const auto proposed = proposedSaveFile (extension, juce::Time::getCurrentTime());
    // The dialog opens in the folder it offers, which a new user does not have yet.
    proposed.getParentDirectory().createDirectory();

    // Held in a member because launchAsync returns at once and the chooser must stay alive until
    // the dialog closes.
    saveChooser = std::make_unique<juce::FileChooser> (title, proposed, pattern, true);

    juce::WeakReference<FilesArea> weakThis (this);
    saveChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [weakThis, extension, onDone] (const juce::FileChooser& chooser)
        {
            if (weakThis != nullptr)
                weakThis->handleSaveChooserResult (chooser.getResult(), extension, onDone);
        });
}

// The folder is always the output folder, even if the current project lies elsewhere. With
// "song.hxv" open, an export proposes "song.mid"; an unsaved project at 14:05:09 gets a name
// ending in "_140509".
juce::File FilesArea::proposedSaveFile (const juce::String& extension, juce::Time now) const
{
    // A saved project proposes its own name again; a new one a time-stamped session name.
    const auto current = currentProjectFile (appState);
    const auto base = current != juce::File() ? current.getFileNameWithoutExtension()
                                              : "orvane_session_" + now.formatted ("%Y%m%d_%H%M%S");
    return appState.getOutputFolder().getChildFile (base + extension);
}

// Must run before each write: the mode, duration and plugin states it stores are otherwise those
// of the last time they were put in the tree.
void FilesArea::prepareProjectForSave()
{
    appState.getProjectState().getMixer().setPreferLiveMix (audioEngine.getPlayback().isMidiSequenceMode());
    storeDurationPresetInProject();
    areas.instruments->storePluginStatesInProject();
}

void FilesArea::handleSaveChooserResult (const juce::File& chosen,
                                         const juce::String& defaultExtension,
                                         std::function<void (bool saved)> onDone)
{
    // A cancelled dialog yields the empty File. It is reported as not saved, so a caller waiting
    // on onDone still gets its answer.
    if (chosen == juce::File())
    {
        if (onDone)
            onDone (false);

        return;
    }

    // Any other extension gives way to the default one.
    const auto target = hasProjectExtension (chosen) ? chosen : chosen.withFileExtension (defaultExtension);
    // By now "song.txt" or a bare "song" has become "song.hxv" in a project save, while "song.mid"
    // was kept.
    prepareProjectForSave();
    target.getParentDirectory().createDirectory();
    const auto result = appState.saveProject (target);
    const bool saved = result.wasOk();
    // The wording follows the default extension, not the chosen one: picking a .mid name in a
    // project save still counts as "save".
    if (! saved)
        frame.keepNotice (util::failedWriteText (defaultExtension == ".mid" ? "export" : "save", target,
                                                 result.getErrorMessage()));

    frame.setStatusText ((saved ? "Saved: " : "Failed to save: ") + target.getFileName());

    if (saved && panels.workspace != nullptr)
        if (auto* files = panels.workspace->getFilesPanel())
            files->rescan (true);

    // Comes last, so the status line and file list are already up to date when the caller carries
    // on.
    if (onDone)
        onDone (saved);
}
