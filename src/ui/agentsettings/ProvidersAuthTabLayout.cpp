#include "ui/agentsettings/ProvidersAuthTab.h"

#include "ui/agentsettings/UpdateCard.h"

// Where everything of the providers page sits; the page scrolls, the status line does not.

using Tab = AgentSettingsContent::ProvidersAuthTab;

namespace
{
int gapUpTo (int space, int gap) { return juce::jmin (juce::jmax (0, space), gap); }
} // namespace

void Tab::placeCard (ProvidersPageCard* card, juce::Component& placeholder, juce::Rectangle<int> area)
{
    if (card != nullptr)
        card->setBounds (area);
    else
        placeholder.setBounds (area);

    if (placeholder.getNumChildComponents() > 0)
        placeholder.getChildComponent (0)->setBounds (placeholder.getLocalBounds());
}

void Tab::resized()
{
    ++viewport.quietCounter;
    const auto remembered = viewport.getViewPosition();

    auto area = getLocalBounds().reduced (10);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    statusLine.setBounds (area.removeFromBottom (juce::jmin (22, area.getHeight())));
    area.removeFromBottom (gapUpTo (area.getHeight(), 4));
    viewport.setBounds (area);

    const int pageWidth = juce::jmax (240, viewport.getWidth() - 18);
    const int iw = pageWidth - 8;
    updateCard->setBounds (4, 4, iw, UpdateCard::cardHeight);
    int y = 4 + UpdateCard::cardHeight + 8;

    for (int i = 0; i < dynamicRows.size(); ++i)
    {
        const int h = i < (int) rowHeights.size() ? rowHeights[(size_t) i] : 28;
        dynamicRows[i]->setBounds (4, y, iw, h);
        y += h + 4;
    }

    if (! dynamicRows.isEmpty())
        y += 6;

    const int s = modelStorageCard != nullptr ? modelStorageCard->getPageHeight() : 134;
    modelStorageHeading.setBounds (4, y, iw, 22);
    placeCard (modelStorageCard.get(), modelStoragePlaceholder, { 4, y + 26, iw, s });

    const int r = y + 26 + s + 36;
    rsiHeading.setBounds (4, y + 26 + s + 10, iw, 22);
    placeCard (rsiCard.get(), rsiPlaceholder, { 4, r, iw, rsiCard != nullptr ? rsiCard->getPageHeight() : 238 });

    const int n = neuralStemsCard != nullptr ? neuralStemsCard->getPageHeight() : 282;
    neuralStemsHeading.setBounds (4, r + 248, iw, 22);
    placeCard (neuralStemsCard.get(), neuralStemsPlaceholder, { 4, r + 274, iw, n });
    const int u = r + 274 + n;

    byokHeading.setBounds (4, u + 10, iw, 22);
    byokFrame.setBounds (4, u + 36, iw, 70);
    registryHeading.setBounds (4, u + 116, iw, 22);
    registryFrame.setBounds (4, u + 142, iw, 70);
    page.setSize (pageWidth, juce::jmax (viewport.getHeight(), u + 224));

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
            const int maxX = juce::jmax (0, page.getWidth() - viewport.getViewWidth());
            const int maxY = juce::jmax (0, page.getHeight() - viewport.getViewHeight());
            viewport.setViewPositionQuietly (juce::jlimit (0, maxX, remembered.x), juce::jlimit (0, maxY, remembered.y));
        }
    }

    viewport.quietCounter = juce::jmax (0, viewport.quietCounter - 1);
}

void Tab::layoutByokFrame()
{
    const int v = juce::jmax (0, byokFrame.getWidth() - 16);
    const int h = juce::jmax (0, byokFrame.getHeight() - 16);
    const int r = juce::jmin (h, 24);

    int x = 8;
    const int nameWidth = juce::jmin (v, juce::jmax (120, v * 34 / 100));
    instanceNameEditor.setBounds (x, 8, nameWidth, r);
    x += nameWidth;
    int rest = 8 + v - x;
    x += gapUpTo (rest, 5);
    rest = 8 + v - x;
    const int presetWidth = juce::jmin (rest, juce::jmax (130, v * 34 / 100));
    presetBox.setBounds (x, 8, presetWidth, r);
    x += presetWidth;
    x += gapUpTo (8 + v - x, 5);
    modelIdEditor.setBounds (x, 8, juce::jmax (0, 8 + v - x), r);

    const int gap = juce::jmin (h - r, 6);
    const int y2 = 8 + r + gap;
    const int h2 = juce::jmax (0, juce::jmin (h - r - gap, 24));
    const int buttonWidth = juce::jmin (v, 84);
    addByokButton.setBounds (8 + v - buttonWidth, y2, buttonWidth, h2);
    const int space = v - buttonWidth;
    baseUrlEditor.setBounds (8, y2, juce::jmax (0, space - gapUpTo (space, 6)), h2);
}

void Tab::layoutRegistryFrame()
{
    const int v = juce::jmax (0, registryFrame.getWidth() - 16);
    const int h = juce::jmax (0, registryFrame.getHeight() - 16);
    const int r = juce::jmin (h, 24);

    const int addWidth = juce::jmin (v, 126);
    addRegistryButton.setBounds (8 + v - addWidth, 8, addWidth, r);
    int space = v - addWidth;
    registryBox.setBounds (8, 8, juce::jmax (0, space - gapUpTo (space, 6)), r);

    const int gap = juce::jmin (h - r, 6);
    const int y2 = 8 + r + gap;
    const int h2 = juce::jmax (0, juce::jmin (h - r - gap, 24));
    const int acpWidth = juce::jmin (v, 74);
    addAcpButton.setBounds (8 + v - acpWidth, y2, acpWidth, h2);
    space = v - acpWidth;
    space -= gapUpTo (space, 6);

    int x = 8;
    const int nameWidth = juce::jmin (space, juce::jmax (100, space * 26 / 100));
    customNameEditor.setBounds (x, y2, nameWidth, h2);
    x += nameWidth;
    x += gapUpTo (8 + space - x, 5);
    const int commandWidth = juce::jmin (juce::jmax (0, 8 + space - x), juce::jmax (130, space * 39 / 100));
    commandEditor.setBounds (x, y2, commandWidth, h2);
    x += commandWidth;
    x += gapUpTo (8 + space - x, 5);
    envEditor.setBounds (x, y2, juce::jmax (0, 8 + space - x), h2);
}
