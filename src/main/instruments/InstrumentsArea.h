#pragma once

#include "instruments/PluginInstrumentInfo.h"
#include "main/AreaContext.h"
#include "main/CatalogPost.h"
#include "main/common/ProjectEngineFollower.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentCatalogueLoader.h"
#include "main/instruments/InstrumentLibraryChoices.h"
#include "main/instruments/TrackInstrumentAdvice.h"
#include "ui/arrangement/SharedInstrumentCatalog.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "util/DelayedCalls.h"
#include "util/TaskThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <set>
#include <memory>
#include <vector>

class ExpansionPresetChoices;
class TrackInstrumentLoads;

namespace hxv
{
class SfzInstrument;
class SoundFontPlayer;
}

/** The window's instruments: what each track plays (a header's choice, SFZ and SoundFont files,
    library instruments loaded in the background, the automatic choice after a result), the
    instrument library and its scan, the expansion packs and the catalogue, and plug-in instruments
    with their editor windows and the VST3 scan. It listens to the instrument library and the
    expansion browser; the frame hands it the workspace's instrument requests and the backend's
    instrument notices. Message thread, except the loads' jobs.
*/
class InstrumentsArea : public InstrumentsRequests,
                        private AreaAnnouncements::Listener,
                        private InstrumentBrowserPanel::Listener,
                        private ExpansionBrowserPanel::Listener,
                        private ProjectEngineFollower::InstrumentsOwner
{
public:
    explicit InstrumentsArea (AreaContext& context);
    ~InstrumentsArea() override;

    /** What the project's follower gives this area: a track that left the mixer. */
    ProjectEngineFollower::InstrumentsOwner& getEngineFollowerOwner() noexcept { return *this; }

    /** Ends the loads, closes the editors and windows and stops the scans; the frame calls it first
        as it goes, while the panels are still there. */
    void shutdown();

    //==============================================================================
    // Track instruments (InstrumentsAreaTracks.cpp, InstrumentsAreaAutoAssign.cpp)
    /** Loads a track header's instrument choice into the track's engine slot. */
    void trackInstrumentChangeRequested (int trackIndex, const juce::String& instrumentId);
    /** After an undo or redo of an instrument change: the track plays what the tree now says. */
    void instrumentStepRestored (int trackIndex);
    /** The track's pad sampler plays the kit its tree names (read on the track's load worker;
        after a load always read again), and forgets a kit this road gave it once the track plays
        something else (InstrumentsAreaPadDeck.cpp). */
    void followTrackPads (int trackIndex, bool projectLoaded);
    void openInstrumentFileChooser (int trackIndex, bool soundFont);
    /** The file choosers' answers for a track's SFZ and SoundFont loads; tests call them directly. */
    void sfzFileChosen (int trackIndex, const juce::File& file);
    void sf2FileChosen (int trackIndex, const juce::File& file);
    /** Appends engine slots named "Track N" until the slot exists; slots above 255 are refused. */
    void ensureTrackSlots (int slot);
    /** Tracks still on a placeholder get the catalogue's suggestion. */
    void autoAssignTrackInstruments (const juce::String& genre) override;
    /** The built-in presets and macros a result's synth macros text names for its tracks. */
    void applyResultTrackPresets (const juce::String& synthMacrosJson) override;
    void setTrackInstrumentAdvice (TrackInstrumentAdvice advice) { instrumentAdvice = std::move (advice); }
    /** A result or a revert replaced the tracks: loads started before it are dropped. */
    void noteTracksReplaced() override { ++projectLoadToken; }
    /** The track instrument loads running now. */
    int getRunningLoadCount() const;
    bool trackInstrumentsLoading() const override;
    /** The engine sync's load of a track's instrument file, run off the message thread. */
    void startTrackFileLoad (const TrackFileLoad& load);

    //==============================================================================
    // The library, the catalogue and the choosers (InstrumentsArea.cpp, InstrumentsAreaLibrary.cpp)
    /** The catalogue, the plug-in list and the expansions, once; its notices are kept. */
    void loadInstrumentCatalogueAndExpansions();
    bool isCatalogueLoaded() const noexcept { return catalogueLoaded; }
    InstrumentCatalogueLoader* getCatalogueLoader() const noexcept { return catalogueLoader.get(); }
    void refreshInstrumentChoices();
    /** A scan that only the library shows leaves the status line alone. */
    void startLibraryScan (bool force, bool showInStatus);
    bool instrumentScanShowsInStatus() const noexcept override { return ! libraryScanQuiet; }
    void instrumentScanFailed (const juce::String& message) override;
    /** The backend's instrument listing. */
    void instrumentsLoaded (const juce::String& json);
    /** The library lists only what suits the selected genre; "Auto" picks none, so it filters nothing. */
    void openInstrumentLibraryWindow() override;
    void syncLibraryGenreFilter() override;
    juce::DocumentWindow* getInstrumentLibraryWindow() const noexcept { return instrumentLibraryWindow.get(); }
    bool isInstrumentLibraryWindowShowing() const override
    {
        return instrumentLibraryWindow != nullptr && instrumentLibraryWindow->isVisible();
    }

    //==============================================================================
    // Expansion packs (InstrumentsAreaExpansions.cpp, InstrumentsAreaCatalogue.cpp)
    /** The status line a resolve answer gives. */
    static juce::String expansionResolveStatusText (const juce::String& json);
    bool isExpansionResolvePending() const noexcept { return expansionResolvePending; }
    void expansionListReceived (const juce::String& json);
    void expansionInstrumentsReceived (const juce::String& json);
    void expansionResolveReceived (const juce::String& json);
    /** A backend error that answers the pending resolve is this area's; true when it was. */
    bool claimBackendError (int code, const juce::String& message) override;
    /** "Expansion Packs": the expansion browser in its tool window, re-indexed and refreshed. */
    void openExpansionPacksWindow() override;
    juce::DocumentWindow* getExpansionPacksWindow() const noexcept { return expansionPacksWindow.get(); }
    bool isExpansionPacksWindowShowing() const override
    {
        return expansionPacksWindow != nullptr && expansionPacksWindow->isVisible();
    }

    // ExpansionBrowserPanel::Listener: the browser only displays, the area carries out its commands.
    void requestExpansionList() override;
    void requestExpansionInstruments (const juce::String& expansionId) override;
    void resolveExpansionInstrument (const juce::String& instrument, const juce::String& genre) override;
    void importExpansion (const juce::String& folderPath) override;
    void scanExpansions (const juce::String& folderPath) override;
    void setExpansionEnabled (const juce::String& expansionId, bool enabled) override;
    void packFolderIndexed (const juce::String& folderPath, bool copiedToLibrary) override;

    //==============================================================================
    // Plug-in instruments (InstrumentsAreaPlugins.cpp)
    void openTrackPluginEditor (int trackIndex);
    void closeTrackPluginEditor (int trackIndex, bool storeState);
    void closePluginEditorWindows() override;
    /** A track left the mixer: the editors close, and its channel no longer sounds through a plug-in. */
    void trackRemoved (const juce::ValueTree& track) override;
    void trackPadsChanged (int trackIndex, bool loaded) override { followTrackPads (trackIndex, loaded); }
    void trackInstrumentChanged (int trackIndex) override;
    void storeTrackPluginState (int trackIndex);
    void storePluginStatesInProject() override;
    void scanVst3Requested() override;
    void vst3ScanProgress (const juce::String& name, float fraction);
    void vst3ScanFinished (int count);
    static juce::String vst3ScanProgressText (const juce::String& name, float fraction);
    void syncVst3PluginsToCatalog (bool save);
    void registerVst3InstrumentsWithBackend (const std::vector<hxv::PluginInstrumentInfo>& plugins);
    void importFolderIntoBackendCatalog (const juce::File& folder, bool copyIntoLibrary);
    void refreshVst3Choices();
    /** Where catalogue notices and the known-plugins file go; tests point them elsewhere. */
    void setCatalogTargets (const juce::String& endpoint, const juce::File& pluginsFile)
    {
        catalogEndpoint = endpoint;
        knownPluginsFile = pluginsFile;
    }

    /** What the frame adds to the announcements: a link that came up scans an empty library. */
    AreaAnnouncements::Listener& getAnnouncementListener() noexcept { return *this; }

private:
    // AreaAnnouncements::Listener
    void backendLinkChanged (bool up) override;

    // Track instruments
    void instrumentFileChosen (int trackIndex, const juce::File& file, bool soundFont);
    void instrumentFileLoaded (int trackIndex, const juce::String& path, const juce::String& id, bool soundFont, bool ok,
                               const juce::String& reason);
    void loadPadKitIntoTrack (int trackIndex, const juce::String& instrumentId, bool reporting);
    void startLibraryInstrumentLoad (int trackIndex, int slot, const juce::String& id, const juce::String& name,
                                     const juce::String& genre, bool reporting);
    void startSampleLoad (int trackIndex, int slot, const juce::String& id, const juce::File& file, bool reporting);
    /** Loads into the track's slot what its tree names (files on the track's load worker); a
        user's choice (`reporting`) says what it did. The one road of a track's instrument into
        the engine: picks, undo and redo, automatic choices and the follower's changes take it. */
    void followTrackInstrument (int trackIndex, bool reporting);
    void queueInstrumentFollow (int trackIndex);
    void runInstrumentFollows();
    /** False, with the track's instrument followed again, when a read that ends is no longer what
        the track names (`id`). */
    bool loadStillWanted (int trackIndex, const juce::String& id);
    juce::String takeAutoAssignReplaced (int trackIndex);
    void syncTrackInstrumentIdFromSlot (int trackIndex, int slot, const juce::String& requested);
    void switchToLiveMixAfterInstrumentChange (bool reporting);
    void showInstrumentResult (const juce::String& text);
    /** "Track 2: Keys", the track a load went to as the arrangement names it. */
    juce::String trackLabel (int trackIndex) const;
    /** What a load of instrumentId is called in its message: the catalogue's name or the file's. */
    juce::String shownInstrumentName (const juce::String& instrumentId) const;
    bool isMasterReferencePlaying() const;
    bool isTransportIdle() const;
    /** A reader takes the file (its header is read, not its samples). */
    bool isReadableSample (const juce::File& file);
    bool shouldAutoAssign (const juce::String& suggestion, const juce::ValueTree& track, int channel,
                           const juce::String& name, const juce::String& genre);

    // The library and the choosers
    void refreshInstrumentChoosers();
    /** The library's choices first, then the catalogue's items they do not name. */
    std::vector<UI::SharedInstrumentCatalog::Entry> instrumentChooserEntries() const;
    /** The pad deck's Instrument menu gets the same choices as the track headers. */
    void refreshPadDeckInstrumentChoices();
    /** The pad deck's kit reader: the kit is decoded on the track's load worker. */
    void readPadKit (int trackIndex, const juce::File& file, MpcPadDeckComponent::KitRead done,
                     MpcPadDeckComponent::KitReplaced replaced = {});
    void runPadFollows();
    void followPadKit (int trackIndex, bool projectLoaded);
    void followStoredPads (int trackIndex, int slot, const juce::ValueTree& track, bool projectLoaded);
    bool isPadReadRunning (int trackIndex, const juce::String& reading) const;
    /** A read's end for the slot: it plays the pads read (from the kit file, or from the samples the
        track names when kitPath is empty), saying which samples were not found. */
    void padsRead (int slot, const hxv::MpcPadSampler& scratch, const juce::String& kitPath,
                   const juce::StringArray& missing);
    /** Marks the track's pads road as reading `reading` and gives what the read calls at its end. */
    std::function<void()> startPadRead (int trackIndex, const juce::String& reading);
    /** The selected MIDI track, else the first, else a new one; -1 when none can be made. */
    int trackForChosenInstrument();

    // Expansions
    void refreshExpansionListLater (int delayMs);
    bool addExpansionFolderWhenConnected (const juce::String& actionName, const juce::String& folderPath);

    // Plug-ins
    /** The catalogue's plug-in items from the host's list, saved. */
    void syncPluginsIntoCatalogue();
    void pluginEditorClosed (int trackIndex);
    static bool writeKnownPluginsFile (const juce::XmlElement& xml, const juce::File& file);

    // InstrumentBrowserPanel::Listener
    void instrumentChosen (const SampleLibraryEntry& entry) override;
    void instrumentScanRequested() override;
    void instrumentFolderAdded (const juce::File& folder) override;

    // ExpansionBrowserPanel::Listener
    void vst3ScanRequested() override;
    void catalogPreferenceChanged (const juce::String& itemId) override;
    void catalogInstrumentActivated (const hxv::InstrumentCatalogItem& item) override;

    //==============================================================================
    AppState& appState;
    hxv::AudioEngine& audioEngine;
    BackendLink& backend;
    AreaFrame& frame;
    const AreaPanels& panels;
    // Set once every area is built: used only after the constructors.
    const AreaRequests& areas;
    ProjectEngineSync& engineSync;

    std::unique_ptr<juce::DocumentWindow> instrumentLibraryWindow, expansionPacksWindow;
    bool catalogueLoaded = false;
    std::unique_ptr<InstrumentCatalogueLoader::Services> catalogueServices;
    std::unique_ptr<InstrumentCatalogueLoader> catalogueLoader;
    std::vector<TrackInstrumentChoice> trackInstrumentChoices;
    /** What the track lists' expansion groups point into. */
    std::unique_ptr<ExpansionPresetChoices> expansionChoices;
    bool libraryScanQuiet = false;
    /** The last listing handed to a worker: one read earlier is dropped when it comes back. */
    int libraryListingsRead = 0;
    bool expansionResolvePending = false;
    std::map<int, std::unique_ptr<juce::DocumentWindow>> pluginEditorWindows;
    // Raised while the area loads an instrument the project already names: nothing is written back.
    bool instrumentWriteGuard = false;
    std::atomic<int> projectLoadToken { 0 };
    std::map<int, juce::String> syncFileLoads; // the id each track's sync load is reading
    std::map<int, juce::String> padKitReads;   // the kit file (and sampler) each track's pads road is reading
    std::map<int, juce::String> followedKits;  // the kit file this road put into each pad sampler
    std::set<int> padFollows;                  // the tracks whose pads follow once the burst is over
    std::set<int> instrumentFollows;           // the tracks whose slots load once the burst is over
    bool instrumentFollowPending = false;
    std::map<int, juce::String> autoAssignReplaced; // what an automatic choice being read replaced
    std::map<int, juce::String> samplePickNames;    // the library's name of a sample being read for a track
    /** An SFZ or a SoundFont a chooser's read holds in no slot, kept until the track that names it
        swaps it in. */
    struct PreparedFile
    {
        juce::String id;
        std::shared_ptr<std::unique_ptr<hxv::SfzInstrument>> sfz;
        std::shared_ptr<std::unique_ptr<hxv::SoundFontPlayer>> soundFont;
    };
    std::map<int, PreparedFile> preparedFiles;
    bool padFollowPending = false, padFollowsAfterLoad = false;
    TrackInstrumentAdvice instrumentAdvice;
    juce::String catalogEndpoint { CatalogPost::defaultEndpoint };
    juce::File knownPluginsFile;
    // Declared after the token: going first, it waits for the loads that read it.
    std::unique_ptr<TrackInstrumentLoads> instrumentLoads;
    // The expansion list's later refreshes, cancelled when the area goes.
    util::DelayedCalls laterCalls;

    // Joined as the members go, after packScansAlive has told the pack scans to stop.
    util::TaskThreads packScans;
    std::shared_ptr<std::atomic<bool>> packScansAlive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_WEAK_REFERENCEABLE (InstrumentsArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentsArea)
};
