/*
 * The layout stacks the whole page from top to bottom with a running y, then sizes the scrolled
 * page to fit and arranges the fields inside the two form frames. Cards report their own heights,
 * and a fixed height stands in while a card does not exist. The scroll position is read before any
 * bounds change and restored, clamped, at the end. Widths and gaps shrink to what is left, so a
 * small window gives narrow or empty fields instead of negative sizes.
 */
#include "ui/agentsettings/ProvidersAuthTab.h"

#include "ui/agentsettings/UpdateCard.h"

// Where everything of the providers page sits; the page scrolls, the status line does not.

using Tab = AgentSettingsContent::ProvidersAuthTab;

namespace
{
// A gap never takes more than the space left: with a gap of 5, a space of 3 gives 3 and a space of
// -2 gives 0.
int gapUpTo (int space, int gap) { return juce::jmin (juce::jmax (0, space), gap); }

// The custom provider's and the custom agent's forms: three rows of fields each.
constexpr int frameHeight = 100;
} // namespace

void Tab::placeCard (ProvidersPageCard* card, juce::Component& placeholder, juce::Rectangle<int> area)
{
    if (card != nullptr)
        card->setBounds (area);
    else
        placeholder.setBounds (area);

    // The placeholder's first child fills it. Local bounds are used because a child is positioned
    // relative to its parent.
    if (placeholder.getNumChildComponents() > 0)
        placeholder.getChildComponent (0)->setBounds (placeholder.getLocalBounds());
}

void Tab::resized()
{
    // The counter stays raised while the viewport and page change size and is lowered on the last
    // line, so a return added in between would leave it raised.
    ++viewport.quietCounter;
    const auto remembered = viewport.getViewPosition();

    auto area = getLocalBounds().reduced (10);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    // The status line takes its strip first, which keeps it outside the scrolled area; a very low
    // window gives it less than 22.
    statusLine.setBounds (area.removeFromBottom (juce::jmin (22, area.getHeight())));
    area.removeFromBottom (gapUpTo (area.getHeight(), 4));
    viewport.setBounds (area);

    // The page is at least 240 wide. In a narrower viewport it is wider than the view, and maxX
    // below then allows a sideways position.
    const int pageWidth = juce::jmax (240, viewport.getWidth() - 18);
    const int iw = pageWidth - 8;
    updateCard->setBounds (4, 4, iw, UpdateCard::cardHeight);
    int y = 4 + UpdateCard::cardHeight + 8;

    for (int i = 0; i < dynamicRows.size(); ++i)
    {
        // A row without a stored height gets 28, so it moves y on by 32 with the gap.
        const int h = i < (int) rowHeights.size() ? rowHeights[(size_t) i] : 28;
        dynamicRows[i]->setBounds (4, y, iw, h);
        y += h + 4;
    }

    if (! dynamicRows.isEmpty())
        y += 6;

    const int s = modelStorageCard != nullptr ? modelStorageCard->getPageHeight() : 134;
    modelStorageHeading.setBounds (4, y, iw, 22);
    placeCard (modelStorageCard.get(), modelStoragePlaceholder, { 4, y + 26, iw, s });

    // The 36 is a gap of 10, the heading's 22 and 4 below it. With y = 100 and s = 134 the heading
    // sits at 270 and the card at 296.
    const int r = y + 26 + s + 36;
    rsiHeading.setBounds (4, y + 26 + s + 10, iw, 22);
    placeCard (rsiCard.get(), rsiPlaceholder, { 4, r, iw, rsiCard != nullptr ? rsiCard->getPageHeight() : 238 });

    const int n = neuralStemsCard != nullptr ? neuralStemsCard->getPageHeight() : 282;
    // The 248 is the RSI card's height of 238 plus a gap of 10. It does not follow getPageHeight,
    // so it has to change together with RsiLocalModelsCard::preferredHeight.
    neuralStemsHeading.setBounds (4, r + 248, iw, 22);
    placeCard (neuralStemsCard.get(), neuralStemsPlaceholder, { 4, r + 274, iw, n });
    const int u = r + 274 + n;

    byokHeading.setBounds (4, u + 10, iw, 22);
    byokFrame.setBounds (4, u + 36, iw, frameHeight);
    registryHeading.setBounds (4, u + 46 + frameHeight, iw, 22);
    registryFrame.setBounds (4, u + 72 + frameHeight, iw, frameHeight);
    // The second frame ends at u + 272 and the page at u + 284, which leaves 12 below it. The page
    // is never lower than the viewport.
    page.setSize (pageWidth, juce::jmax (viewport.getHeight(), u + 84 + 2 * frameHeight));

    // The fields are measured from their frames, so both frames need their bounds first.
    layoutByokFrame();
    layoutRegistryFrame();

    if (viewport.getHeight() > 0)
    {
        if (isHighlightActive())
        {
            viewport.setViewPositionQuietly (0, juce::jmax (0, neuralStemsHeading.getY() - 8));
        }
        else
        {
            // The page may have become shorter: at 900 high in a view of 400, a remembered y of
            // 620 becomes 500.
            const int maxX = juce::jmax (0, page.getWidth() - viewport.getViewWidth());
            const int maxY = juce::jmax (0, page.getHeight() - viewport.getViewHeight());
            viewport.setViewPositionQuietly (juce::jlimit (0, maxX, remembered.x), juce::jlimit (0, maxY, remembered.y));
        }
    }

    viewport.quietCounter = juce::jmax (0, viewport.quietCounter - 1);
}

void Tab::layoutByokFrame()
{
    // Three rows, so each field is wide enough for its hint: the name and its preset, the model,
    // then the address and Add.
    const int v = juce::jmax (0, byokFrame.getWidth() - 16);
    const int h = juce::jmax (0, byokFrame.getHeight() - 16);
    const int r = juce::jmin (h, 24);
    // With the frame at 100, h is 84 and three rows of 24 leave 12, so both gaps are 6 and the
    // rows start at 8, 38 and 68.
    const int gap = juce::jmin (juce::jmax (0, h - 3 * r) / 2, 6);

    // The name gets half the row but at least 120: for v = 216 it takes 120, and after the gap of
    // 5 the preset box gets the remaining 91.
    const int nameWidth = juce::jmin (v, juce::jmax (120, v / 2));
    instanceNameEditor.setBounds (8, 8, nameWidth, r);
    int x = 8 + nameWidth;
    x += gapUpTo (8 + v - x, 5);
    presetBox.setBounds (x, 8, juce::jmax (0, 8 + v - x), r);

    const int y2 = 8 + r + gap;
    modelIdEditor.setBounds (8, y2, v, r);

    const int y3 = y2 + r + gap;
    // The last row gets only the height still left inside the frame, down to 0.
    const int h3 = juce::jmax (0, juce::jmin (8 + h - y3, 24));
    const int buttonWidth = juce::jmin (v, 84);
    addByokButton.setBounds (8 + v - buttonWidth, y3, buttonWidth, h3);
    const int space = v - buttonWidth;
    baseUrlEditor.setBounds (8, y3, juce::jmax (0, space - gapUpTo (space, 6)), h3);
}

void Tab::layoutRegistryFrame()
{
    // Three rows: the registry and its Add, then the custom agent's name and command, then its
    // environment and Add.
    const int v = juce::jmax (0, registryFrame.getWidth() - 16);
    const int h = juce::jmax (0, registryFrame.getHeight() - 16);
    const int r = juce::jmin (h, 24);
    const int gap = juce::jmin (juce::jmax (0, h - 3 * r) / 2, 6);

    const int addWidth = juce::jmin (v, 126);
    addRegistryButton.setBounds (8 + v - addWidth, 8, addWidth, r);
    int space = v - addWidth;
    registryBox.setBounds (8, 8, juce::jmax (0, space - gapUpTo (space, 6)), r);

    const int y2 = 8 + r + gap;
    // The name takes 26 percent of the row but at least 100: 156 for v = 600, and 100 for v = 216.
    // The command gets the rest.
    const int nameWidth = juce::jmin (v, juce::jmax (100, v * 26 / 100));
    customNameEditor.setBounds (8, y2, nameWidth, r);
    int x = 8 + nameWidth;
    x += gapUpTo (8 + v - x, 5);
    commandEditor.setBounds (x, y2, juce::jmax (0, 8 + v - x), r);

    const int y3 = y2 + r + gap;
    const int h3 = juce::jmax (0, juce::jmin (8 + h - y3, 24));
    const int acpWidth = juce::jmin (v, 74);
    addAcpButton.setBounds (8 + v - acpWidth, y3, acpWidth, h3);
    // The space is measured again because this row's button is narrower than the registry row's.
    space = v - acpWidth;
    envEditor.setBounds (8, y3, juce::jmax (0, space - gapUpTo (space, 6)), h3);
}
