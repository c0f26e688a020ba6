/*
 * Keeps a column of track headers in step with the project's track nodes, and turns what a user
 * does on a header into project edits or listener calls. A rebuild collects the nodes in index
 * order, matches the number of headers to them, binds header i to node i, then lays out the rows
 * and restores the selection. Rows are grouped with MIDI above audio, so a header's place on
 * screen can differ from its position in the array, which is the index listeners receive. Name,
 * mute, solo, volume and pan edits go straight to the project; delete, duplicate and move requests
 * are posted.
 */
#include "ui/arrangement/TrackListComponent.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementColours.h"
#include "ui/arrangement/TrackInstrumentMenuSections.h"
#include "util/ThreadChecks.h"

#include <algorithm>

namespace UI
{
namespace IDs = Project::IDs;

namespace
{
constexpr juce::uint32 audioHeaderColour = 0xff2196f3;
// Row width while the viewport still has none, as in the layout that the constructor's
// setNumTracks() runs before the first resized().
constexpr int defaultLayoutWidth = 240;
} // namespace

TrackListComponent::TrackListComponent()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The palette has to be filled before setNumTracks() below: each new header takes a colour
    // from it, and getPaletteColour() divides by its size.
    for (auto argb : { 0xff00d4aau, 0xff2196f3u, 0xff4caf50u, 0xffff6b00u,
                       0xff9c27b0u, 0xffe91e63u, 0xffffca28u, 0xfff44336u })
        palette.add (juce::Colour (argb));

    addTrackButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d2d30));
    addTrackButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe6e6ec));
    addTrackButton.setTooltip ("Add a new MIDI, Audio (Mono/Stereo), or Sample Pad Track");
    addTrackButton.setWantsKeyboardFocus (false);
    addTrackButton.onClick = [this] { showAddTrackMenu(); };
    addAndMakeVisible (addTrackButton);

    // False leaves the content owned by this component; the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    // The last two arguments also turn off wheel scrolling in the absence of bars, so the viewport
    // does not scroll itself on a wheel move.
    viewport.setScrollBarsShown (false, false, false, false);
    addAndMakeVisible (viewport);

    content.addAndMakeVisible (midiSectionHeader);
    content.addAndMakeVisible (audioSectionHeader);
    audioSectionHeader.setVisible (false);

    // These headers have no track node yet. Until a project is bound, projectIndexAt() gives their
    // plain position.
    setNumTracks (4);
}

// Each header lets go of this listener before the headers are deleted, so none can call back into
// a list that is half destroyed.
TrackListComponent::~TrackListComponent()
{
    for (auto* header : headers)
        header->removeListener (this);
    headers.clear();
}

//==============================================================================
bool TrackListComponent::trackIndexLess (const juce::ValueTree& a, const juce::ValueTree& b)
{
    // A node without an index counts as 0, so it sorts level with the first track.
    return (int) a.getProperty (IDs::index, 0) < (int) b.getProperty (IDs::index, 0);
}

void TrackListComponent::setProjectState (Project::ProjectState* state)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    project = state;
    rebuildFromProject (true);
}

void TrackListComponent::tracksRemoved()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Inside the tree's removal notice: tracks made here would be fed to a removal of every track,
    // which removes until none is left, for ever. The list shows what is left, and an empty project
    // gets its tracks once the removal is over.
    rebuildFromProject (false);

    if (project != nullptr && headers.isEmpty())
        triggerAsyncUpdate();
}

// Runs after the removal has unwound. Both conditions are checked again because tracks may have
// been made, or the project taken away, since the update was triggered. Going through
// setProjectState() rebuilds with track creation allowed, so an empty project ends up with four
// tracks.
void TrackListComponent::handleAsyncUpdate()
{
    if (project != nullptr && headers.isEmpty())
        setProjectState (project);
}

// Brings the headers in line with the project's nodes. The order matters: stale headers go first,
// then the expanded flags are read, then the count is matched, and only then are nodes bound. With
// makeTracksWhenEmpty false the project is only read for its tracks, as tracksRemoved() needs.
void TrackListComponent::rebuildFromProject (bool makeTracksWhenEmpty)
{
    if (project == nullptr)
        return;

    // Taken before listeners hear of the new count, since one of them could change the selection
    // on the way.
    const int rememberedSelection = selectedIndex;
    const auto trees = collectTrackTrees (makeTracksWhenEmpty);

    // The header of a track that went goes with it: kept for the next track, it would show the
    // gone track's colour and instrument there.
    for (int i = headers.size(); --i >= 0 && headers.size() > (int) trees.size();)
    {
        // Walking from the end keeps the positions still to be visited valid after a removal. The
        // loop stops once the counts match, so 4 headers over 3 nodes lose at most one here.
        // Headers bound to no node are passed over and left to setNumTracks(), which trims from
        // the end.
        const auto& bound = headers[i]->trackTree;

        if (bound.isValid() && std::find (trees.begin(), trees.end(), bound) == trees.end())
        {
            headers[i]->removeListener (this);
            headers.remove (i);
        }
    }

    // Read after the removal so the flags line up with the headers that stay. If the middle one of
    // three goes and the last was expanded, the flags are those of the first and last, and
    // position 1 is still expanded.
    std::vector<bool> rememberedExpanded;
    for (auto* header : headers)
        rememberedExpanded.push_back (header->expanded);

    // The headers' kit menus show what the last scan found; one scan now means the first menu has it.
    getUserKitFilesAndRescan (headers.isEmpty() ? juce::File() : headers.getFirst()->userKitFolder);

    // Listeners get trackListChanged() from inside this call, before bindHeaders() has given the
    // headers their nodes.
    setNumTracks ((int) trees.size());
    bindHeaders (trees, rememberedExpanded);

    // setNumTracks() has laid the rows out already, but binding can change a header's kind and
    // expanded state, and both decide where rows go and how tall they are.
    layoutRows();
    refreshTakeInfo();

    // The selection is kept by position and pulled into range: position 5 with three headers left
    // becomes 2. Listeners are told even if the position is unchanged, because another track may
    // now sit there.
    if (! headers.isEmpty())
        selectTrack (juce::jlimit (0, headers.size() - 1, rememberedSelection));
}

// Returns the track nodes among the mixer node's children, in the order of their index. Although
// const for the list, it writes to the project when there are no tracks and makeTracksWhenEmpty is
// set.
std::vector<juce::ValueTree> TrackListComponent::collectTrackTrees (bool makeTracksWhenEmpty) const
{
    std::vector<juce::ValueTree> trees;
    for (const auto& child : project->getMixerNode())
        if (child.hasType (IDs::TRACK))
            trees.push_back (child);
    // A stable sort keeps nodes with equal or absent indices in the mixer node's order, so a
    // rebuild does not shuffle them.
    std::stable_sort (trees.begin(), trees.end(), trackIndexLess);

    if (trees.empty() && makeTracksWhenEmpty)
        for (int i = 0; i < 4; ++i)
            trees.push_back (project->getTracks().getOrCreateTrack (i));
    return trees;
}

// Binds by position, header i to node i. Surplus headers or nodes are left alone, so the caller
// matches the counts first.
void TrackListComponent::bindHeaders (const std::vector<juce::ValueTree>& trees, const std::vector<bool>& expandedFlags)
{
    for (int i = 0; i < headers.size() && i < (int) trees.size(); ++i)
    {
        auto* header = headers[i];
        const auto& tree = trees[(size_t) i];

        // A header still bound to another track would write its position's "Track N" name into that
        // track; the name comes from the new tree below.
        header->setTrackTree ({});
        header->setTrackIndex (i);

        if (inputChannelNamesProvider)
            header->setInputChannelNamesProvider (inputChannelNamesProvider);

        bool audio = false;
        if (tree.isValid())
        {
            // A reused header may have stood for a track of the other kind, so the kind is set on
            // each binding rather than only when a header is made.
            audio = Project::isAudioTrack (tree);
            header->setIsAudioTrack (audio);
            if (audio)
                header->setTrackColour (juce::Colour (audioHeaderColour));
            header->setTrackTree (tree);
        }

        // This waits until the kind is known: setNumTracks() dims a new header as if it were MIDI,
        // and an audio header has that undone here.
        header->setFadersDimmed (masterReferenceMode && ! audio);

        // Headers past the remembered flags are new ones and keep the state they were made with.
        if ((size_t) i < expandedFlags.size())
            header->setExpanded (expandedFlags[(size_t) i]);
    }
}

// Turns a header's position into the index its track carries in the project. The two part when
// indices have gaps: with tracks indexed 0 and 2, the header at position 1 gives 2. Without a
// node, or without an index on it, the position itself is returned.
int TrackListComponent::projectIndexAt (int position) const
{
    if (auto* header = getTrackHeader (position); header != nullptr && header->trackTree.isValid())
        return header->trackTree.getProperty (IDs::index, position);
    return position;
}

void TrackListComponent::refreshTakeInfo()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (int i = 0; i < headers.size(); ++i)
    {
        auto* header = headers[i];

        if (project == nullptr)
        {
            header->setTakeInfo (0, 0, {});
            continue;
        }

        const auto found = project->getTakes().getMap().find (i);
        if (found == project->getTakes().getMap().end())
        {
            header->setTakeInfo (0, 0, {});
            continue;
        }

        const auto& takes = found->second;
        std::vector<int> ratings;
        for (const auto& take : takes.takes)
            ratings.push_back (take.takeRating);
        // The ratings keep the order of the takes. With no takes the active number is sent as 0,
        // whatever the entry still holds.
        header->setTakeInfo ((int) takes.takes.size(), takes.takes.empty() ? 0 : takes.activeTakeNumber, ratings);
    }
}

//==============================================================================
void TrackListComponent::selectTrack (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! juce::isPositiveAndBelow (index, headers.size()))
        return;

    // The old selection can lie past the end after headers were removed; getTrackHeader() then
    // gives null and there is nothing to deselect.
    if (auto* previous = getTrackHeader (selectedIndex))
        previous->setSelected (false);

    selectedIndex = index;
    headers[index]->setSelected (true);
    listeners.call ([index] (Listener& l) { l.trackSelected (index); });
}

TrackHeaderComponent* TrackListComponent::getTrackHeader (int index) const
{
    return juce::isPositiveAndBelow (index, headers.size()) ? headers[index] : nullptr;
}

int TrackListComponent::getRowHeight (int index) const
{
    auto* header = getTrackHeader (index);
    return header != nullptr && header->expanded ? expandedRowHeight : collapsedRowHeight;
}

// Works out where rows and section headers go without moving a component. The headers are walked
// twice, MIDI then audio, each pass keeping array order: for MIDI, audio, MIDI the rows come out
// as tracks 0, 2, 1. Each row therefore carries its trackIndex, since its place in the rows is not
// its place in the array.
TrackListComponent::RowLayout TrackListComponent::computeRowLayout() const
{
    RowLayout layout;
    int y = 0;

    auto addSection = [this, &layout, &y] (bool audio, bool& shown, int& sectionY) {
        for (int i = 0; i < headers.size(); ++i)
        {
            if (headers[i]->isAudioTrack != audio)
                continue;

            // A section's header gets its space when the first matching track turns up, so a
            // section without tracks takes no height.
            if (! shown)
            {
                shown = true;
                sectionY = y;
                y += sectionHeaderHeight;
            }

            const int height = getRowHeight (i);
            layout.rows.push_back ({ i, y, height, audio ? 1 : 0 });
            y += height;
        }
    };

    addSection (false, layout.midiSectionShown, layout.midiSectionY);
    addSection (true, layout.audioSectionShown, layout.audioSectionY);
    layout.totalHeight = y;
    return layout;
}

// Applies computeRowLayout() to the components. It has to run after a change to the number of
// headers, their kind, their expanded state, the bottom padding or the viewport's size.
void TrackListComponent::layoutRows()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int width = viewport.getWidth() > 0 ? viewport.getWidth() : defaultLayoutWidth;
    const auto layout = computeRowLayout();

    midiSectionHeader.setVisible (layout.midiSectionShown);
    if (layout.midiSectionShown)
        midiSectionHeader.setBounds (0, layout.midiSectionY, width, sectionHeaderHeight);

    audioSectionHeader.setVisible (layout.audioSectionShown);
    if (layout.audioSectionShown)
        audioSectionHeader.setBounds (0, layout.audioSectionY, width, sectionHeaderHeight);

    for (const auto& row : layout.rows)
        headers[row.trackIndex]->setBounds (0, row.y, width, row.height);

    // The position is kept so that a new layout does not lose the scroll offset. The height is
    // never less than the visible part, so the content fills the viewport even with few tracks.
    content.setBounds (content.getX(),
                       content.getY(),
                       width,
                       juce::jmax (layout.totalHeight + bottomPadding, viewport.getMaximumVisibleHeight()));
}

void TrackListComponent::setBottomPadding (int padding)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Clamped before the comparison, so a negative value counts as 0 and causes no layout when the
    // padding is 0 already.
    padding = juce::jmax (0, padding);
    if (padding == bottomPadding)
        return;
    bottomPadding = padding;
    layoutRows();
}

void TrackListComponent::setAllExpanded (bool expanded)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto* header : headers)
        header->setExpanded (expanded);
    // The rows are laid out once, after the last header has changed and before listeners hear of
    // it, so a listener that asks for positions gets the new ones.
    layoutRows();
    for (int i = 0; i < headers.size(); ++i)
        listeners.call ([i, expanded] (Listener& l) { l.laneExpandToggled (i, expanded); });
}

void TrackListComponent::setMasterReferenceMode (bool masterActive)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool changed = masterActive != masterReferenceMode;
    masterReferenceMode = masterActive;
    // Dimming applies to MIDI headers only. It is sent again even if the mode is the same; just
    // the repaint depends on a change.
    for (auto* header : headers)
        header->setFadersDimmed (masterReferenceMode && ! header->isAudioTrack);
    if (changed)
        repaint();
}

// Makes the MIDI header at the given position the one that shows the arm state and clears the
// other MIDI headers. An index that matches none of them, such as -1, clears them all. Audio
// headers keep their own arm state.
void TrackListComponent::setRecordTargetTrack (int index, bool armed, bool overdub)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (int i = 0; i < headers.size(); ++i)
    {
        auto* header = headers[i];
        if (header->isAudioTrack)
            continue;

        if (i == index)
            header->setRecordArmState (armed, overdub);
        else
            header->setRecordArmState (false, false);
    }
}

//==============================================================================
void TrackListComponent::setInputChannelNamesProvider (std::function<juce::StringArray()> provider)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Kept as well as passed on, because headers made later take it from here. An empty provider
    // is passed on too, which replaces the one the present headers hold.
    inputChannelNamesProvider = std::move (provider);
    for (auto* header : headers)
        header->setInputChannelNamesProvider (inputChannelNamesProvider);
}

void TrackListComponent::refreshAudioInputLists()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto* header : headers)
        if (header->isAudioTrack)
            header->refreshInputChannelList();
}

void TrackListComponent::setInstrumentMap (const PresetsByCategory& presets)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    instrumentMap = presets;
    refreshInstrumentCatalog();
}

void TrackListComponent::setExpansionList (const std::vector<SharedInstrumentCatalog::Entry>& entries)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    expansionList = entries;
    refreshInstrumentCatalog();
}

// Builds the catalogue once from both sources and hands the same one to each header. Both setters
// end here, so a change to either source keeps the other's entries.
void TrackListComponent::refreshInstrumentCatalog()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    sharedCatalog = buildSharedInstrumentCatalog (instrumentMap, expansionList);
    for (auto* header : headers)
        header->setInstrumentCatalog (sharedCatalog);
}

void TrackListComponent::setVst3Instruments (const std::vector<Vst3InstrumentChoice>& instruments)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    vst3Instruments = instruments;
    for (auto* header : headers)
        header->setVst3Instruments (vst3Instruments);
}

//==============================================================================
void TrackListComponent::setNumTracks (int count)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    count = juce::jmax (0, count);

    while (headers.size() > count)
    {
        auto* last = headers.getLast();
        last->removeListener (this);
        headers.removeLast();
    }

    while (headers.size() < count)
    {
        auto* header = appendHeader();
        header->setFadersDimmed (masterReferenceMode);
    }

    layoutRows();
    listeners.call ([count] (Listener& l) { l.trackListChanged (count); });
}

TrackHeaderComponent* TrackListComponent::appendHeader()
{
    // The argument is read before the header is added, so it is the new header's own zero-based
    // position. The array owns the header; the content component only shows it.
    auto* header = headers.add (std::make_unique<TrackHeaderComponent> (headers.size()));
    header->setTrackColour (getPaletteColour (headers.size()));
    header->addListener (this);
    content.addAndMakeVisible (header);
    giveSharedState (*header);
    return header;
}

// Catches a new header up on what the setters sent out before it existed. Values not set yet are
// skipped, since the setters reach the present headers when they are called.
void TrackListComponent::giveSharedState (TrackHeaderComponent& header) const
{
    if (sharedCatalog != nullptr)
        header.setInstrumentCatalog (sharedCatalog);
    if (! vst3Instruments.empty())
        header.setVst3Instruments (vst3Instruments);
    if (inputChannelNamesProvider)
        header.setInputChannelNamesProvider (inputChannelNamesProvider);
}

juce::Colour TrackListComponent::getPaletteColour (int position) const
{
    // The second modulo brings negative positions into range as well: with eight colours, 9 gives
    // 1 and -1 gives 7.
    return palette[((position % palette.size()) + palette.size()) % palette.size()];
}

juce::Colour TrackListComponent::getNextTrackColour() const
{
    return getPaletteColour (headers.size());
}

//==============================================================================
void TrackListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (ArrangementColours::trackList));
}

void TrackListComponent::resized()
{
    auto area = getLocalBounds();
    // Each cut is limited to what is left, so in a very small component the button shrinks to
    // nothing rather than getting a negative size.
    auto buttonArea = area.removeFromBottom (juce::jmin (addTrackButtonHeight, area.getHeight()));
    buttonArea.removeFromLeft (juce::jmin (4, buttonArea.getWidth()));
    buttonArea.removeFromRight (juce::jmin (4, buttonArea.getWidth()));
    buttonArea.removeFromTop (juce::jmin (3, buttonArea.getHeight()));
    buttonArea.removeFromBottom (juce::jmin (3, buttonArea.getHeight()));
    addTrackButton.setBounds (buttonArea);
    viewport.setBounds (area);
    // Must follow the viewport's new bounds, because the rows take their width and the content its
    // least height from them.
    layoutRows();
}

//==============================================================================
int TrackListComponent::indexOfHeader (TrackHeaderComponent* header) const
{
    // Gives -1 for null and for a header that is not in the list; the callbacks below take that as
    // a reason to do nothing.
    return header != nullptr ? headers.indexOf (header) : -1;
}

void TrackListComponent::headerClicked (TrackHeaderComponent* header)
{
    const int index = indexOfHeader (header);
    if (index >= 0)
        selectTrack (index);
}

void TrackListComponent::expandToggled (TrackHeaderComponent* header, bool expanded)
{
    const int index = indexOfHeader (header);
    if (index < 0)
        return;
    layoutRows();
    listeners.call ([index, expanded] (Listener& l) { l.laneExpandToggled (index, expanded); });
}

void TrackListComponent::inputTrimRequested (TrackHeaderComponent* header)
{
    const int index = indexOfHeader (header);
    if (index < 0)
        return;

    // The header is opened so that its input controls can be reached. Listeners are told of the
    // expansion here, after the layout and before the track is selected; a header already open is
    // just selected.
    if (! header->expanded)
    {
        header->setExpanded (true);
        layoutRows();
        listeners.call ([index] (Listener& l) { l.laneExpandToggled (index, true); });
    }
    selectTrack (index);
}

void TrackListComponent::deleteRequested (TrackHeaderComponent* header)
{
    // The last track cannot be deleted. The count is checked again when the posted edit runs, as
    // the list may have shrunk in the meantime.
    if (indexOfHeader (header) < 0 || headers.size() <= 1)
        return;
    postStructuralRequest (header, [] (TrackListComponent& list, int index) {
        if (list.headers.size() > 1)
            list.deleteTrack (index);
    });
}

void TrackListComponent::duplicateRequested (TrackHeaderComponent* header)
{
    postStructuralRequest (header, [] (TrackListComponent& list, int index) { list.duplicateTrack (index); });
}

void TrackListComponent::moveRequested (TrackHeaderComponent* header, int delta)
{
    if (indexOfHeader (header) < 0)
        return;
    postStructuralRequest (header, [delta] (TrackListComponent& list, int index) {
        // The target is held within the list, so moving the last of four headers down gives 3
        // again and no edit is made. The limit uses the count at the time the post runs.
        const int target = juce::jlimit (0, list.headers.size() - 1, index + delta);
        if (target != index)
            list.moveTrack (index, target);
    });
}

// Runs an edit on a later turn of the message loop, passing it the header's position at that time.
// The edit is dropped if the list or the header has been deleted by then, or if the header is no
// longer in the list.
void TrackListComponent::postStructuralRequest (TrackHeaderComponent* header,
                                                std::function<void (TrackListComponent&, int)> action)
{
    if (indexOfHeader (header) < 0)
        return;

    // The header's own menu or button is still on the stack; the edit may delete that header. The
    // index is looked up when the post runs, so a rebuild in between addresses the header's new place.
    juce::Component::SafePointer<TrackListComponent> list (this);
    juce::Component::SafePointer<TrackHeaderComponent> requester (header);
    juce::MessageManager::callAsync ([list, requester, action = std::move (action)] {
        if (list == nullptr || requester == nullptr)
            return;
        const int index = list->indexOfHeader (requester.getComponent());
        if (index >= 0)
            action (*list, index);
    });
}

// Finds the header's position and makes one call to each listener with it. The calls finish before
// this returns, which is why callers may capture their arguments by reference. The index is the
// header's position, not the one from projectIndexAt().
void TrackListComponent::relay (TrackHeaderComponent* header, const std::function<void (Listener&, int)>& call)
{
    const int index = indexOfHeader (header);
    if (index >= 0)
        listeners.call ([&call, index] (Listener& l) { call (l, index); });
}

// The header's mix controls go through the project's own setters, so the engine, the mixer and
// undo all see them: mute and solo are steps of their own, a fader or pan gesture is one step.
void TrackListComponent::nameEdited (TrackHeaderComponent* header, const juce::String& name)
{
    // Written here as an undo step before the header copies its state to the node, which then
    // finds the name already there.
    if (const int index = indexOfHeader (header); index >= 0 && project != nullptr)
        project->getTracks().renameTrack (projectIndexAt (index), name);
}

void TrackListComponent::muteToggled (TrackHeaderComponent* header, bool on)
{
    if (const int index = indexOfHeader (header); index >= 0 && project != nullptr)
        project->getMixer().setTrackMute (projectIndexAt (index), on);
}

void TrackListComponent::soloToggled (TrackHeaderComponent* header, bool on)
{
    if (const int index = indexOfHeader (header); index >= 0 && project != nullptr)
        project->getMixer().setTrackSolo (projectIndexAt (index), on);
}

void TrackListComponent::mixGestureStarted (TrackHeaderComponent* header, const juce::Identifier& property)
{
    // Opens a named undo step at the start of a drag, so the value changes that follow collect in
    // it instead of in the step before. A property other than volume is labelled as pan.
    if (indexOfHeader (header) >= 0 && project != nullptr)
        project->getUndoManager().beginNewTransaction ((property == IDs::volume ? "Volume " : "Pan ")
                                                       + header->getTrackName());
}

void TrackListComponent::volumeChanged (TrackHeaderComponent* header, float gain)
{
    // Called for each value during a drag, so it starts no undo step of its own;
    // mixGestureStarted() has done that.
    if (const int index = indexOfHeader (header); index >= 0 && project != nullptr)
        project->getMixer().setTrackVolume (projectIndexAt (index), gain);
}

void TrackListComponent::panChanged (TrackHeaderComponent* header, float pan)
{
    if (const int index = indexOfHeader (header); index >= 0 && project != nullptr)
        project->getMixer().setTrackPan (projectIndexAt (index), pan);
}

void TrackListComponent::recordArmToggled (TrackHeaderComponent* header, bool armed)
{
    relay (header, [armed] (Listener& l, int i) { l.recordArmToggled (i, armed); });
}

void TrackListComponent::overdubToggled (TrackHeaderComponent* header, bool on)
{
    relay (header, [on] (Listener& l, int i) { l.overdubToggled (i, on); });
}

void TrackListComponent::instrumentSelected (TrackHeaderComponent* header, const juce::String& id)
{
    relay (header, [&id] (Listener& l, int i) { l.instrumentSelected (i, id); });
}

void TrackListComponent::loadSoundFontRequested (TrackHeaderComponent* header)
{
    relay (header, [] (Listener& l, int i) { l.loadSoundFontRequested (i); });
}

void TrackListComponent::loadSfzRequested (TrackHeaderComponent* header)
{
    relay (header, [] (Listener& l, int i) { l.loadSfzRequested (i); });
}

void TrackListComponent::openInPianoRollRequested (TrackHeaderComponent* header)
{
    relay (header, [] (Listener& l, int i) { l.openInPianoRollRequested (i); });
}

void TrackListComponent::colourChosen (TrackHeaderComponent* header, juce::Colour colour)
{
    relay (header, [colour] (Listener& l, int i) { l.trackColourChanged (i, colour); });
}

void TrackListComponent::inputMonitorModeChanged (TrackHeaderComponent* header, int mode)
{
    relay (header, [mode] (Listener& l, int i) { l.inputMonitorModeChanged (i, mode); });
}

void TrackListComponent::inputChannelChanged (TrackHeaderComponent* header, int channel, bool stereo, bool retry)
{
    relay (header, [channel, stereo, retry] (Listener& l, int i) { l.inputChannelChanged (i, channel, stereo, retry); });
}

void TrackListComponent::importAudioRequested (TrackHeaderComponent* header)
{
    relay (header, [] (Listener& l, int i) { l.importAudioRequested (i); });
}

void TrackListComponent::vocalFxChainRequested (TrackHeaderComponent* header)
{
    relay (header, [] (Listener& l, int i) { l.vocalFxChainRequested (i); });
}

void TrackListComponent::pluginEditorToggled (TrackHeaderComponent* header)
{
    relay (header, [] (Listener& l, int i) { l.pluginEditorToggled (i); });
}

void TrackListComponent::synthControlsToggled (TrackHeaderComponent* header)
{
    relay (header, [] (Listener& l, int i) { l.synthControlsToggled (i); });
}

void TrackListComponent::takeChipClicked (TrackHeaderComponent* header, int takeNumber)
{
    relay (header, [takeNumber] (Listener& l, int i) { l.takeChipClicked (i, takeNumber); });
}
} // namespace UI
