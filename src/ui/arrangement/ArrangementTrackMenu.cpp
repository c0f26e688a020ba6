/*
 * Turns a click's context into a popup menu, a key press into a command and a playhead time into a
 * beat, without carrying any of them out. The functions depend on their arguments alone, so the
 * caller acts on the returned item id, command or beat.
 */
#include "ui/arrangement/ArrangementTrackMenu.h"

namespace UI::ArrangementTrackMenu
{
juce::String trackDisplayName (const MenuContext& context)
{
    return context.hasHeader ? context.headerName : "Track " + juce::String (context.trackIndex + 1);
}

juce::PopupMenu buildMenu (const MenuContext& context)
{
    juce::PopupMenu menu;
    const int t = context.trackIndex;

    if (t >= 0)
    {
        const auto name = trackDisplayName (context);
        // The last remaining track can't be deleted: its item is still listed, but disabled.
        const bool canDelete = context.headerCount > 1;
        // A track without a header gets the MIDI items, whatever the audio flag says.
        const bool audio = context.hasHeader && context.audio;

        if (t == context.focusedTrackIndex)
            menu.addItem (exitFocusItem, "Exit Focus View");
        else
            menu.addItem (focusItem, "Focus: " + name);

        menu.addSeparator();

        if (audio)
        {
            menu.addItem (importAudioItem, "Import Audio File...");
            menu.addItem (toggleExpandItem, context.expanded ? "Collapse Audio Controls"
                                                             : "Expand Audio Controls (Trim / HPF / Phase)");
            menu.addSeparator();
            menu.addItem (deleteTrackItem, "Delete Audio Track", canDelete);
        }
        else
        {
            menu.addItem (toggleExpandItem, context.expanded ? "Collapse to Clips" : "Expand Inline Piano Roll");
            menu.addItem (openPianoRollItem, "Open in Full Piano Roll");
            menu.addItem (duplicateTrackItem, "Duplicate Track");
            menu.addSeparator();
            menu.addItem (regenerateTrackItem, "Regenerate Track (" + context.barRangeLabel + ")");
            menu.addItem (regenerateAllItem, "Regenerate All Tracks (" + context.barRangeLabel + ")");
            menu.addSeparator();
            menu.addItem (deleteTrackItem, "Delete Track", canDelete);
        }
    }
    else if (context.focusedTrackIndex >= 0)
    {
        // A click on no track still offers the way out of a focus view.
        menu.addItem (exitFocusItem, "Exit Focus View");
    }

    if (menu.getNumItems() > 0)
        menu.addSeparator();

    menu.addItem (zoomToFitItem, "Zoom to Fit");
    menu.addItem (resetZoomItem, "Reset Zoom (100%)");
    return menu;
}

KeyCommand classifyKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();

    // Tested before the modifiers are looked at, so Shift+Delete deletes as well.
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return KeyCommand::deleteClip;

    // X11 gives lower-case codes for letters and control characters as text, so only the code counts.
    const auto letter = code > 0 && code < 0x10000 ? juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : 0;
    const bool shift = mods.isShiftDown(), ctrl = mods.isCtrlDown(), alt = mods.isAltDown();

    // Codes outside 1 to 0xffff left letter at 0, which matches neither test. Ctrl+Shift+D falls
    // through to none.
    if (letter == 'D' && ctrl && ! shift && ! alt)
        return KeyCommand::duplicateClip;

    if (letter == 'S' && ! ctrl && ! shift && ! alt)
        return KeyCommand::splitClip;

    return KeyCommand::none;
}

double splitBeatAt (double playheadSeconds, double tempo)
{
    // At tempo 120 and 10 s this is 2 * 10 = beat 20. A tempo of 0 counts as 40, giving about
    // 6.67, and a negative time gives beat 0.
    return juce::jmax (tempo, 40.0) / 60.0 * juce::jmax (playheadSeconds, 0.0);
}
} // namespace UI::ArrangementTrackMenu
