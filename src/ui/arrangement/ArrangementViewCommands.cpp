// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "ui/arrangement/TrackHeaderComponent.h"

namespace UI
{
// Track list events: the ones that change lanes act here, the rest go to the view's listeners.
void ArrangementView::trackSelected (int trackIndex)
{
    if (overlays.repaired)
        clearRepairedBars();

    listeners.call ([trackIndex] (Listener& l) { l.trackSelected (trackIndex); });
    pushHeaderPropertiesToLanes();
}

void ArrangementView::trackListChanged (int) { syncLanesWithTracks(); }

void ArrangementView::laneExpandToggled (int trackIndex, bool expanded)
{
    if (auto* lane = lanes[trackIndex])
        lane->setExpanded (expanded);

    trackList.resized();
    layoutLanes();
    repaint();
}

void ArrangementView::instrumentSelected (int trackIndex, const juce::String& instrumentId)
{
    listeners.call ([&] (Listener& l) { l.instrumentSelected (trackIndex, instrumentId); });
}

void ArrangementView::loadSoundFontRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.loadSoundFontRequested (trackIndex); });
}

void ArrangementView::loadSfzRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.loadSfzRequested (trackIndex); });
}

void ArrangementView::openInPianoRollRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.trackOpenRequested (trackIndex); });
}

void ArrangementView::trackMoved (int, int) {}

void ArrangementView::trackColourChanged (int, juce::Colour) { pushHeaderPropertiesToLanes(); }

void ArrangementView::recordArmToggled (int trackIndex, bool armed)
{
    const bool audio = project != nullptr ? project->isAudioTrackIndex (trackIndex)
                                          : (trackList.getTrackHeader (trackIndex) != nullptr
                                             && trackList.getTrackHeader (trackIndex)->isAudioTrack);

    if (audio)
    {
        if (armed)
            openAudioInputForTrack (trackIndex, false);

        return;
    }

    listeners.call ([trackIndex, armed] (Listener& l) { l.recordArmToggled (trackIndex, armed); });
}

void ArrangementView::overdubToggled (int trackIndex, bool on)
{
    listeners.call ([trackIndex, on] (Listener& l) { l.overdubToggled (trackIndex, on); });
}

void ArrangementView::inputMonitorModeChanged (int trackIndex, int mode)
{
    if (auto* lane = lanes[trackIndex])
        lane->refreshInputControls();

    if (mode != 0)
        openAudioInputForTrack (trackIndex, false);
}

void ArrangementView::inputChannelChanged (int trackIndex, int, bool, bool retry)
{
    openAudioInputForTrack (trackIndex, retry);
}

void ArrangementView::importAudioRequested (int trackIndex) { showImportAudioChooser (trackIndex, -1.0); }

void ArrangementView::vocalFxChainRequested (int trackIndex)
{
    listeners.call ([trackIndex] (Listener& l) { l.vocalFxChainRequested (trackIndex); });
}

void ArrangementView::pluginEditorToggled (int trackIndex)
{
    if (onPluginEditorToggled != nullptr)
        onPluginEditorToggled (trackIndex);

    listeners.call ([trackIndex] (Listener& l) { l.pluginEditorToggled (trackIndex); });
}

void ArrangementView::synthControlsToggled (int trackIndex)
{
    trackList.selectTrack (trackIndex);

    if (onSynthControlsToggled != nullptr)
        onSynthControlsToggled (trackIndex);

    listeners.call ([trackIndex] (Listener& l) { l.synthControlsToggled (trackIndex); });
}

void ArrangementView::takeChipClicked (int trackIndex, int takeNumber)
{
    if (onTakeChipClicked != nullptr)
        onTakeChipClicked (trackIndex, takeNumber);
    else if (onTakeSelected != nullptr)
        onTakeSelected (trackIndex, takeNumber);

    listeners.call ([trackIndex, takeNumber] (Listener& l) { l.takeChipClicked (trackIndex, takeNumber); });
}

//==============================================================================
void ArrangementView::setFocusedTrack (int trackIndex)
{
    if (trackIndex == focusedTrackIndex)
        return;

    focusedTrackIndex = trackIndex;

    if (trackIndex >= 0)
        trackList.selectTrack (trackIndex);

    layoutLanes();
    repaint();
}

void ArrangementView::exitFocusView()
{
    if (focusedTrackIndex == -1)
        return;

    focusedTrackIndex = -1;
    layoutLanes();
    repaint();
}

void ArrangementView::showTrackContextMenu (const juce::MouseEvent&) {}

bool ArrangementView::keyPressed (const juce::KeyPress& key)
{
    if ((key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey) && selectedAudioClipId.isNotEmpty())
        return deleteSelectedAudioClip();

    return false;
}

void ArrangementView::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    namespace IDs = Project::IDs;

    if (tree.hasType (IDs::TRACK) && (property == IDs::name || property == IDs::trackType))
        pushHeaderPropertiesToLanes();
}
} // namespace UI
