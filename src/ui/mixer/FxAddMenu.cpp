/*
 * Builds the popup for adding an effect and translates between its item ids and effect type ids.
 * Nothing is stored: all three functions derive the id from a type's position in the same
 * description list and accept only types that are in the editors and have a menu section. A change
 * to that filter or to menuIdOf has to reach all of them, or a picked item would no longer lead
 * back to its type.
 */
#include "ui/mixer/FxAddMenu.h"

#include "dsp/FxUnitDescriptions.h"

namespace
{
// An item's id is its type's place among the descriptions, counted from 1.
int menuIdOf (size_t index) { return (int) index + 1; }
} // namespace

juce::PopupMenu createFxAddMenu()
{
    const auto& types = hxv::getFxUnitDescriptions();
    juce::PopupMenu menu;
    juce::String section;

    for (size_t i = 0; i < types.size(); ++i)
    {
        const auto& type = types[i];

        // A skipped type still uses up its id, so the ids in the menu can have gaps.
        if (! type.inEditors() || type.menuSection == nullptr)
            continue;

        // Headings follow list order, so types of one section have to be adjacent or their heading
        // appears again.
        if (section != type.menuSection)
        {
            if (section.isNotEmpty())
                menu.addSeparator();

            section = type.menuSection;
            menu.addSectionHeader (section);
        }

        menu.addItem (menuIdOf (i), type.menuText);
    }

    return menu;
}

juce::String fxModuleTypeForAddMenuId (int menuId)
{
    const auto& types = hxv::getFxUnitDescriptions();

    for (size_t i = 0; i < types.size(); ++i)
        if (menuIdOf (i) == menuId && types[i].inEditors() && types[i].menuSection != nullptr)
            return types[i].id;

    // Id 0, which JUCE reports for a dismissed menu, matches no item and ends here.
    return {};
}

int fxAddMenuIdForType (const juce::String& type)
{
    const auto* description = hxv::findFxUnitDescription (type);
    const auto& types = hxv::getFxUnitDescriptions();

    // Entries are matched by address. A null description equals no element's address, so it is
    // never dereferenced and the result is 0.
    for (size_t i = 0; i < types.size(); ++i)
        if (&types[i] == description && description->inEditors() && description->menuSection != nullptr)
            return menuIdOf (i);

    return 0;
}
