#pragma once

#include "library/ExpansionRecords.h"
#include "library/InstrumentCatalog.h"
#include "ui/library/ExpansionInstrumentList.h"
#include "ui/library/ExpansionListComponent.h"
#include "ui/library/PackScanJob.h"
#include "ui/library/ResolutionTestPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The content of the "Expansion Packs" tool window: pack cards on the left, the instruments of
    the selected pack in a table, import and scan of pack folders, the VST3 scan, curation of
    catalogue items (favourite, default pin per role, family re-tag, each saved to the catalogue
    file at once) and the backend's name-resolution test.

    With a catalogue (the normal case) it shows and edits the catalogue; without one it shows the
    backend's expansion list. Requests for the backend go to the Listener; the panel never talks to
    the backend itself. Pack folders are copied and walked on a worker thread with progress in the
    status line and a Cancel button. Message thread only.
*/
class ExpansionBrowserPanel : public juce::Component,
                              private ExpansionListComponent::Listener,
                              private ExpansionInstrumentList::Listener,
                              private ResolutionTestPanel::Listener,
                              private juce::Timer
{
public:
    /** What the panel asks of its owner. Every call has an empty default, so an owner answers only
        what it serves. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void requestExpansionList() {}
        virtual void requestExpansionInstruments (const juce::String& /*expansionId*/) {}
        virtual void resolveExpansionInstrument (const juce::String& /*name*/, const juce::String& /*genre*/) {}
        virtual void importExpansion (const juce::String& /*folderPath*/) {}
        virtual void scanExpansions (const juce::String& /*folderPath*/) {}
        virtual void setExpansionEnabled (const juce::String& /*expansionId*/, bool /*enabled*/) {}
        virtual void packFolderIndexed (const juce::String& /*folderPath*/, bool /*copiedToLibrary*/) {}
        virtual void catalogPreferenceChanged (const juce::String& /*itemId*/) {}
        virtual void catalogInstrumentActivated (const hxv::InstrumentCatalogItem& /*item*/) {}
        virtual void vst3ScanRequested() {}
    };

    ExpansionBrowserPanel();
    ~ExpansionBrowserPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Null shows the backend's list instead of the catalogue. */
    void setInstrumentCatalog (hxv::InstrumentCatalog* newCatalog);
    hxv::InstrumentCatalog* getInstrumentCatalog() const noexcept { return catalog; }
    /** Where the catalogue is saved after each change; the user's catalogue file unless set. */
    void setCatalogFile (const juce::File& file) { catalogFile = file; }

    void setExpansionList (const juce::String& jsonText);
    void showExpansionInstruments (const juce::String& jsonText);
    void showResolving (const juce::String& name, const juce::String& genre);
    void showResolutionResult (const juce::String& jsonText);
    void showResolutionFailure (const juce::String& detail);
    void setVst3ScanState (const juce::String& message, bool scanning);
    void refreshCatalogView();
    void refreshCatalogTable();
    /** Re-indexes changed pack folders (without saving), refreshes and asks for the backend's list. */
    void reloadAll();

    void setFamilyFilter (const juce::String& family);
    bool toggleFavorite (const hxv::ExpansionInstrument& row);
    bool setPinnedRole (const juce::String& itemId, const juce::String& role);
    bool retagFamily (const juce::String& itemId, const juce::String& family);
    void pinClicked();
    void refreshClicked();
    void scanVst3Clicked();

    /** What the folder choosers' completions do, also used by tests. */
    void importChosenFolder (const juce::File& folder);
    void scanChosenFolder (const juce::File& folder);
    bool isPackScanRunning() const noexcept { return packScan.isRunning(); }
    void cancelPackScan();

    const juce::String& getPackFilterId() const noexcept { return packFilterId; }
    juce::String getStatusText() const { return statusLine.getText(); }
    const juce::Label& getStatusLine() const noexcept { return statusLine; }
    ExpansionListComponent& getExpansionList() noexcept { return expansionList; }
    ExpansionInstrumentList& getInstrumentTable() noexcept { return instrumentTable; }
    ResolutionTestPanel& getResolutionPanel() noexcept { return resolutionPanel; }
    juce::TextButton& getImportButton() noexcept { return importButton; }
    juce::TextButton& getScanVst3Button() noexcept { return scanVst3Button; }
    juce::TextButton& getRefreshButton() noexcept { return refreshButton; }
    juce::TextButton& getCancelScanButton() noexcept { return cancelScanButton; }
    juce::ToggleButton& getCopyToggle() noexcept { return copyToggle; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    juce::TextButton& getFavoriteButton() noexcept { return favoriteButton; }
    juce::TextButton& getPinButton() noexcept { return pinButton; }
    juce::TextButton& getRetagButton() noexcept { return retagButton; }
    juce::TextButton* getFamilyButton (const juce::String& family) const;
    const juce::Array<hxv::ExpansionManifest>& getCards() const noexcept { return expansions; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    enum class FolderAction { import, scan };

    void chooseFolder (FolderAction action);
    void folderChosen (FolderAction action, const juce::File& folder);
    void packScanFinished (FolderAction action, const juce::File& folder, bool copyRequested,
                           std::vector<PackScanJob::Outcome> outcomes, bool cancelled);
    void reindexFinished (bool save, std::vector<PackScanJob::Outcome> outcomes, bool cancelled);
    /** Starts re-indexing changed sources on the worker; false when a walk is already running. */
    bool startReindex (bool saveWhenChanged);
    void updateFamilyButtonColours();
    void updateCurationButtons();
    void setStatus (const juce::String& text, bool setTooltip = true);
    bool applyOverride (const juce::String& itemId, const std::function<void (hxv::InstrumentCatalogItem&)>& change);
    void saveCatalog();
    void showRetagMenu (const hxv::ExpansionInstrument& row);
    void showInstrumentContextMenu (const hxv::ExpansionInstrument& row);
    void contextMenuResult (int choice, const juce::String& itemId, const juce::String& ownRole, const juce::String& pinnedRole);
    void searchTextChanged();
    void timerCallback() override;

    void expansionSelected (const hxv::ExpansionManifest& manifest) override;
    void expansionEnabledChanged (const hxv::ExpansionManifest& manifest, bool enabled) override;
    void instrumentSelected (const hxv::ExpansionInstrument& row) override;
    void instrumentActivated (const hxv::ExpansionInstrument& row) override;
    void instrumentContextMenuRequested (const hxv::ExpansionInstrument& row, const juce::MouseEvent& event) override;
    void resolveRequested (const juce::String& name, const juce::String& genre) override;

    juce::Label title { {}, "Instrument Catalog & Expansions" };
    juce::Label subtitle { {}, "Browse Orvane Analog, native VST3 plugins, and imported packs by Role/Family, or import folders zero-copy." };
    juce::TextButton importButton { "Import Expansion..." };
    juce::TextButton scanFolderButton { "Scan Folder..." };
    juce::TextButton scanVst3Button { "Scan VST3" };
    juce::TextButton refreshButton { "Refresh" };
    juce::ToggleButton copyToggle { "Copy into Orvane Library" };
    juce::TextEditor searchBox;
    juce::Label searchLabel { {}, "Search:" };
    juce::Label statusLine { {}, "Browse Orvane Analog presets, scan VST3 plugins, or import a pack folder." };
    juce::TextButton cancelScanButton { "Cancel" };
    juce::StringArray familyNames { "All", "Analog", "VST3", "Drums", "Bass", "Keys", "Lead", "Pad", "Brass", "Strings" };
    juce::OwnedArray<juce::TextButton> familyButtons;
    juce::String familyFilter { "All" };
    bool vst3Scanning = false;
    juce::TextButton favoriteButton { "Favorite" };
    juce::TextButton pinButton { "Pin Default" };
    juce::TextButton retagButton { "Re-Tag..." };
    ExpansionListComponent expansionList;
    ExpansionInstrumentList instrumentTable;
    ResolutionTestPanel resolutionPanel;
    hxv::InstrumentCatalog* catalog = nullptr;
    /** The catalogue's rows for the current family filter, in list order, made once per change of
        the catalogue or filter so each search key only picks indices from them. */
    struct CatalogRows
    {
        const hxv::InstrumentCatalog* source = nullptr;
        int changeCount = -1;
        juce::String family;
        hxv::InstrumentCatalog::SearchBase base;
        std::shared_ptr<const std::vector<hxv::ExpansionInstrument>> rows;
    };
    CatalogRows catalogRows;
    juce::Array<hxv::ExpansionManifest> expansions;
    juce::String selectedExpansionId;
    juce::String packFilterId;
    juce::ListenerList<Listener> listeners;

    juce::File catalogFile = hxv::getInstrumentCatalogFile();
    juce::File libraryFolder = hxv::getInstrumentLibraryDir();
    juce::String scanningFolderName;
    std::shared_ptr<juce::FileChooser> chooser;
    PackScanJob packScan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionBrowserPanel)
};
