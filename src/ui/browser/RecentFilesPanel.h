#pragma once

#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "ui/browser/StudioFileEntry.h"
#include "ui/browser/StudioFileKinds.h"
#include "ui/browser/StudioFolderWalk.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** The "Studio Files" view: the projects, songs, renders, stems and imports of the studio folder,
    newest first, filtered by kind and search text, with the actions on the selected file.

    Message thread only, except the scan, which runs on the panel's one-thread pool and shares
    nothing with it but the scan cache. */
class RecentFilesPanel : public juce::Component,
                         private juce::Timer,
                         private juce::FileBrowserListener
{
public:
    using FileEntry = StudioFileEntry;
    using MidiMetadata = StudioMidiMetadata;
    using CachedEntry = StudioCachedEntry;
    using ScanItem = StudioScanItem;
    using ScanResult = StudioScanResult;
    using ScanCache = StudioScanCache;

    class FileListBox;
    class FolderButton;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void fileOpenRequested (const juce::File& file) = 0;
        virtual void referenceAnalyzeRequested (const juce::File& /*file*/) {}
        virtual void audioImportRequested (const juce::File& /*file*/, bool /*atPlayhead*/, bool /*copyIntoImports*/) {}
        virtual void masterReferenceAuditionRequested (const juce::File& /*file*/) {}
        virtual void chopToPadsRequested (const juce::File& /*file*/, int /*chopMode*/, bool /*openChopEditor*/) {}
    };

    RecentFilesPanel (AppState& appState, hxv::AudioEngine& engine);
    ~RecentFilesPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Takes the folder when it is an existing directory and lists it at once; ignores anything else. */
    void setStudioFolder (const juce::File& folder);
    const juce::File& getStudioFolder() const noexcept { return studioFolder; }
    /** Starts a background scan; an unforced one is skipped while another runs. */
    void rescan (bool force);
    void setFilter (int kind);
    int getFilter() const noexcept { return activeFilter; }
    const juce::String& getSearchText() const noexcept { return searchText; }
    /** A copy of the visible entry, or a default entry for an index outside the list. */
    FileEntry getVisibleEntry (int index) const;
    int getNumVisibleEntries() const noexcept { return visibleEntries.size(); }
    const juce::Array<FileEntry>& getAllEntries() const noexcept { return allEntries; }
    int getKindCount (int kind) const noexcept { return kindCounts[(size_t) juce::jlimit (0, 5, kind)]; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    bool isScanRunning() const noexcept { return scanRunning.load(); }
    /** Chopping onto pads needs the pad deck's chop engine; without it the chop controls are disabled. */
    void setChopToPadsAvailable (bool available);

    //==============================================================================
    // Actions on rows and on the selected entry
    void activateRow (int row);
    void showFileMenu (int row);
    void showMasterRowMenu (int row);
    /** The right-click menu of a row, and what its choice does (the layout and the row's file as
        they were when it opened). */
    juce::PopupMenu buildFileMenu (int row) const;
    void performFileMenuChoice (int choice, bool audioLayout, const juce::String& heldPath);
    void performMasterMenuChoice (int choice, const juce::String& path);
    void openSelectedFile();
    void addSelectedAsAudioTrack (bool atPlayhead);
    void chopSelectedToPads (int chopMode, bool openChopEditor);
    void auditionSelectedAsMasterReference();
    void revealSelectedFile();
    void importAudioFile();
    /** The import dialog's answer; an empty file or a folder does nothing. */
    void importChosenFile (const juce::File& chosen);

    void deleteSelectedFile();
    void deleteAllVisibleFiles();
    void renameSelectedFile();
    /** Gives the file its new name in its folder; empty when done, else the failure's message. With a
        studio folder given, a file whose real path lies outside it is refused. */
    static juce::String renameStudioFile (const juce::File& file, const juce::String& typedName, juce::File* renamed = nullptr,
                                          const juce::File& studioFolder = {});
    /** Why the file may not be deleted or renamed from the panel, or empty when it may. */
    static juce::String outsideStudioFolderText (const juce::File& studioFolder, const juce::File& file);

    void exportSelectedCopy();
    void exportSelectedMidiToWav();
    /** The answers of the export dialogs; an empty file does nothing. */
    static void exportCopyChosen (const juce::File& source, const juce::File& chosen);
    void renderChosenFile (const juce::File& midiFile, const juce::File& chosen);

    //==============================================================================
    // The scan (scan thread)
    static ScanResult scanStudioFolder (const juce::File& folder, std::shared_ptr<ScanCache> cache, bool force,
                                        const std::function<bool()>& shouldStop = {},
                                        const StudioWalkLimits& limits = {});
    static void refreshMetadata (ScanCache& cache, const juce::File& folder);
    static void readHistoryRecord (ScanCache& cache, const juce::var& record);
    static FileEntry makeFileEntry (const juce::File& file, const juce::File& studioFolder, juce::int64 modifiedMs,
                                    juce::int64 sizeBytes, ScanCache& cache, juce::int64 nowMs);

    //==============================================================================
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextEditor& getSearchEditor() noexcept { return searchEditor; }
    juce::Label& getEmptyLabel() noexcept { return emptyLabel; }
    /** Says why the last scan stopped before it saw the whole folder; hidden when it did not. */
    juce::Label& getWalkNoteLabel() noexcept { return walkNoteLabel; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    juce::TextButton& getTrackButton() noexcept { return trackButton; }
    juce::TextButton& getPadsButton() noexcept { return padsButton; }
    juce::TextButton& getSyncButton() noexcept { return syncButton; }
    juce::TextButton& getOpenButton() noexcept { return openButton; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    FolderButton& getFilterButton (int kind) const noexcept { return *filterButtons[(size_t) juce::jlimit (0, 5, kind)]; }
    FileListBox& getFileList() const noexcept { return *fileList; }
    int getHeaderBottom() const noexcept { return headerBottom; }
    int getSidebarDividerX() const noexcept { return sidebarDividerX; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    friend class FileListBox;

    void timerCallback() override;
    void selectionChanged() override {}
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    void handleScanFinished (juce::int64 generation, ScanResult result);
    void applyScanResults (juce::Array<FileEntry> entries);
    void rebuildVisibleList();
    void updateFilterButtons();
    void updateButtonStates();
    void updateEmptyStateText();
    void layoutHeader (juce::Rectangle<int>& area);
    void layoutFilters (juce::Rectangle<int>& area);
    /** Makes the row the selected one, in the list too. */
    void selectRowAt (int row);
    bool selectionIsValid() const noexcept { return juce::isPositiveAndBelow (selectedIndex, visibleEntries.size()); }
    /** The selected entry when it is audio and its file is there; otherwise rescans or does nothing. */
    bool takeSelectedAudioFile (juce::File& file);
    void moveFilesToTrash (const juce::Array<juce::File>& files);
    void startRender (const juce::File& midiFile, const juce::File& output);

    AppState& appState;
    hxv::AudioEngine& engine;
    juce::ListenerList<Listener> listeners;

    juce::Label titleLabel;
    juce::TextEditor searchEditor;
    juce::TextButton importButton{ "+ Import" }, trackButton{ "+ Track" }, padsButton{ "16 Pads" },
        syncButton{ "Sync" }, openButton{ "Open" }, deleteButton{ "Del" };
    std::array<std::unique_ptr<FolderButton>, 6> filterButtons;
    std::unique_ptr<FileListBox> fileList;
    juce::Label emptyLabel, walkNoteLabel;
    juce::String walkNote;
    int headerBottom = 44;
    int sidebarDividerX = -1;

    juce::File studioFolder;
    juce::Array<FileEntry> allEntries, visibleEntries;
    std::array<int, 6> kindCounts{};
    int activeFilter = allFiles;
    juce::String searchText;
    double lastScanFinishedMs = 0.0; // monotonic, so a clock change never skips a scan
    int selectedIndex = -1;
    bool openBusy = false;
    bool chopAvailable = true;

    std::shared_ptr<ScanCache> scanCache = std::make_shared<ScanCache>();
    std::atomic<juce::int64> scanGeneration{ 0 };
    std::atomic<bool> scanRunning{ false };
    juce::ThreadPool scanPool{ 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecentFilesPanel)
};
