#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

/** The shown item with this text, for a test that clicks it where it is on the screen; else null. */
juce::Component* findShownMenuItem (const juce::String& text);

/** Writes the window with the shown popup menus drawn over it where they are on the screen, as a
    PNG in the test output folder. */
juce::File writeSnapshotWithMenus (juce::Component& window, const juce::String& name);

/** Closes every popup menu without a choice and waits for them to go. */
void dismissShownMenus();
} // namespace testsupport
