#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The categorised "+ Add FX" menu: one item per module type under four headings. */
juce::PopupMenu createFxAddMenu();

/** The module type of an item of that menu, or empty for any other id. */
juce::String fxModuleTypeForAddMenuId (int menuId);

/** The item id of the module type (its id or an alias) in that menu, or 0 when the menu has none. */
int fxAddMenuIdForType (const juce::String& type);
