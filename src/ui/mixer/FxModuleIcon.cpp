/*
 * Draws a small line glyph for an effect type with JUCE paths. The type text is normalised first,
 * then a chain of comparisons picks the picture, and an unknown type gets a plain diamond. The
 * pictures share one box centred in the area, one stroke style and two helper lambdas, and place
 * their points as fractions of the box plus small fixed offsets. Secondary parts use the same
 * colour at lower opacity.
 */
#include "ui/mixer/FxModuleCatalogue.h"

namespace
{
juce::Colour withAlpha (juce::Colour c, float alpha) { return c.withAlpha (alpha); }

juce::Colour brighter (juce::Colour c) { return FxColours::brighterAccent (c); }
} // namespace

void drawFxModuleIcon (juce::Graphics& g, const juce::String& type, juce::Rectangle<float> area, juce::Colour colour)
{
    // The box is capped at 24 by 16, so a larger area only adds margin: a 40 by 30 area at the
    // origin gives L 8, R 32, T 7 and B 23.
    const float W = juce::jmin (area.getWidth(), 24.0f);
    const float H = juce::jmin (area.getHeight(), 16.0f);
    const float cx = area.getCentreX(), cy = area.getCentreY();
    const float L = cx - W / 2, R = cx + W / 2, T = cy - H / 2, B = cy + H / 2;
    const juce::PathStrokeType stroke (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto id = normaliseFxModuleType (type);

    const auto strokePath = [&] (const juce::Path& p, juce::Colour c)
    {
        g.setColour (c);
        g.strokePath (p, stroke);
    };
    // The y is cut to a whole number so that, at a scale of 1, the line fills one pixel row
    // instead of blurring over two.
    const auto hLine = [&] (float y, juce::Colour c)
    {
        g.setColour (c);
        g.fillRect (L, (float) (int) y, W, 1.0f);
    };

    juce::Path p;

    if (id == "clipper")
    {
        // The faint lines mark the two limits. The curve is flat for 28 percent of the width at
        // each end, with a steep S between.
        hLine (T + 1.5f, withAlpha (colour, 0.45f));
        hLine (B - 1.5f, withAlpha (colour, 0.45f));
        p.startNewSubPath (L, B - 2);
        p.lineTo (L + 0.28f * W, B - 2);
        p.cubicTo (L + 0.36f * W, B - 2, R - 0.36f * W, T + 2, R - 0.28f * W, T + 2);
        p.lineTo (R, T + 2);
        strokePath (p, colour);
    }
    else if (id == "transient")
    {
        // The peak lies at 22 percent of the width, and the dot drawn afterwards is centred on
        // that same x, so both numbers have to change together.
        p.startNewSubPath (L, B - 1);
        p.lineTo (L + 0.22f * W, T);
        p.lineTo (L + 0.44f * W, cy + 0.05f * H);
        p.quadraticTo (R - 0.2f * W, cy + 0.12f * H, R, B - 1);
        strokePath (p, colour);
        g.fillEllipse (L + 0.22f * W - 2, T - 1.5f, 4, 4);
    }
    else if (id == "ms")
    {
        // The axis goes down before the diamond so that the outline covers it where they meet.
        g.setColour (withAlpha (colour, 0.55f));
        g.fillRect (cx, T, 1.0f, H);
        p.startNewSubPath (cx, T + 1);
        p.lineTo (R - 1, cy);
        p.lineTo (cx, B - 1);
        p.lineTo (L + 1, cy);
        p.closeSubPath();
        strokePath (p, colour);
    }
    else if (id == "multiband")
    {
        // The bands need separate paths because each is stroked in its own colour; the later ones
        // lie on top where they cross.
        juce::Path low, mid, high;
        low.startNewSubPath (L, T + 2);
        low.quadraticTo (L + 0.32f * W, T + 2, cx - 0.05f * W, B - 1);
        mid.startNewSubPath (L + 0.2f * W, B - 1);
        mid.quadraticTo (cx, T - 1, R - 0.2f * W, B - 1);
        high.startNewSubPath (cx + 0.05f * W, B - 1);
        high.quadraticTo (R - 0.32f * W, T + 2, R, T + 2);
        strokePath (low, withAlpha (colour, 0.75f));
        strokePath (mid, colour);
        strokePath (high, brighter (colour));
    }
    else if (id == "eq")
    {
        p.startNewSubPath (L, cy + 0.2f * H);
        p.cubicTo (L + 0.25f * W, cy + 0.2f * H, L + 0.3f * W, T, cx, T + 0.1f * H);
        p.cubicTo (R - 0.3f * W, T, R - 0.25f * W, B - 0.1f * H, R, cy);
        strokePath (p, colour);
    }
    else if (id == "compressor")
    {
        // The first half climbs 0.6 H and the second only 0.25 H, which makes the bend that the
        // dot sits on.
        p.startNewSubPath (L, B);
        p.lineTo (cx, cy - 0.1f * H);
        p.lineTo (R, T + 0.15f * H);
        strokePath (p, colour);
        g.fillEllipse (cx - 2.2f, cy - 0.1f * H - 2.2f, 4.4f, 4.4f);
    }
    else if (id == "reverb")
    {
        // Sizing by the shorter side keeps the rings circular: in a 24 by 16 box their radii are
        // 3.52 and 7.68.
        const float m = juce::jmin (W, H);
        g.setColour (colour);
        g.fillEllipse (cx - 2, cy - 2, 4, 4);
        g.drawEllipse (cx - 0.22f * m, cy - 0.22f * m, 0.44f * m, 0.44f * m, 1.4f);
        g.setColour (withAlpha (colour, 0.6f));
        g.drawEllipse (cx - 0.48f * m, cy - 0.48f * m, 0.96f * m, 0.96f * m, 1.3f);
    }
    else if (id == "delay")
    {
        const float heights[] = { 1.0f, 0.72f, 0.48f, 0.28f };
        const float alphas[] = { 1.0f, 0.82f, 0.64f, 0.46f };

        for (int i = 0; i < 4; ++i)
        {
            const float h = heights[i] * H;
            g.setColour (withAlpha (colour, alphas[i]));
            // The spacing puts the first bar at L and ends the last at R: with W 24 the step is
            // about 7.13, so the last bar starts at 21.4 and ends at 24.
            g.fillRoundedRectangle (L + (float) i * (W - 2.6f) / 3.0f, B - h, 2.6f, h, 1.0f);
        }
    }
    else if (id == "saturation")
    {
        p.startNewSubPath (L, B);
        p.cubicTo (L + 0.35f * W, B, L + 0.35f * W, T, R, T);
        strokePath (p, colour);
    }
    else if (id == "limiter")
    {
        // The faint line marks the ceiling, and the curve runs flat just under it.
        hLine (T + 1, withAlpha (colour, 0.55f));
        p.startNewSubPath (L, B);
        p.lineTo (cx - 0.1f * W, T + 2);
        p.lineTo (R, T + 2);
        strokePath (p, colour);
    }
    else if (id == "chorus")
    {
        p.startNewSubPath (L, cy);
        p.cubicTo (L + 0.25f * W, T, R - 0.25f * W, B, R, cy);
        strokePath (p, colour);
        // The second voice is a copy of the finished path, moved down 2.5 and drawn fainter.
        juce::Path lower (p);
        lower.applyTransform (juce::AffineTransform::translation (0.0f, 2.5f));
        strokePath (lower, withAlpha (colour, 0.55f));
    }
    else if (id == "filter")
    {
        p.startNewSubPath (L, cy);
        p.lineTo (cx - 0.08f * W, cy);
        // A quadratic curve goes only halfway to its control point, so the bump peaks midway
        // between cy and T.
        p.quadraticTo (cx + 0.05f * W, T, cx + 0.16f * W, cy);
        p.lineTo (R, B);
        strokePath (p, colour);
    }
    else
    {
        p.startNewSubPath (cx, T);
        p.lineTo (R - 0.15f * W, cy);
        p.lineTo (cx, B);
        p.lineTo (L + 0.15f * W, cy);
        p.closeSubPath();
        strokePath (p, colour);
    }
}
