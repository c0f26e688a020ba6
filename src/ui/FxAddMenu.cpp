/*
 * Builds the menu for adding an effect and turns the chosen id back into a module type. Both
 * functions walk the same table, so an entry added there is shown and resolved without further
 * code.
 */
#include "ui/FxAddMenu.h"

#include <vector>

namespace
{
struct AddItem
{
    // Must be unique and not 0, which PopupMenu returns when it is dismissed; the numbers need not
    // follow the display order.
    int id;
    const char* text;
    const char* type;
};

struct AddSection
{
    const char* heading;
    std::vector<AddItem> items;
};

const AddSection addSections[] = {
    { "DYNAMICS",
      { { 10, "CLIP - Peak Clipper", "clipper" },
        { 2, "CMP - Compressor", "compressor" },
        { 11, "TRAN - Transient Shaper", "transient" },
        { 6, "LIM - Brickwall Limiter", "limiter" } } },
    { "TONE", { { 1, "EQ - 3-Band Parametric EQ", "eq" }, { 8, "FLT - Resonant Filter", "filter" } } },
    { "STEREO / SPLIT", { { 12, "M/S - Mid/Side Utility", "ms" }, { 13, "XOVER - 3-Band Multiband", "multiband" } } },
    { "SPACE / COLOR",
      { { 5, "SAT - Analog Saturation", "saturation" },
        { 3, "REV - Stereo Reverb", "reverb" },
        { 4, "DLY - Stereo Delay", "delay" },
        { 7, "CHR - Stereo Chorus", "chorus" } } },
};
} // namespace

juce::PopupMenu createFxAddMenu()
{
    juce::PopupMenu menu;
    bool first = true;

    for (const auto& section : addSections)
    {
        if (!first)
            menu.addSeparator();

        first = false;
        menu.addSectionHeader (section.heading);

        for (const auto& item : section.items)
            menu.addItem (item.id, item.text);
    }

    return menu;
}

juce::String fxModuleTypeForAddMenuId (int menuId)
{
    for (const auto& section : addSections)
        for (const auto& item : section.items)
            if (item.id == menuId)
                return item.type;

    // A dismissed menu (id 0) ends here too, so an empty type means there is nothing to add.
    return {};
}
