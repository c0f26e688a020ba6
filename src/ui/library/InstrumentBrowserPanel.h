#pragma once

#include "backend/SampleLibraryEntry.h"
#include "ui/library/CategoryTabBar.h"
#include "ui/library/InstrumentListComponent.h"
#include "ui/library/SamplePreviewPanel.h"
#include "ui/window/ShowingCheck.h"
#include "util/TaskThreads.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

/**
    The instrument library: what the backend's last library scan found, by category tab or by a
    search across all of them, with a preview of the entry clicked; a double click chooses it. The
    panel shows the scan (progress, time-out, result) that its listener runs. Message thread only.
*/
class InstrumentBrowserPanel : public juce::Component,
                               private CategoryTabBar::Listener,
                               private InstrumentListComponent::Listener,
                               private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A card was double-clicked. */
        virtual void instrumentChosen (const SampleLibraryEntry& entry) = 0;
        /** The listener now asks the backend for a scan and reports back. */
        virtual void instrumentScanRequested() {}
        /** An existing folder the user picked with "Add Folder...". */
        virtual void instrumentFolderAdded (const juce::File&) {}
    };

    explicit InstrumentBrowserPanel (juce::AudioDeviceManager* deviceManager);
    ~InstrumentBrowserPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Starts the scan display and asks the listeners for a scan; `force` restarts a running one. */
    void beginScan (bool force);
    /** A progress report of the running scan: 0..1, other values keep the last. */
    void onScanProgress (float progress, const juce::String& message);
    /** What a scan result lists, with its search keys, read from the backend's JSON off the
        message thread so that adopting it only swaps. */
    struct ScanListing
    {
        /** What a search compares, made once per scan so that a keystroke only compares: the
            lower-case UTF-8 text of the entry's fields, and one number for all entries of one file. */
        struct SearchKey
        {
            std::string text;
            size_t sameFile = 0;
        };

        bool valid = false, hasCategories = false, hasInstruments = false;
        juce::Array<CategoryInfo> categories;
        std::map<juce::String, std::vector<InstrumentListComponent::Item>> instrumentsByCategory;
        std::map<juce::String, std::vector<SearchKey>> searchKeysByCategory;
        size_t numFiles = 0;
        int count = 0, totalFound = 0, folders = 0;
        juce::String leftOutNote;
    };

    /** Reads a parsed scan result (and the manifest it may point to); any thread. */
    static ScanListing readScanResult (const juce::var& result);
    /** Shows a listing read by readScanResult; ends the scan. */
    void adoptScanResult (ScanListing listing);
    /** The backend's scan result as JSON text, read and adopted at once; ends the scan. */
    void applyScanResult (const juce::String& json);
    /** Ends the scan with an error; an empty message shows the default text. */
    void onScanFailed (const juce::String& message);
    /** Ends the scan: there is no folder to scan, and Add Folder is the way on. */
    void showNoFolderSet();
    bool isNoFolderSet() const noexcept { return noFolderSet; }
    void setGenreFilter (const juce::String& genreId);
    void refreshList();

    bool isScanning() const noexcept { return scanning; }
    bool isLibraryEmpty() const noexcept { return instrumentsByCategory.empty(); }

    juce::String getStatusText() const { return statusLine.getText(); }
    juce::Colour getStatusColour() const { return statusLine.findColour (juce::Label::textColourId); }
    const juce::String& getCurrentCategory() const noexcept { return currentCategory; }
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    juce::TextButton& getScanButton() noexcept { return scanButton; }
    juce::TextButton& getAddFolderButton() noexcept { return addFolderButton; }
    CategoryTabBar& getCategoryTabs() noexcept { return categoryTabs; }
    InstrumentListComponent& getInstrumentList() noexcept { return instrumentList; }
    SamplePreviewPanel& getPreview() noexcept { return preview; }

    /** What the folder chooser's completion does with the folder the user picked. */
    void folderChosen (const juce::File& folder);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    UI::ShowingCheck shownOnTick;
    void categorySelected (const juce::String& categoryId) override;
    void instrumentSelected (const SampleLibraryEntry&) override;
    void instrumentActivated (const SampleLibraryEntry&) override;

    void setStatus (const juce::String& text, juce::Colour colour);
    void endScanDisplay();
    void setNoFolderSet (bool none);
    void refreshScanButton();
    void repaintProgressStrip();
    void chooseFolder();
    std::vector<InstrumentListComponent::Item> search() const;

    juce::Label title, searchLabel, statusLine, hint;
    juce::TextEditor searchField;
    juce::TextButton addFolderButton { "Add Folder..." }, scanButton { "Scan" };
    CategoryTabBar categoryTabs;
    InstrumentListComponent instrumentList;
    SamplePreviewPanel preview;
    std::unique_ptr<juce::FileChooser> chooser;

    using SearchKey = ScanListing::SearchKey;

    juce::Array<CategoryInfo> categories;
    std::map<juce::String, std::vector<InstrumentListComponent::Item>> instrumentsByCategory;
    std::map<juce::String, std::vector<SearchKey>> searchKeysByCategory;
    size_t numFiles = 0;
    /** "2 left out: <why>" while the listing is short of what the backend found; kept in every status. */
    juce::String leftOutNote;
    juce::String currentCategory { "drums" }, searchText, genreFilter;
    bool scanning = false, progressReceived = false, noFolderSet = false;
    float phase = 0.0f, progress = -1.0f;
    juce::int64 scanStart = 0, lastProgress = 0;
    juce::ListenerList<Listener> listeners;
    // The listings a new one replaced, freed here: ten thousand entries take longer than a frame.
    util::TaskThreads retiredListings; // last: joined before the rest goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentBrowserPanel)
};
