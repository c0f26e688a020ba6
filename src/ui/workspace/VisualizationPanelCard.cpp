/*
 * Keeps the texts of the last generation and paints them as a small card. showLastGeneration
 * stores the trimmed texts on the message thread, then asks for layout and a repaint.
 * drawLastGenerationCard reads those fields while painting, so new values show on the next paint.
 * It works down the card row by row from a shrinking height, and drawDiagnosticChip eats the title
 * row from its right end.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
constexpr juce::uint32 cardFace = 0xff303036;
constexpr juce::uint32 accentBlue = 0xff1e90ff;
constexpr juce::uint32 purple = 0xff9b59b6;
} // namespace

void VisualizationPanel::showLastGeneration (const juce::String& sourceLabel,
                                             const juce::String& outputFile,
                                             const juce::String& renderer,
                                             const juce::String& stage,
                                             const juce::String& diagnostics)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    cardSource = sourceLabel.trim();
    cardOutput = outputFile.trim();
    cardRenderer = renderer.trim();
    cardStage = stage.trim();
    cardDiagnostics = diagnostics.trim();
    cardShown = true;
    resized();
    repaint();
}

juce::Colour VisualizationPanel::getLastGenerationAccent() const
{
    // Any source text containing "backend", in any case, gets the success colour; everything else,
    // an empty source included, gets the warning colour.
    return Palette::colour (cardSource.containsIgnoreCase ("backend") ? Palette::success : Palette::warning);
}

juce::String VisualizationPanel::getLastGenerationOutputText() const
{
    return "Output: " + (cardOutput.isNotEmpty() ? cardOutput : juce::String ("(output file not reported)"));
}

juce::String VisualizationPanel::getLastGenerationDiagnosticsText() const
{
    return cardDiagnostics.isNotEmpty() ? cardDiagnostics
                                        : juce::String ("Diagnostics: no compact render diagnostics reported");
}

int VisualizationPanel::drawDiagnosticChip (juce::Graphics& g,
                                            juce::Rectangle<int>& area,
                                            const juce::String& text,
                                            juce::Colour colour)
{
    // Returns 0 and leaves area untouched when nothing is drawn, which the caller uses to tell a
    // chip that did not fit.
    if (text.isEmpty() || area.getWidth() < 44)
        return 0;

    // Estimates 6.2 pixels a character plus 16 of padding instead of measuring the font: 10
    // characters give 62 + 16 = 78, while 4 give 41 and are raised to 44.
    const int estimated = (int) std::lround (text.length() * 10.0 * 0.62) + 16;
    const int pw = juce::jmin (area.getWidth(), juce::jmax (44, estimated));
    const juce::Rectangle<int> pill (area.getRight() - pw, area.getY(), pw, 18);
    // setWidth keeps the left edge, so the chip and then a gap of up to 4 pixels come off the
    // right. Taking at most what is left keeps the width from going negative.
    area.setWidth (area.getWidth() - pw);
    area.setWidth (area.getWidth() - juce::jmin (4, area.getWidth()));

    g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
    g.fillRoundedRectangle (pill.toFloat(), 4.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 0xb8));
    g.drawRoundedRectangle (pill.toFloat(), 4.0f, 1.0f);
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    UI::PaintedText::draw (g, text, pill.getX() + 4, pill.getY(), juce::jmax (0, pw - 8), 18, juce::Justification::centred, true);
    return pw;
}

void VisualizationPanel::drawLastGenerationCard (juce::Graphics& g, juce::Rectangle<int> card)
{
    if (card.getWidth() <= 0 || card.getHeight() <= 0)
        return;

    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    const auto accent = getLastGenerationAccent();

    g.setColour (juce::Colour (cardFace).withAlpha ((juce::uint8) 0xf5));
    g.fillRoundedRectangle (card.toFloat(), 8.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x9e));
    // Moving in by half a pixel puts the one-pixel outline wholly inside the card.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 8.0f, 1.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xc7));
    g.fillRoundedRectangle ((float) x + 4, (float) y + 4, (float) juce::jmin (4, juce::jmax (0, w - 8)),
                            (float) juce::jmax (0, h - 8), 4.0f);

    int iw = juce::jmax (0, w - 24);
    int ih = juce::jmax (0, h - 16);
    // For a card 400 wide, iw goes from 376 to 368 and x0 is x + 20; the title takes 180 and
    // leaves 188 for the chips.
    const int inset = juce::jmin (8, iw);
    const int x0 = x + 12 + inset;
    iw -= inset;
    int rowTop = y + 8;

    const int th = juce::jmin (20, ih);
    ih -= th;
    const int tw = juce::jmin (iw, juce::jmin (180, iw / 2));
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    UI::PaintedText::draw (g, "Last Generation", x0, rowTop, tw, th, juce::Justification::centredLeft, true);

    juce::Rectangle<int> pills (x0 + tw, rowTop, iw - tw, th);

    // Chips run from right to left: source, stage, renderer. An empty text is passed over, but a
    // chip that does not fit stops those after it, so the source has first claim on the space.
    if (drawDiagnosticChip (g, pills, cardSource, accent) > 0 || cardSource.isEmpty())
        if (cardStage.isEmpty() || drawDiagnosticChip (g, pills, "Stage: " + cardStage, juce::Colour (purple)) > 0)
            if (cardRenderer.isNotEmpty())
                drawDiagnosticChip (g, pills, "Renderer: " + cardRenderer, juce::Colour (accentBlue));

    rowTop += th;
    const int oh = juce::jmin (20, ih);
    ih -= oh;
    g.setColour (Palette::colour (Palette::primaryText));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    UI::PaintedText::draw (g, getLastGenerationOutputText(), x0, rowTop, iw, oh, juce::Justification::centredLeft, true);
    rowTop += oh;

    // Diagnostics get only the height left over: a card 60 high has 44 inside, so two rows of 20
    // leave 4.
    if (ih > 0)
    {
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (juce::Font (10.0f));
        UI::PaintedText::draw (g, getLastGenerationDiagnosticsText(), x0, rowTop, iw, ih, juce::Justification::centredLeft, true);
    }
}
