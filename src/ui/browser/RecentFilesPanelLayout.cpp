/*
 * Divides the panel by cutting pieces off one shrinking rectangle. resized() makes it from the
 * bounds less a 10 pixel border, layoutHeader and layoutFilters each take their part by reference,
 * and the file list gets what remains, so the order of the calls decides the order on screen. On
 * the way headerBottom and sidebarDividerX are stored to match the arrangement that was chosen.
 */
#include "ui/browser/RecentFilesPanel.h"

#include "ui/browser/RecentFilesFileListBox.h"
#include "ui/browser/RecentFilesFolderButton.h"

#include <cmath>

// The panel's layout: one header row from 640 px, two below; a filter sidebar from 500 px, a row of
// chips below.

namespace
{
// The cut helpers hand out what is left when asked for more: taking 30 from a width of 12 returns
// 12 and leaves an empty area.
juce::Rectangle<int> cutLeft (juce::Rectangle<int>& area, int n) { return area.removeFromLeft (juce::jmin (n, area.getWidth())); }
juce::Rectangle<int> cutRight (juce::Rectangle<int>& area, int n) { return area.removeFromRight (juce::jmin (n, area.getWidth())); }
juce::Rectangle<int> cutTop (juce::Rectangle<int>& area, int n) { return area.removeFromTop (juce::jmin (n, area.getHeight())); }

/** The width that shows the button's text whole in its look's font at the height: the look draws
    it four pixels in from each side, and a few more keep it off the edge. */
int widthForText (juce::TextButton& button, int height, int smallest)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, height);
    // A text 40.3 pixels wide needs 41 + 14 = 55, so a smallest width of 42 gives way to it, while
    // a short text keeps the smallest width.
    return juce::jmax (smallest, (int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + 14);
}

/** A button keeps its width even when its slot is narrower, centred on the slot. */
void placeInSlot (juce::Component& button, juce::Rectangle<int> slot, int width, int y, int height)
{
    // A 34 pixel button in a slot from 100 to 120 runs from 93 to 127, overlapping its neighbours
    // evenly instead of cutting its text.
    button.setBounds (slot.getCentreX() - width / 2, y, width, height);
}
} // namespace

void RecentFilesPanel::layoutHeader (juce::Rectangle<int>& area)
{
    // Listed from the right edge inwards; both widths tables below follow this order.
    juce::TextButton* fromRight[] = { &deleteButton, &openButton, &syncButton, &padsButton, &trackButton, &importButton };
    const bool oneRow = getWidth() >= 640;
    const int h = juce::jmin (oneRow ? 28 : 26, area.getHeight());
    auto row = cutTop (area, h);
    const int buttonHeight = oneRow ? 24 : 22;
    const int y = row.getY() + (h - buttonHeight) / 2;

    if (oneRow)
    {
        titleLabel.setBounds (cutLeft (row, 88));
        cutLeft (row, 6);
        constexpr int widths[] = { 34, 42, 42, 56, 56, 62 };

        for (size_t i = 0; i < std::size (fromRight); ++i)
        {
            if (i > 0)
                cutRight (row, 3);

            const int width = widthForText (*fromRight[i], buttonHeight, widths[i]);
            placeInSlot (*fromRight[i], cutRight (row, width), width, y, buttonHeight);
        }

        cutRight (row, 6);
        // Placed last, because the search field takes whatever the title and the buttons have left
        // of the row.
        searchEditor.setBounds (row.getX(), y, row.getWidth(), 24);
        // The area starts at y 10, so a full row ends at 38, this is 43 and the next part starts
        // at 48: the middle of the gap.
        headerBottom = h + 15;
        cutTop (area, 10);
        return;
    }

    const bool narrow = getWidth() < 420;
    const int widths[] = { narrow ? 28 : 30, narrow ? 34 : 38, narrow ? 34 : 38,
                           narrow ? 46 : 52, narrow ? 46 : 52, narrow ? 52 : 58 };

    for (size_t i = 0; i < std::size (fromRight); ++i)
    {
        if (i > 0)
            cutRight (row, narrow ? 2 : 3);

        const int width = widthForText (*fromRight[i], buttonHeight, widths[i]);
        placeInSlot (*fromRight[i], cutRight (row, width), width, y, buttonHeight);
    }

    cutRight (row, 4);
    // With two rows the buttons are served first and the title gets the rest, since the search
    // field has a row of its own.
    titleLabel.setBounds (row);
    cutTop (area, 5);
    const auto search = cutTop (area, 24);
    searchEditor.setBounds (search);
    headerBottom = search.getBottom() + 5;
    cutTop (area, 10);
}

void RecentFilesPanel::layoutFilters (juce::Rectangle<int>& area)
{
    if (getWidth() < 500)
    {
        // Minus one stands for no sidebar.
        sidebarDividerX = -1;
        auto row = cutTop (area, 26);
        // The 15 pixels are five gaps of 3. A panel 400 wide has an area of 380, so chips are 365
        // / 6 = 60 wide; with six chips the last one takes the remaining 65, rounding included.
        const int chipWidth = juce::jmax (32, (area.getWidth() - 15) / 6);

        for (size_t i = 0; i < filterButtons.size(); ++i)
        {
            auto& chip = *filterButtons[i];
            chip.setCompact (true);

            if (i + 1 == filterButtons.size())
            {
                chip.setBounds (row);
                break;
            }

            chip.setBounds (cutLeft (row, chipWidth));
            cutLeft (row, 3);
        }

        cutTop (area, 6);
        return;
    }

    const int sidebarWidth = juce::jmin (168, area.getWidth());
    auto sidebar = cutLeft (area, sidebarWidth);

    for (auto& button : filterButtons)
    {
        button->setCompact (false);
        button->setBounds (cutTop (sidebar, 30));
        cutTop (sidebar, 4);
    }

    // In panel coordinates a full sidebar ends at 178 and the list starts at 188, so the divider
    // at 182 falls inside the gap.
    sidebarDividerX = sidebarWidth + 14;
    cutLeft (area, 10);
}

void RecentFilesPanel::resized()
{
    auto area = juce::Rectangle<int> (10, 10, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 20));
    layoutHeader (area);
    layoutFilters (area);

    if (walkNote.isNotEmpty())
        walkNoteLabel.setBounds (cutTop (area, 20));

    // The list and the empty label share one place, and exactly one of them is shown.
    fileList->setBounds (area);
    emptyLabel.setBounds (area);
    fileList->setVisible (! visibleEntries.isEmpty());
    emptyLabel.setVisible (visibleEntries.isEmpty());
}
