/*
 * Places and paints the prompt panel for its size, mode and collapsed state. resized() hides all
 * children, sets the header at the top and the status line at the bottom, and gives the room
 * between them to layoutChat() or layoutBuilder(). Chat is stacked from the bottom up so that the
 * cards get what is left; Builder runs from the top down and its composer takes the spare height.
 * Both draw bands from a small cursor struct, so the order of take() calls fixes the order on
 * screen. paint() repeats some of resized()'s offsets, which must change together.
 */
#include "ui/prompt/PromptPanel.h"

#include "ui/Palette.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/ComboBoxWidth.h"
#include "ui/prompt/PromptPanelControls.h"
#include "util/ThreadChecks.h"
#include "ui/window/PaintedText.h"

// Where every control goes in Chat and Builder mode, the painting, and the chat's card stack.

namespace
{
/** What is left of a column laid out from the bottom up. */
struct BottomUp
{
    // Both are y positions in the panel, and bottom is exclusive, so left() is their difference,
    // never below 0.
    int top, bottom;
    int taken = 0;

    /** The y of the band of (at most) h pixels taken from the bottom; `taken` is its height. */
    int take (int h)
    {
        // With 10 px left, take (30) takes 10 and bottom meets top; later bands come out 0 high.
        // Each call overwrites taken, so callers read it before the next take().
        taken = juce::jmin (h, left());
        bottom -= taken;
        return bottom;
    }

    int left() const noexcept { return juce::jmax (0, bottom - top); }
};

/** What is left of a column laid out from the top down. */
struct TopDown
{
    int top, bottom;

    int take (int h)
    {
        // Returns the y but not the height; a caller that needs the clamped height reads left()
        // first, as band() does.
        const int y = top;
        top += juce::jmin (h, left());
        return y;
    }

    int left() const noexcept { return juce::jmax (0, bottom - top); }
};

} // namespace

void PromptPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int l = juce::jmax (0, w - 16);

    // Controls of the other mode or of the expanded panel would otherwise stay on screen; the
    // branches below show what they place.
    for (auto* c : getChildren())
        c->setVisible (false);

    if (sidebarCollapsed)
    {
        collapseButton->setVisible (true);
        collapseButton->setBounds (3, 6, juce::jmax (0, w - 6), juce::jmin (28, juce::jmax (0, h - 12)));
        return;
    }

    // Header: mode and provider, the chevron at the right end.
    const int rowHeight = h < 13 ? 0 : juce::jmin (h, 40) - 12;
    // Widths are taken from the right and clamped to what remains. At 300 px wide, l is 284, the
    // chevron starts at 264 and a, shared by the two boxes, is 252.
    const int chevron = juce::jmin (l, 28);
    collapseButton->setBounds (8 + l - chevron, 6, chevron, rowHeight);
    const int a = l - chevron - juce::jmin (l - chevron, 4);
    const int mode = juce::jmin (a, comboBoxTextWidth (workspaceModeBox, 64, juce::jmin (a / 2, 96)));
    workspaceModeBox.setBounds (8, 6, mode, rowHeight);
    const int gap = juce::jmin (a - mode, 6);
    providerBox.setBounds (8 + mode + gap, 6, juce::jmax (0, a - mode - gap), rowHeight);

    for (auto* c : std::initializer_list<juce::Component*> { collapseButton.get(), &workspaceModeBox, &providerBox })
        c->setVisible (true);

    int top = juce::jmin (h, 40);
    int free = h - top;

    if (workspaceMode == 0)
    {
        // Second row: approval mode, Threads, Settings.
        const int r = juce::jmin (free, 32);
        const int v = juce::jmax (0, r - 6);
        const int y = top + 3;
        const int settings = juce::jmin (l, 64);
        settingsButton.setBounds (8 + l - settings, y, settings, v);
        const int gapBeforeSettings = juce::jmin (4, l - settings);
        const int threads = juce::jmin (l - settings - gapBeforeSettings, 62);
        threadsButton.setBounds (8 + l - settings - gapBeforeSettings - threads, y, threads, v);
        const int rest = l - settings - gapBeforeSettings - threads;
        agencyModeBox.setBounds (8, y, juce::jmax (0, rest - juce::jmin (rest, 6)), v);

        for (auto* c : std::initializer_list<juce::Component*> { &settingsButton, &threadsButton, &agencyModeBox })
            c->setVisible (true);

        top += r;
        free -= r;
    }

    // Status line under everything; the status gets the room it needs, the detail the rest.
    const int inner = juce::jmax (0, free - 10);
    const int statusHeight = juce::jmin (inner, 18);
    const int statusY = top + 5 + inner - statusHeight;
    // At 600 px high in Chat, top is 72 and inner 518: the status runs from 577 to 595, and the
    // content gets 497 px from y 77.
    statusLine.place (8, statusY, l, statusHeight);

    const int contentHeight = inner - statusHeight - juce::jmin (inner - statusHeight, 3);

    if (workspaceMode == 0)
        layoutChat (top + 5, contentHeight);
    else
        layoutBuilder (top + 5, contentHeight);

    // Must follow the layout, because layoutBuilder() shows generateButton even while generating;
    // the two buttons share one place.
    generateButton.setVisible (! generating);
    cancelButton.setVisible (generating);
}

int PromptPanel::composerLimitFor (int columnHeight, bool oneRow) const
{
    // Keeps room for the other bands and the cards: a 497 px column in one row with the field
    // closed allows 317, which leaves the cards 79. A second option row costs 28 more. The floor
    // of 52 wins in a short column, where take() does the clamping.
    return juce::jmax (52, columnHeight - 156 - (oneRow ? 24 : 52) - (exclude.isOpen() ? 30 : 0));
}

void PromptPanel::layoutChat (int top, int height)
{
    const int l = juce::jmax (0, getWidth() - 16);
    BottomUp column { top, top + height };

    // Ask, with Generate or Cancel beside it.
    const int askY = column.take (30);
    const int askHeight = column.taken;
    // Ask gets 42% but at least 86 px if l allows: with l at 284 it is 116, and Generate gets 162
    // after the gap.
    const int ask = juce::jmin (l, juce::jmax (86, (l - 6) * 42 / 100));
    askButton.setBounds (8, askY, ask, askHeight);
    const int askGap = juce::jmin (l - ask, 6);
    generateButton.setBounds (8 + ask + askGap, askY, juce::jmax (0, l - ask - askGap), askHeight);
    cancelButton.setBounds (generateButton.getBounds());
    column.take (4);

    const int durationWidth = durationControls.getBoxWidth();
    const int takesWidth = takesControls.getBoxWidth();
    // At this threshold 200 px remain after the two boxes, and the three buttons with their gaps
    // use 192, so none is squeezed.
    const bool oneRow = l >= durationWidth + takesWidth + 204;

    // A stored height below 52 is raised to 52; a larger one is cut here without changing
    // composerHeight, so it returns when the panel grows.
    const int composer = composerHeight < 52 ? 52 : juce::jmin (composerLimitFor (height, oneRow), composerHeight);
    const int composerY = column.take (composer);
    composerEditor.setBounds (8, composerY, l, column.taken);

    column.take (4);
    const int contextY = column.take (21);
    contextButton.setBounds (8, contextY, l, column.taken);
    column.take (4);

    const int optionsY = column.take (24);
    const int d = juce::jmin (l, durationWidth);
    const int g = juce::jmin (l - d, 4);
    const int k = juce::jmin (l - d - g, takesWidth);

    if (oneRow)
    {
        durationControls.placeBox ({ 8, optionsY, d, 24 });
        takesControls.placeBox ({ 8 + d + g, optionsY, k, 24 });
        int right = 8 + l;
        int space = juce::jmax (0, right - (8 + d + g + k));
        const int analyze = juce::jmin (space, 64);
        analyzeButton.setBounds (right - analyze, optionsY, analyze, 24);
        right -= analyze + 4;
        space = juce::jmax (0, space - analyze - 4);
        const int history = juce::jmin (space, 58);
        historyButton.setBounds (right - history, optionsY, history, 24);
        right -= history + 4;
        space = juce::jmax (0, space - history - 4);
        const int excludeWidth = juce::jmin (space, 62);
        exclude.placeButton ({ right - excludeWidth, optionsY, excludeWidth, 24 });
    }
    else
    {
        // With l at 284 each button is 92 wide; Analyze takes what the division leaves over.
        const int third = (l - 8) / 3;
        const int excludeWidth = juce::jmin (l, third);
        exclude.placeButton ({ 8, optionsY, excludeWidth, 24 });
        int x = 8 + excludeWidth + 4;
        const int history = juce::jmax (0, juce::jmin (8 + l - x, third));
        historyButton.setBounds (x, optionsY, history, 24);
        x += history + 4;
        analyzeButton.setBounds (x, optionsY, juce::jmax (0, 8 + l - x), 24);

        column.take (4);
        // Taken later from the bottom, so this row lies above the buttons.
        const int secondY = column.take (24);
        durationControls.placeBox ({ 8, secondY, d, 24 });
        takesControls.placeBox ({ 8 + d + g, secondY, k, 24 });
    }

    // The field opens above the option rows, out of the chat's room, so that the Exclude button
    // and its row stay under the pointer that toggled it.
    if (exclude.isOpen())
    {
        column.take (4);
        const int excludeY = column.take (24);
        exclude.placeField ({ 8, excludeY, l, column.taken });
    }

    column.take (2);
    const int handleY = column.take (10);
    resizeHandle->setBounds (8, handleY, l, column.taken);

    chatCards->getViewport().setBounds (8, top, l, column.left() - juce::jmin (column.left(), 2));

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &askButton, &composerEditor, &contextButton, &analyzeButton, &historyButton,
             resizeHandle.get(), &chatCards->getViewport() })
        c->setVisible (true);

    chatCards->layout (false, nullptr);
}

void PromptPanel::layoutBuilder (int top, int height)
{
    const int l = juce::jmax (0, getWidth() - 16);
    TopDown column { top, top + height };

    // The next band of (at most) h pixels across the column.
    const auto band = [&column, l] (int h)
    {
        const int taken = juce::jmin (h, column.left());
        const int y = column.take (h);
        return juce::Rectangle<int> (8, y, l, taken);
    };

    const auto place = [&band] (juce::Component& c, int h, int x = 8, int w = -1)
    {
        auto area = band (h);
        c.setBounds (x, area.getY(), w < 0 ? area.getWidth() : w, area.getHeight());
        c.setVisible (true);
    };

    place (promptLabel, 20);
    column.take (4);
    // Leaves 292 px for the bands below, which use 278. With 505 px left the composer gets 213; it
    // holds 64 while there is room, and then the lower bands run short.
    place (composerEditor, juce::jmin (column.left(), juce::jmax (column.left() - 292, 64)));

    column.take (8);
    const auto tagsLabel = band (18);
    column.take (4);
    quickTags.place (tagsLabel, band (54));

    column.take (8);
    exclude.placeLabel (band (18));
    column.take (2);
    exclude.placeField (band (26));

    column.take (8);
    durationControls.placeSlider (band (26));
    column.take (6);
    takesControls.placeSlider (band (26));

    column.take (10);
    place (generateButton, 32);
    cancelButton.setBounds (generateButton.getBounds());

    column.take (6);
    // Saved before place() moves column.top, so both buttons share a row.
    const int rowY = column.top;
    const int history = juce::jmin (l, (l - 6) / 2);
    place (historyButton, 26, 8, history);
    const int gap = juce::jmin (6, l - history);
    analyzeButton.setBounds (8 + history + gap, rowY, juce::jmax (0, l - history - gap), historyButton.getHeight());
    analyzeButton.setVisible (true);
}

//==============================================================================
void PromptPanel::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (Palette::panelBackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    // The drop hint replaces the border, title and separator, also while collapsed.
    if (fileDragHover)
    {
        const juce::Colour highlight (0xffe67e22);
        g.setColour (highlight);
        g.drawRoundedRectangle (1.5f, 1.5f, w - 3.0f, h - 3.0f, 8.0f, 3.0f);
        g.setColour (highlight.withAlpha ((juce::uint8) 0x1f));
        g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 8.0f);
        g.setColour (highlight);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        UI::PaintedText::draw (g, "Drop audio file to analyze", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (juce::Colour (Palette::frameOutline));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.0f);

    if (sidebarCollapsed)
    {
        g.setColour (juce::Colour (Palette::secondaryText));
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        // The text box is 140 by 20 and turned a quarter turn to the left about its centre, so the
        // title reads upwards; the saved state undoes the transform.
        const juce::Point<float> centre (w / 2.0f, h / 2.0f + 16.0f);
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centre.x, centre.y));
        UI::PaintedText::draw (g, "ORVANE AGENT", juce::Rectangle<float> (140.0f, 20.0f).withCentre (centre),
                    juce::Justification::centred, true);
        return;
    }

    // Skips the line when the 8 px margins leave no width.
    if (getWidth() - 8 > 8)
    {
        g.setColour (juce::Colour (Palette::frameOutline).withAlpha ((juce::uint8) 0xbf));
        // Chat's 72 is the 40 px header plus the 32 px second row; Builder has the header alone,
        // and the line sits 2 px below it.
        g.fillRect (8, workspaceMode == 0 ? 72 : 42, getWidth() - 16, 1);
    }
}
