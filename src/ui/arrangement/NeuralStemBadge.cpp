/*
 * Recognises neural stem clips from their track name or file path, and paints a small badge at the
 * right end of a clip header, reporting the width used so the caller can keep other content clear
 * of it.
 */
#include "ui/arrangement/NeuralStemBadge.h"

#include "ui/window/PaintedText.h"

namespace UI
{
bool isNeuralStem (const juce::String& trackName, const juce::String& clipPath)
{
    const auto path = clipPath.toLowerCase();
    return trackName.containsIgnoreCase ("neural") || trackName.containsIgnoreCase ("stem")
           || path.contains ("neural_stem_") || path.contains ("/stems/") || path.contains ("\\stems\\");
}

float paintNeuralStemBadge (juce::Graphics& g, juce::Rectangle<float> header)
{
    constexpr float width = 38.0f;

    // Leave the clip's name some room before the badge is worth its place.
    if (header.getWidth() < width + 60.0f || header.getHeight() < 14.0f)
        return 0.0f;

    // The badge sits 4 pixels in from the right and 3 from top and bottom, so a 14 pixel header
    // gives it 8. The gap is part of the returned 42. g keeps the badge's colour and font
    // afterwards.
    const auto badge = juce::Rectangle<float> (header.getRight() - width - 4.0f, header.getY() + 3.0f, width,
                                               header.getHeight() - 6.0f);
    g.setColour (juce::Colour (0xff00d4aa));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (juce::Colour (0xff1e1e1e));
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    UI::PaintedText::draw (g, "STEM", badge, juce::Justification::centred, false);
    return width + 4.0f;
}
} // namespace UI
