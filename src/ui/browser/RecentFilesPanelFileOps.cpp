/*
 * Turns a choice made on a listed file into a file operation: copy the juce::File out of
 * visibleEntries, ask the user, then act in a callback. Callbacks that need the panel hold a
 * SafePointer and look it up again when the answer arrives. Deleting and renaming refuse files
 * outside the studio folder and rescan after a change, so the list follows the disk. Exporting
 * copies a file without using the panel again, while rendering first loads the song into the
 * engine and writes the WAV in a later message.
 */
#include "ui/browser/RecentFilesPanel.h"

#include "ui/browser/StudioFileAlerts.h"
#include "ui/window/BoxShowing.h"
#include "util/DesktopTrash.h"
#include "util/FileManagerLauncher.h"
#include "util/ThreadChecks.h"

// Deleting to the desktop Trash, renaming in place, exporting a copy and rendering a song to WAV.
// Every question is asked first; a choice made after the panel is gone changes nothing.

namespace
{
constexpr double renderSampleRate = 44100.0; // written at the engine's 24 bits

void warn (const juce::String& title, const juce::String& message)
{
    StudioFileAlerts::tell (juce::MessageBoxIconType::WarningIcon, title, message);
}

void inform (const juce::String& title, const juce::String& message)
{
    StudioFileAlerts::tell (juce::MessageBoxIconType::InfoIcon, title, message);
}

/** Asks before a file the user never picked is replaced; runs the action only on "Replace". */
void askBeforeReplacing (const juce::File& target, std::function<void()> replace)
{
    // No parent component is passed, so the question can also be asked from a callback that has no
    // panel.
    StudioFileAlerts::ask (juce::MessageBoxIconType::WarningIcon, "Replace File",
                           target.getFileName() + " already exists. Replace it?", "Replace", "Cancel", nullptr,
                           [replace = std::move (replace)] (int result)
                           {
                               if (result == 1)
                                   replace();
                           });
}

// Falls back to the home folder so that the export chooser does not start in a Documents folder
// that is missing.
juce::File documentsFolderOrHome()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void copyNow (const juce::File& source, const juce::File& target)
{
    // The source is tested again because it can vanish while the chooser or the replace question
    // is open. A missing source and a failed copy share one message.
    if (source.existsAsFile() && source.copyFileTo (target))
        inform ("Export Complete", "File exported successfully to:\n\n" + target.getFullPathName());
    else
        warn ("Export Failed", "Could not export the file. Please check the destination path.");
}
} // namespace

//==============================================================================
juce::String RecentFilesPanel::outsideStudioFolderText (const juce::File& studioFolder, const juce::File& file)
{
    // A link in the studio folder may point anywhere: what counts is where the file really is.
    if (studioFolder != juce::File() && StudioFolderWalk::isInside (studioFolder, file))
        return {};

    // Also reached when no studio folder is set, so an unset folder refuses the file. Callers read
    // an empty string as permission and any other text as the reason to show.
    return file.getFileName() + " is not inside the studio folder (" + studioFolder.getFullPathName()
           + "), so it is left where it is.";
}

void RecentFilesPanel::deleteSelectedFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! selectionIsValid())
        return;

    // Copied by value: the list and the index may change while the question is open, and the file
    // named in the question must be the one that is moved.
    const auto file = visibleEntries.getReference (selectedIndex).file;

    // Tested before asking, so nobody confirms a delete that is then refused.
    if (const auto outside = outsideStudioFolderText (studioFolder, file); outside.isNotEmpty())
    {
        warn ("Delete Refused", outside);
        return;
    }

    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    StudioFileAlerts::ask (juce::MessageBoxIconType::WarningIcon, "Delete File",
                           "Are you sure you want to delete:\n\n" + file.getFileName() + "\n\nThis will move the file to Trash.",
                           "Delete", "Cancel", this,
                                  [safeThis, file] (int result)
                                  {
                                      // Null when the panel was closed while the question stood;
                                      // even a confirmed delete then does nothing.
                                      auto* panel = safeThis.getComponent();

                                      if (panel == nullptr || result != 1)
                                          return;

                                      // Tested again with the panel's present studio folder, which
                                      // may have changed since the question was put. Both failure
                                      // branches only tell the reason and leave the list as it is.
                                      if (const auto outside = outsideStudioFolderText (panel->studioFolder, file);
                                          outside.isNotEmpty())
                                          warn ("Delete Refused", outside);
                                      else if (const auto moved = util::moveToDesktopTrash (file); moved.wasOk())
                                          panel->rescan (true);
                                      else
                                          warn ("Delete Failed", "Could not delete the file.\n\n" + moved.getErrorMessage());
                                  });
}

void RecentFilesPanel::deleteAllVisibleFiles()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int count = visibleEntries.size();

    if (count == 0)
        return;

    // The files are fixed before the question is shown. A rescan or another filter in the meantime
    // cannot add to them: if 12 files are listed, the question says 12 and exactly those 12 are
    // tried.
    juce::Array<juce::File> snapshot;

    for (const auto& entry : visibleEntries)
        snapshot.add (entry.file);

    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    StudioFileAlerts::ask (juce::MessageBoxIconType::WarningIcon, "Delete All Files",
                           "Are you sure you want to delete ALL " + juce::String (count)
                               + " visible files?\n\nFiles will be moved to the Trash.",
                           "Delete All", "Cancel", this,
                                  [safeThis, snapshot] (int result)
                                  {
                                      if (auto* panel = safeThis.getComponent(); panel != nullptr && result == 1)
                                          panel->moveFilesToTrash (snapshot);
                                  });
}

// Tries each file in turn, and one failure does not stop the rest. With 10 files of which 2 lie
// outside the studio folder and the others move, moved ends at 8, failed at 2, and a single
// warning reports both.
void RecentFilesPanel::moveFilesToTrash (const juce::Array<juce::File>& files)
{
    int moved = 0, failed = 0;
    juce::StringArray reasons;

    for (const auto& file : files)
    {
        // Checked here for each file, because deleteAllVisibleFiles asks its question without
        // testing where the files are.
        const auto outside = outsideStudioFolderText (studioFolder, file);
        const auto result = outside.isEmpty() ? util::moveToDesktopTrash (file) : juce::Result::fail (outside);
        ++(result.wasOk() ? moved : failed);

        // The first few reasons, each once: a Trash that cannot be made fails every file alike.
        if (result.failed() && reasons.size() < 3)
            reasons.addIfNotAlreadyThere (result.getErrorMessage());
    }

    if (failed > 0)
        warn ("Partial Deletion", "Deleted " + juce::String (moved) + " files.\n" + juce::String (failed)
                                      + " files could not be deleted:\n\n" + reasons.joinIntoString ("\n"));

    // Needed after a partial failure too, since some of the files may already have left the
    // folder.
    rescan (true);
}

//==============================================================================
juce::String RecentFilesPanel::renameStudioFile (const juce::File& file, const juce::String& typedName, juce::File* renamed,
                                                const juce::File& studioFolder)
{
    // The result is empty on success and otherwise the text to show. Trimming comes before the
    // tests, so a name of spaces alone counts as empty.
    const auto name = typedName.trim();

    if (studioFolder != juce::File())
        if (const auto outside = outsideStudioFolderText (studioFolder, file); outside.isNotEmpty())
            return outside;

    // A name is a name in this folder, never a path to somewhere else.
    bool pathLike = name.containsAnyOf ("/\\");

    // Characters below 32, such as tab and newline, are refused along with the path separators.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        pathLike = pathLike || *p < 32;

    if (name.isEmpty() || pathLike)
        return "Could not rename the file.";

    // The typed text stands for the part before the extension, which the file keeps: typing take2
    // for take.wav gives take2.wav. A file without an extension gets .mid.
    auto extension = file.getFileExtension();

    if (extension.isEmpty())
        extension = ".mid";

    const auto target = file.getParentDirectory().getChildFile (name + extension);

    // Must come before the move, because moveFileTo replaces an existing target. Entering the
    // unchanged name ends here as well, since the file is then its own target.
    if (target.exists())
        return "A file with that name already exists.";

    if (! file.moveFileTo (target))
        return "Could not rename the file.";

    // Written after the move has succeeded, so on an error the caller's value is untouched.
    if (renamed != nullptr)
        *renamed = target;

    return {};
}

void RecentFilesPanel::renameSelectedFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! selectionIsValid())
        return;

    const auto file = visibleEntries.getReference (selectedIndex).file;

    // Refuses before the dialog opens; renameStudioFile repeats the test with the folder that is
    // current when the answer comes.
    if (const auto outside = outsideStudioFolderText (studioFolder, file); outside.isNotEmpty())
    {
        warn ("Rename Refused", outside);
        return;
    }

    auto* dialog =
        UI::makeBox ("Rename File", "Enter new name:", juce::MessageBoxIconType::QuestionIcon, this);
    dialog->getProperties().set ("message", "Enter new name:");
    // Prefilled with the base name alone, because renameStudioFile puts the extension back.
    dialog->addTextEditor ("newName", studioBaseName (file), "New name:");
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    UI::showBox (*dialog,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, dialog, file] (int result)
                                 {
                                     auto* panel = safeThis.getComponent();

                                     if (result != 1 || panel == nullptr)
                                         return;

                                     const auto typed = dialog->getTextEditorContents ("newName");

                                     // A blank name is treated like Cancel. Without this test
                                     // renameStudioFile would return an error and a warning would
                                     // appear.
                                     if (typed.trim().isEmpty())
                                         return;

                                     if (const auto error = renameStudioFile (file, typed, nullptr, panel->studioFolder);
                                         error.isNotEmpty())
                                         warn ("Rename Failed", error);
                                     else
                                         panel->rescan (true);
                                 }),
                             true);
}

//==============================================================================
void RecentFilesPanel::exportSelectedCopy()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! selectionIsValid())
        return;

    const auto source = visibleEntries.getReference (selectedIndex).file;
    const auto extension = source.getFileExtension();
    const bool midi = isStudioMidiFile (source);
    // A MIDI file offers both spellings whichever one it has. Another file offers its own, so
    // take.wav gives *.wav, and a file without an extension gives *.*.
    const juce::String patterns = midi ? "*.mid;*.midi" : (extension.isNotEmpty() ? "*" + extension : "*.*");

    auto chooser = std::make_shared<juce::FileChooser> (midi ? "Export MIDI File" : "Export File",
                                                        documentsFolderOrHome().getChildFile (source.getFileName()),
                                                        patterns, true);
    // The lambda holds the shared pointer so the chooser lives until the answer arrives; otherwise
    // it would be destroyed when this method returns. It holds no panel, so the copy goes ahead
    // even if the panel has closed.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                          [chooser, source] (const juce::FileChooser& fc) { exportCopyChosen (source, fc.getResult()); });
}

void RecentFilesPanel::exportCopyChosen (const juce::File& source, const juce::File& chosen)
{
    // An empty file means the chooser was cancelled.
    if (chosen == juce::File())
        return;

    auto target = chosen;

    // A missing extension is filled in, a different one is respected: exporting take.mid as "copy"
    // writes copy.mid, while "copy.bak" stays copy.bak.
    if (chosen.getFileExtension().isEmpty() && source.getFileExtension().isNotEmpty())
        target = chosen.withFileExtension (source.getFileExtension());

    // The user picked "chosen"; a different file the extension points at is asked about first.
    if (target != chosen && target.exists())
        askBeforeReplacing (target, [source, target] { copyNow (source, target); });
    else
        copyNow (source, target);
}

void RecentFilesPanel::exportSelectedMidiToWav()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! selectionIsValid())
        return;

    const auto midiFile = visibleEntries.getReference (selectedIndex).file;
    auto chooser = std::make_shared<juce::FileChooser> ("Export to WAV", midiFile.getSiblingFile (studioBaseName (midiFile) + ".wav"),
                                                        "*.wav", true);
    // Unlike the plain export, the answer needs the panel, because the render runs on the panel's
    // engine.
    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safeThis, chooser, midiFile] (const juce::FileChooser& fc)
                          {
                              if (auto* panel = safeThis.getComponent())
                                  panel->renderChosenFile (midiFile, fc.getResult());
                          });
}

void RecentFilesPanel::renderChosenFile (const juce::File& midiFile, const juce::File& chosen)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (chosen == juce::File())
        return;

    // Another extension is replaced, not extended: both mix and mix.v2 become mix.wav. MIX.WAV is
    // kept, since hasFileExtension ignores case.
    const auto output = chosen.hasFileExtension (".wav") ? chosen : chosen.withFileExtension (".wav");

    // If the output is the very path that was chosen, the chooser's own overwrite warning has
    // covered it. The second question is for an existing file that was reached by changing the
    // extension.
    if (output == chosen || ! output.exists())
    {
        startRender (midiFile, output);
        return;
    }

    // Asked before the song is loaded, so a cancel leaves the engine as it was.
    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    askBeforeReplacing (output,
                        [safeThis, midiFile, output]
                        {
                            if (auto* panel = safeThis.getComponent())
                                panel->startRender (midiFile, output);
                        });
}

void RecentFilesPanel::startRender (const juce::File& midiFile, const juce::File& output)
{
    // The load has to come first: renderProjectToWav receives an output path but no MIDI file, so
    // the song must already be in the engine. A failed load returns before any box announces a
    // render.
    if (! engine.getPlayback().loadMidiFile (midiFile))
    {
        warn ("Export Failed", "Could not load the MIDI file for rendering.");
        return;
    }

    inform ("Exporting...", "Rendering MIDI to WAV. This may take a moment...");

    // One message later, so the box above is up before the render holds the message thread.
    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, output]
        {
            // The engine is reached through the panel, so the render is dropped if the panel
            // closed in between.
            auto* panel = safeThis.getComponent();

            if (panel == nullptr)
                return;

            if (panel->engine.getOfflineRender().renderProjectToWav (output, renderSampleRate))
            {
                inform ("Export Complete", "Successfully exported to:\n\n" + output.getFullPathName());
                util::revealInFileManager (output);
            }
            else
            {
                warn ("Export Failed", "Could not render the MIDI file to WAV.");
            }
        });
}
