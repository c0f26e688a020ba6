#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testsupport
{
/** The texts of the items of the popup menus on the screen, in order; empty when none shows. */
juce::StringArray shownMenuItems();

/** What a user sees of one shown item: whether it is there, can be chosen and carries a tick. */
struct ShownMenuItemState
{
    bool found = false, enabled = false, ticked = false;
};

ShownMenuItemState shownMenuItemState (const juce::String& text);

/** Waits until a popup menu shows, with a generous bound; false when none came. */
bool waitForShownMenu (int timeoutMs = 30000);

/** Clicks the shown item with this text where it is on the screen, as a hand does, once it shows
    (within a generous bound), and waits until the menu has handed the choice to its owner and
    gone; false when no such item shows or it cannot be chosen. Only on a display of its own. */
bool chooseShownMenuItem (const juce::String& text);

/** Chooses an item inside submenus as a hand does: clicks each parent item in turn, where the
    pointer rests until its submenu shows, then the item the last text names; false when one of
    them does not show (within a generous bound) or the item cannot be chosen. */
bool chooseShownMenuItems (const juce::StringArray& path);

/** The texts of the submenu items that lead to the item with this id, outermost first, and the
    item's own text last; empty when the menu holds no such item. */
juce::StringArray menuPathTo (const juce::PopupMenu& menu, int itemId);

/** Presses (a click through the display) and waits for the menu it opens; presses again, as a user
    would, when none shows (a window manager's focus hand-over can close a menu at once), three
    presses at most. False when no menu came. */
bool openMenuBy (const std::function<void()>& press);

/** Clicks the control where it is on the screen until its menu shows, then chooses the item with
    this text as chooseShownMenuItem does; false when no menu or no such enabled item showed. */
bool chooseFromMenuOf (juce::Component& control, const juce::String& text);

/** The same for the item with this id, through its submenus, as `shown` (read once the menu shows:
    the menu the control has built) holds it. */
bool chooseFromMenuOf (juce::Component& control, const std::function<juce::PopupMenu()>& shown, int itemId);

/** The shown item with this text, for a test that clicks it where it is on the screen; else null. */
juce::Component* findShownMenuItem (const juce::String& text);

/** Writes the window with the shown popup menus drawn over it where they are on the screen, as a
    PNG in the test output folder. */
juce::File writeSnapshotWithMenus (juce::Component& window, const juce::String& name);

/** Closes every popup menu without a choice and waits for them to go. */
void dismissShownMenus();
} // namespace testsupport
