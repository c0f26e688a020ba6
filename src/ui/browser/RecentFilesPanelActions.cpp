#include "ui/browser/RecentFilesPanel.h"

#include "ui/browser/RecentFilesFileListBox.h"
#include "util/FileManagerLauncher.h"
#include "util/ThreadChecks.h"

// What the user does with a listed file: open it, add it as a track, audition, analyse or chop
// it, show it in the file manager, and import audio from outside.

namespace
{
// Tempos a file name may bring along; a name such as "idea_5000bpm" keeps the session's tempo.
constexpr int minOpenedBpm = 40, maxOpenedBpm = 240;

/** A file that is there to act on; an empty path, a folder or a vanished file is not. */
bool isThere (const juce::File& file) { return file.getFullPathName().isNotEmpty() && file.existsAsFile(); }
} // namespace

void RecentFilesPanel::activateRow (int row)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! juce::isPositiveAndBelow (row, visibleEntries.size()))
        return;

    selectRowAt (row);
    const auto entry = visibleEntries.getReference (row);

    if (! isThere (entry.file))
    {
        rescan (true);
        return;
    }

    if (entry.isProject || entry.isMidi)
        openSelectedFile();
    else if (entry.isAudio && entry.kind == exportsAndMasters)
        showMasterRowMenu (row);
    else if (entry.isAudio)
        listeners.call ([&entry] (Listener& l) { l.audioImportRequested (entry.file, false, false); });
}

void RecentFilesPanel::selectRowAt (int row)
{
    selectedIndex = row;

    if (! fileList->isRowSelected (row))
        fileList->selectRow (row);

    selectedIndex = row;
    updateButtonStates();
    fileList->repaint();
}

juce::PopupMenu RecentFilesPanel::buildFileMenu (int row) const
{
    juce::PopupMenu menu;

    if (! juce::isPositiveAndBelow (row, visibleEntries.size()))
        return menu;

    const auto& entry = visibleEntries.getReference (row);

    if (entry.isAudio)
    {
        menu.addItem (10, "Add as Audio Track at Bar 1 (Keep Project)");
        menu.addItem (11, "Add as Audio Track at Playhead (Keep Project)");
        menu.addItem (12, "Audition as Master Reference WAV");
        menu.addSeparator();
        menu.addItem (14, "Chop into 16 MPC Pads (Equal 16)", chopAvailable);
        menu.addItem (15, "Chop into 16 MPC Pads (Transient)", chopAvailable);
        menu.addItem (16, "Open in MPC Sample Chop Editor...", chopAvailable);
        menu.addSeparator();
        menu.addItem (13, "Analyze Reference Audio");
        menu.addSeparator();
        menu.addItem (2, "Reveal in File Manager");
        menu.addItem (3, "Export Copy to...");
        menu.addItem (4, "Rename...");
        menu.addSeparator();
        menu.addItem (5, "Delete");
        return menu;
    }

    menu.addItem (1, entry.isProject ? "Open Project" : "Load Song");
    menu.addItem (8, "Export to WAV...", entry.isMidi);
    menu.addSeparator();
    menu.addItem (2, "Reveal in File Manager");
    menu.addItem (3, entry.isProject ? "Export Project to..." : "Export MIDI to...");
    menu.addItem (4, "Rename...");
    menu.addSeparator();
    menu.addItem (5, "Delete");
    menu.addSeparator();
    menu.addItem (6, "Delete ALL Files...");
    return menu;
}

void RecentFilesPanel::showFileMenu (int row)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! juce::isPositiveAndBelow (row, visibleEntries.size()))
        return;

    selectRowAt (row);
    const auto& entry = visibleEntries.getReference (row);
    const bool audioLayout = entry.isAudio;
    const auto path = entry.file.getFullPathName();

    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    buildFileMenu (row).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                       [safeThis, audioLayout, path] (int choice)
                                       {
                                           if (auto* panel = safeThis.getComponent())
                                               panel->performFileMenuChoice (choice, audioLayout, path);
                                       });
}

void RecentFilesPanel::performFileMenuChoice (int choice, bool audioLayout, const juce::String& heldPath)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    switch (choice)
    {
        case 2: revealSelectedFile(); return;
        case 3: exportSelectedCopy(); return;
        case 4: renameSelectedFile(); return;
        case 5: deleteSelectedFile(); return;
        default: break;
    }

    if (audioLayout)
    {
        switch (choice)
        {
            case 10: addSelectedAsAudioTrack (false); break;
            case 11: addSelectedAsAudioTrack (true); break;
            case 12: auditionSelectedAsMasterReference(); break;
            case 14: chopSelectedToPads (0, false); break;
            case 15: chopSelectedToPads (1, false); break;
            case 16: chopSelectedToPads (0, true); break;
            case 13:
                if (const juce::File file (heldPath); heldPath.isNotEmpty() && file.existsAsFile())
                    listeners.call ([&file] (Listener& l) { l.referenceAnalyzeRequested (file); });
                break;
            default: break;
        }

        return;
    }

    switch (choice)
    {
        case 1: openSelectedFile(); break;
        case 8: exportSelectedMidiToWav(); break;
        case 6: deleteAllVisibleFiles(); break;
        default: break;
    }
}

void RecentFilesPanel::showMasterRowMenu (int row)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! juce::isPositiveAndBelow (row, visibleEntries.size()))
        return;

    const auto path = visibleEntries.getReference (row).file.getFullPathName();
    juce::PopupMenu menu;
    menu.addItem (1, "Add as Audio Track (Keep Project)");
    menu.addItem (2, "Audition as Master Reference WAV");

    // The row as it is seen, scrolled or not, on screen.
    auto options = juce::PopupMenu::Options().withMousePosition();

    if (fileList != nullptr && fileList->isShowing())
        options = juce::PopupMenu::Options().withTargetScreenArea (
            fileList->localAreaToGlobal (fileList->getRowPosition (row, true)));

    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    menu.showMenuAsync (options,
                        [safeThis, path] (int choice)
                        {
                            if (auto* panel = safeThis.getComponent())
                                panel->performMasterMenuChoice (choice, path);
                        });
}

void RecentFilesPanel::performMasterMenuChoice (int choice, const juce::String& path)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const juce::File file (path);

    if (path.isEmpty() || file.isDirectory())
        return;

    if (choice == 1)
    {
        listeners.call ([&file] (Listener& l) { l.audioImportRequested (file, false, false); });
    }
    else if (choice == 2)
    {
        if (listeners.isEmpty())
            engine.getPlayback().loadAudioFile (file);

        listeners.call ([&file] (Listener& l) { l.masterReferenceAuditionRequested (file); });
    }
}

void RecentFilesPanel::openSelectedFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (openBusy || ! selectionIsValid())
        return;

    const juce::ScopedValueSetter<bool> busy (openBusy, true);
    const auto entry = visibleEntries.getReference (selectedIndex);
    const auto& file = entry.file;

    if (! isThere (file))
    {
        rescan (true);
        return;
    }

    const bool project = isStudioProjectFile (file);
    const bool midi = isStudioMidiFile (file);

    // With a listener the window opens the song once it has decided (it may ask to save first, and
    // Cancel must leave the engine as it was); on its own the panel plays it.
    if (midi && listeners.isEmpty())
        engine.getPlayback().loadMidiFile (file);
    else if (isStudioAudioFile (file) && listeners.isEmpty())
        engine.getPlayback().loadAudioFile (file);

    listeners.call ([&file] (Listener& l) { l.fileOpenRequested (file); });

    // An opened song brings its own tempo, and one the window has not opened yet must not change it.
    if (project || entry.bpm <= 0 || (midi && ! listeners.isEmpty()))
        return;

    // A song that loads brings its own tempo; a name's number counts only within the usual range.
    const bool tempoFromFile = midi && engine.getMidiPlayer().getBpm() > 0.0;

    if (! tempoFromFile && entry.bpm >= minOpenedBpm && entry.bpm <= maxOpenedBpm)
        appState.setBpm (entry.bpm);
}

bool RecentFilesPanel::takeSelectedAudioFile (juce::File& file)
{
    if (! selectionIsValid())
        return false;

    const auto entry = visibleEntries.getReference (selectedIndex);

    if (! entry.isAudio)
        return false;

    if (! isThere (entry.file))
    {
        rescan (true);
        return false;
    }

    file = entry.file;
    return true;
}

void RecentFilesPanel::addSelectedAsAudioTrack (bool atPlayhead)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::File file;

    if (takeSelectedAudioFile (file))
        listeners.call ([&] (Listener& l) { l.audioImportRequested (file, atPlayhead, false); });
}

void RecentFilesPanel::chopSelectedToPads (int chopMode, bool openChopEditor)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::File file;

    if (chopAvailable && takeSelectedAudioFile (file))
        listeners.call ([&] (Listener& l) { l.chopToPadsRequested (file, chopMode, openChopEditor); });
}

void RecentFilesPanel::auditionSelectedAsMasterReference()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::File file;

    if (! takeSelectedAudioFile (file))
        return;

    if (listeners.isEmpty())
        engine.getPlayback().loadAudioFile (file);

    listeners.call ([&file] (Listener& l) { l.masterReferenceAuditionRequested (file); });
}

void RecentFilesPanel::revealSelectedFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (selectionIsValid())
        util::revealInFileManager (visibleEntries.getReference (selectedIndex).file);
    else if (studioFolder.isDirectory())
        util::openFolderInFileManager (studioFolder);
}

void RecentFilesPanel::importAudioFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto start = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    if (studioFolder.isDirectory())
        start = studioFolder;
    else if (! start.isDirectory())
        start = juce::File();

    auto chooser = std::make_shared<juce::FileChooser> ("Import Audio / Vocal into Studio Workspace", start,
                                                        "*.wav;*.wave;*.flac;*.mp3;*.aiff;*.aif;*.ogg", true);
    juce::Component::SafePointer<RecentFilesPanel> safeThis (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis, chooser] (const juce::FileChooser& fc)
                          {
                              if (auto* panel = safeThis.getComponent())
                                  panel->importChosenFile (fc.getResult());
                          });
}

void RecentFilesPanel::importChosenFile (const juce::File& chosen)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (chosen == juce::File() || chosen.isDirectory())
        return;

    listeners.call ([&chosen] (Listener& l) { l.audioImportRequested (chosen, false, true); });
}
