#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** The arrangement's right-click menu over the lanes and its keyboard commands on the selected
    clip, as pure rules the view applies. */
namespace ArrangementTrackMenu
{
enum ItemId
{
    exitFocusItem = 1,
    focusItem = 2,
    toggleExpandItem = 3,
    deleteTrackItem = 6,
    openPianoRollItem = 7,
    duplicateTrackItem = 8,
    zoomToFitItem = 10,
    resetZoomItem = 11,
    regenerateTrackItem = 20,
    regenerateAllItem = 21,
    importAudioItem = 30
};

/** What the menu is built from; trackIndex -1 when the click is on no track. */
struct MenuContext
{
    int trackIndex = -1;
    int focusedTrackIndex = -1;
    bool hasHeader = false;
    juce::String headerName;
    bool audio = false;
    bool expanded = false;
    int headerCount = 0;
    juce::String barRangeLabel;
};

/** The header's name, or "Track " and the index plus one without a header. */
juce::String trackDisplayName (const MenuContext& context);

juce::PopupMenu buildMenu (const MenuContext& context);

enum class KeyCommand
{
    none,
    deleteClip,
    duplicateClip,
    splitClip
};

/** Delete or Backspace deletes; Ctrl+D without Shift and Alt duplicates; S with no modifier splits. */
KeyCommand classifyKey (const juce::KeyPress& key);

/** The beat a split at the playhead cuts at: max(tempo, 40) / 60 beats per second, from 0. */
double splitBeatAt (double playheadSeconds, double tempo);
} // namespace ArrangementTrackMenu
} // namespace UI
