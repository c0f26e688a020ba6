#include "ui/arrangement/BarNumberGlyphs.h"

#include "ui/window/PaintedText.h"

namespace UI
{
void BarNumberGlyphs::draw (juce::Graphics& g, int barNumber, juce::Rectangle<float> area,
                            juce::Justification justification)
{
    auto& context = g.getInternalContext();

    if (! context.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    // The layout depends on nothing else, so another font or width starts afresh.
    if (! (context.getFont() == font) || area.getWidth() != width)
    {
        laidOut.clear();
        font = context.getFont();
        width = area.getWidth();
    }

    auto found = laidOut.find (barNumber);

    if (found == laidOut.end())
    {
        // As drawText lays it out: from the origin, then justified into its box.
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (font, juce::String (barNumber), 0.0f, 0.0f, width, false);
        found = laidOut.emplace (barNumber, std::move (arrangement)).first;
    }

    if (PaintedText::isWatching())
        PaintedText::noteIfCut (font, juce::String (barNumber), area);

    placed = found->second;
    placed.justifyGlyphs (0, placed.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification);
    placed.draw (g);
}
} // namespace UI
