#pragma once

#include "ui/arrangement/SharedInstrumentCatalog.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackSectionHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Project
{
class ProjectState;
}

namespace UI
{
/** The arrangement's left column: one header per track, MIDI tracks under "MIDI" and audio tracks
    under "AUDIO", with "+ Add Track" below. A track's index is its position in the list, and after
    every rebuild it equals the project's "index". Owns the track selection, handles the header
    requests that change the list and relays the others. Message thread only. */
class TrackListComponent : public juce::Component, private TrackHeaderComponent::Listener, private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void trackSelected (int trackIndex) = 0;
        virtual void trackListChanged (int numTracks) = 0;
        virtual void laneExpandToggled (int trackIndex, bool expanded) = 0;
        virtual void instrumentSelected (int /*trackIndex*/, const juce::String& /*instrumentId*/) {}
        virtual void loadSoundFontRequested (int /*trackIndex*/) {}
        virtual void loadSfzRequested (int /*trackIndex*/) {}
        virtual void openInPianoRollRequested (int /*trackIndex*/) {}
        virtual void trackMoved (int /*fromIndex*/, int /*toIndex*/) {}
        virtual void trackColourChanged (int /*trackIndex*/, juce::Colour /*colour*/) {}
        virtual void recordArmToggled (int /*trackIndex*/, bool /*armed*/) {}
        virtual void overdubToggled (int /*trackIndex*/, bool /*on*/) {}
        virtual void inputMonitorModeChanged (int /*trackIndex*/, int /*mode*/) {}
        virtual void inputChannelChanged (int /*trackIndex*/, int /*channel*/, bool /*stereo*/, bool /*retry*/) {}
        virtual void importAudioRequested (int /*trackIndex*/) {}
        virtual void vocalFxChainRequested (int /*trackIndex*/) {}
        virtual void pluginEditorToggled (int /*trackIndex*/) {}
        virtual void synthControlsToggled (int /*trackIndex*/) {}
        virtual void takeChipClicked (int /*trackIndex*/, int /*takeNumber*/) {}
    };

    /** Where the section headers and rows lie; the arrangement places its lanes by it too. */
    struct RowLayout
    {
        struct Row
        {
            int trackIndex = 0, y = 0, height = 0;
            int section = 0; // 0 MIDI, 1 audio
        };

        bool midiSectionShown = false;
        int midiSectionY = 0;
        bool audioSectionShown = false;
        int audioSectionY = 0;
        int totalHeight = 0;
        std::vector<Row> rows;
    };

    static constexpr int collapsedRowHeight = 92;
    static constexpr int expandedRowHeight = 216;
    static constexpr int sectionHeaderHeight = 18;
    static constexpr int addTrackButtonHeight = 28;

    TrackListComponent();
    ~TrackListComponent() override;

    /** Rebuilds every header from the project's tracks; null keeps the headers as they are. */
    void setProjectState (Project::ProjectState* state);
    /** Rebuilds from the tracks left after a removal; an empty project gets its tracks afterwards. */
    void tracksRemoved();
    Project::ProjectState* getProjectState() const noexcept { return project; }
    void refreshTakeInfo();

    void selectTrack (int index);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getNumTracks() const noexcept { return headers.size(); }
    TrackHeaderComponent* getTrackHeader (int index) const;
    int getRowHeight (int index) const;
    RowLayout computeRowLayout() const;
    void layoutRows();
    void setBottomPadding (int padding);
    void setAllExpanded (bool expanded);
    void setMasterReferenceMode (bool masterActive);
    bool isMasterReferenceMode() const noexcept { return masterReferenceMode; }
    /** Marks the MIDI track that record or overdub writes into and clears every other MIDI header. */
    void setRecordTargetTrack (int index, bool armed, bool overdub);

    void setInputChannelNamesProvider (std::function<juce::StringArray()> provider);
    void refreshAudioInputLists();
    void setInstrumentMap (const PresetsByCategory& presets);
    void setExpansionList (const std::vector<SharedInstrumentCatalog::Entry>& entries);
    void refreshInstrumentCatalog();
    std::shared_ptr<SharedInstrumentCatalog> getInstrumentCatalog() const { return sharedCatalog; }
    void setVst3Instruments (const std::vector<Vst3InstrumentChoice>& instruments);

    void setNumTracks (int count);
    /** The palette colour the next header added would take. */
    juce::Colour getNextTrackColour() const;
    juce::Colour getPaletteColour (int position) const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // Track edits
    void showAddTrackMenu();
    void handleAddTrackMenuResult (int itemId);
    /** Kind 0 adds a MIDI track, 1 a mono audio track; an empty name gives the default. True when a
        track was added. */
    bool addTrack (int kind, const juce::String& name);
    bool addAudioTrack (bool stereo, const juce::String& name);
    bool addPadTrack (const juce::String& name);
    void duplicateTrack (int index);
    void moveTrack (int fromIndex, int toIndex);
    void deleteTrack (int index);

    /** Orders TRACK trees by their "index"; used with a stable sort. */
    static bool trackIndexLess (const juce::ValueTree& a, const juce::ValueTree& b);

    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    juce::TextButton& getAddTrackButton() noexcept { return addTrackButton; }
    const TrackSectionHeader& getMidiSectionHeader() const noexcept { return midiSectionHeader; }
    const TrackSectionHeader& getAudioSectionHeader() const noexcept { return audioSectionHeader; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // TrackHeaderComponent::Listener
    void headerClicked (TrackHeaderComponent*) override;
    void expandToggled (TrackHeaderComponent*, bool) override;
    void recordArmToggled (TrackHeaderComponent*, bool) override;
    void overdubToggled (TrackHeaderComponent*, bool) override;
    void nameEdited (TrackHeaderComponent*, const juce::String&) override;
    void muteToggled (TrackHeaderComponent*, bool) override;
    void soloToggled (TrackHeaderComponent*, bool) override;
    void mixGestureStarted (TrackHeaderComponent*, const juce::Identifier&) override;
    void volumeChanged (TrackHeaderComponent*, float) override;
    void panChanged (TrackHeaderComponent*, float) override;
    void deleteRequested (TrackHeaderComponent*) override;
    void instrumentSelected (TrackHeaderComponent*, const juce::String&) override;
    void loadSoundFontRequested (TrackHeaderComponent*) override;
    void loadSfzRequested (TrackHeaderComponent*) override;
    void duplicateRequested (TrackHeaderComponent*) override;
    void moveRequested (TrackHeaderComponent*, int) override;
    void openInPianoRollRequested (TrackHeaderComponent*) override;
    void colourChosen (TrackHeaderComponent*, juce::Colour) override;
    void inputMonitorModeChanged (TrackHeaderComponent*, int) override;
    void inputChannelChanged (TrackHeaderComponent*, int, bool, bool) override;
    void importAudioRequested (TrackHeaderComponent*) override;
    void inputTrimRequested (TrackHeaderComponent*) override;
    void vocalFxChainRequested (TrackHeaderComponent*) override;
    void pluginEditorToggled (TrackHeaderComponent*) override;
    void synthControlsToggled (TrackHeaderComponent*) override;
    void takeChipClicked (TrackHeaderComponent*, int) override;

    int indexOfHeader (TrackHeaderComponent*) const;
    void relay (TrackHeaderComponent*, const std::function<void (Listener&, int)>& call);
    TrackHeaderComponent* appendHeader();
    void giveSharedState (TrackHeaderComponent&) const;
    /** Runs a request that changes the list after the header call that asked for it has returned. */
    void postStructuralRequest (TrackHeaderComponent*, std::function<void (TrackListComponent&, int)> action);
    void rebuildAndSelect (int index);
    void handleAsyncUpdate() override;
    void rebuildFromProject (bool makeTracksWhenEmpty);
    /** The project's TRACK trees in list order; four made tracks when the project has none and
        making them is allowed. */
    std::vector<juce::ValueTree> collectTrackTrees (bool makeTracksWhenEmpty) const;
    /** Binds header i to tree i; the expanded flags follow positions. */
    void bindHeaders (const std::vector<juce::ValueTree>& trees, const std::vector<bool>& expandedFlags);
    /** The project's "index" of the track at a list position. */
    int projectIndexAt (int position) const;
    void copyTrackReferences (int sourceIndex, int newIndex, juce::UndoManager* undo);
    void copyTrackFxChain (int sourceIndex, int newIndex, juce::UndoManager* undo);

    juce::OwnedArray<TrackHeaderComponent> headers;
    Project::ProjectState* project = nullptr;
    std::function<juce::StringArray()> inputChannelNamesProvider;
    PresetsByCategory instrumentMap;
    std::vector<SharedInstrumentCatalog::Entry> expansionList;
    std::vector<Vst3InstrumentChoice> vst3Instruments;
    std::shared_ptr<SharedInstrumentCatalog> sharedCatalog;
    int selectedIndex = 0;
    bool masterReferenceMode = false;
    int bottomPadding = 0;
    TrackSectionHeader midiSectionHeader { "MIDI", juce::Colour (0xff00d4aa) };
    TrackSectionHeader audioSectionHeader { "AUDIO", juce::Colour (0xff2196f3) };
    juce::Array<juce::Colour> palette;
    juce::TextButton addTrackButton { "+ Add Track" };
    juce::Viewport viewport;
    juce::Component content;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrackListComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackListComponent)
};
} // namespace UI
