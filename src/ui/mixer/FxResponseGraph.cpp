/*
 * Turns an effect's parameter values into a small picture. build() records filled and stroked
 * paths and text boxes, starting with the frame and grid, then one picture chosen by the type,
 * then the title. draw() only replays those lists, so changed values show up only after another
 * build(). The pictures share the plot rectangle held in px, py, pw, ph, pb and pm, which build()
 * sets before calling them. They are sketches with their own scales, not measurements of the
 * sound.
 */
#include "ui/mixer/FxResponseGraph.h"

#include "dsp/FxUnitDescriptions.h"

#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
constexpr int samples = 64; // 65 points, t = i / 64
const juce::Colour dim{ FxColours::secondaryText };
const juce::Colour orange{ FxColours::highlightOrange };

// Replaces NaN and infinity before they reach a clamp, since comparisons with NaN are false and a
// clamp can let it through.
float finiteOr (float value, float fallback) { return std::isfinite (value) ? value : fallback; }

float tOf (int i) { return (float) i / (float) samples; }

juce::Colour alpha (juce::Colour c, float a) { return c.withAlpha (a); }
} // namespace

void FxResponseGraph::clear()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    shapes.clear();
    texts.clear();
    title.clear();
    area = {};
}

void FxResponseGraph::fill (juce::Path path, juce::Colour colour)
{
    // A stroke width of 0 is the mark by which draw() recognises a fill.
    shapes.push_back ({ std::move (path), colour, 0.0f, true });
}

void FxResponseGraph::fillRect (juce::Rectangle<float> r, juce::Colour colour)
{
    // Empty rectangles are dropped, so callers may pass a zero height, as the multiband picture
    // does for a band at 0 dB.
    if (r.isEmpty())
        return;

    juce::Path p;
    p.addRectangle (r);
    fill (std::move (p), colour);
}

// The width has to be above 0, or draw() fills the path instead.
void FxResponseGraph::stroke (juce::Path path, juce::Colour colour, float width, bool curved)
{
    shapes.push_back ({ std::move (path), colour, width, curved });
}

void FxResponseGraph::line (juce::Point<float> from, juce::Point<float> to, float width, juce::Colour colour)
{
    juce::Path p;
    p.startNewSubPath (from);
    p.lineTo (to);
    stroke (std::move (p), colour, width, false);
}

// Replaces the whole recorded picture. Shapes paint in the order they are added, so the background
// has to come first and highlights last.
void FxResponseGraph::build (const juce::String& type,
                             const juce::String& displayName,
                             const ValueReader& unitValueOf,
                             juce::Rectangle<float> newArea)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    shapes.clear();
    texts.clear();
    area = newArea;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const bool shown = type.isNotEmpty() || displayName.isNotEmpty();
    const auto id = normaliseFxModuleType (type);
    const auto accent = shown ? getFxModuleColour (id) : juce::Colour (FxColours::accent);

    // A value the unit does not hold is drawn at the default it plays; the fallbacks written in the
    // pictures below only draw a type without a description.
    const auto* described = hxv::findFxUnitDescription (id);
    // The reader refers to the caller's function without copying it, so it must not outlive this
    // call; the pictures use it only while they build.
    const ValueReader valueOf = [&unitValueOf, described] (const juce::String& parameterId, float fallback)
    {
        const auto* parameter = described != nullptr ? described->findParameter (parameterId) : nullptr;
        return unitValueOf (parameterId, parameter != nullptr ? parameter->defaultValue : fallback);
    };

    juce::Path frame;
    frame.addRoundedRectangle (area, 5.0f);
    fill (frame, juce::Colour (FxColours::windowBackground));
    juce::Path outline;
    // Half a unit of inset keeps the one-unit outline inside the area instead of straddling its
    // edge.
    outline.addRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1, 0.0f), juce::jmax (h - 1, 0.0f), 5.0f);
    stroke (outline, juce::Colour (FxColours::outline), 1.0f, false);

    // The plot keeps a margin of 8 on each side: an area of 200 by 100 at the origin gives pw 184,
    // ph 84, pm 50 and pb 92. Sizes stop at 0 for a tiny area.
    px = x + 8;
    py = y + 8;
    pw = juce::jmax (w - 16, 0.0f);
    ph = juce::jmax (h - 16, 0.0f);
    pb = py + ph;
    pm = py + ph / 2;

    const auto grid = alpha (juce::Colour (FxColours::outline), 0.45f);

    if (pw > 0)
        for (int k = 1; k <= 3; ++k)
            fillRect ({ px, (float) (int) (py + (float) k * ph / 4), pw, 1.0f }, grid);

    if (ph > 0)
        for (int k = 1; k <= 4; ++k)
            fillRect ({ (float) (int) (px + (float) k * pw / 5), py, 1.0f, ph }, grid);

    if (id == "clipper")
        buildClipper (valueOf, accent);
    else if (id == "transient")
        buildTransient (valueOf, accent);
    else if (id == "ms")
        buildMidSide (valueOf, accent);
    else if (id == "multiband")
        buildMultiband (valueOf, accent);
    else if (id == "eq")
        buildEq (valueOf, accent);
    else if (id == "compressor" || id == "limiter")
        buildDynamics (valueOf, accent, id == "limiter");
    else if (id == "saturation")
        buildSaturation (valueOf, accent);
    else if (id == "reverb")
        buildReverb (valueOf, accent);
    else if (id == "delay")
        buildDelay (valueOf, accent);
    else
        buildWave (valueOf, accent, id == "filter");

    title = displayName.toUpperCase() + " CURVE";

    // With the clipper's delta on, the title changes as well, because the orange curve then shows
    // what is removed.
    if (id == "clipper" && valueOf ("delta", 0.0f) >= 0.5f)
        title = juce::String::fromUTF8 ("CLIP \xce\x94 DELTA");

    texts.push_back ({ title,
                       { px, y + 3, pw, juce::jmin (juce::jmax (h - 6, 0.0f), 14.0f) },
                       juce::Font (10.5f, juce::Font::bold),
                       dim,
                       juce::Justification::centredLeft });
}

juce::StringArray FxResponseGraph::getTexts() const
{
    juce::StringArray list;

    for (const auto& text : texts)
        list.add (text.text);

    return list;
}

juce::Rectangle<float> FxResponseGraph::getDrawnBounds() const
{
    juce::Rectangle<float> bounds;

    // The first shape replaces the empty start rectangle, so the origin is not drawn into the
    // union. Stroke widths and texts are not counted.
    for (const auto& shape : shapes)
        bounds = bounds.isEmpty() ? shape.path.getBounds() : bounds.getUnion (shape.path.getBounds());

    return bounds;
}

void FxResponseGraph::draw (juce::Graphics& g) const
{
    // All shapes come before any text, so the title and labels stay readable over the curves.
    for (const auto& shape : shapes)
    {
        g.setColour (shape.colour);

        if (shape.strokeWidth <= 0.0f)
            g.fillPath (shape.path);
        else if (shape.curvedJoints)
            g.strokePath (shape.path,
                          juce::PathStrokeType (shape.strokeWidth,
                                                juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
        else
            g.strokePath (shape.path, juce::PathStrokeType (shape.strokeWidth));
    }

    for (const auto& text : texts)
    {
        g.setColour (text.colour);
        g.setFont (text.font);
        UI::PaintedText::draw (g, text.text, text.box, text.justification, true);
    }
}

//==============================================================================
void FxResponseGraph::buildClipper (const ValueReader& valueOf, juce::Colour accent)
{
    const float drive = valueOf ("drive_db", 0.0f);
    const float ceiling = valueOf ("ceiling_db", -0.3f);
    const float knee = juce::jlimit (0.0f, 1.0f, valueOf ("knee", 0.35f));
    const bool deltaOn = valueOf ("delta", 0.0f) >= 0.5f;
    // Decibels to linear gain: 6 dB is about 2 and -0.3 dB about 0.966.
    const float driveGain = std::pow (10.0f, drive / 20.0f);
    const float ceilGain = std::pow (10.0f, ceiling / 20.0f);
    // The level, as a share of the ceiling, where bending starts: knee 0 gives 1, knee 0.35 gives
    // 0.825 and knee 1 gives 0.5.
    const float threshold = 1.0f - 0.5f * knee;

    line ({ px, pb }, { px + pw, py }, 1.0f, alpha (dim, 0.3f));
    // Full scale lies 0.45 of the plot height from the middle, for these two ceiling lines as for
    // the curves, so the flat parts meet the lines.
    fillRect ({ px, (float) (int) (pm - 0.45f * ph * ceilGain), pw, 1.0f }, alpha (accent, 0.45f));
    fillRect ({ px, (float) (int) (pm + 0.45f * ph * ceilGain), pw, 1.0f }, alpha (accent, 0.45f));

    juce::Path transfer, delta;

    for (int i = 0; i <= samples; ++i)
    {
        const float t = tOf (i);
        const float input = (2 * t - 1) * driveGain;
        // From here u is measured in ceilings, so 1 means exactly at the ceiling; the lower bound
        // prevents a division by zero.
        float u = input / juce::jmax (ceilGain, 0.00001f);
        const float sign = u >= 0 ? 1.0f : -1.0f;

        if (std::abs (u) > threshold)
        {
            if (knee < 0.0001f)
            {
                u = sign;
            }
            else
            {
                const float m = juce::jmax (1.0f - threshold, 0.0001f);
                // The tanh starts at the threshold with slope 1, so there is no corner, and
                // approaches 1, as threshold and m add up to 1. With knee 0.35, u = 1 becomes
                // 0.825 + 0.175 * tanh (1), about 0.958.
                u = sign * (std::tanh ((std::abs (u) - threshold) / m) * m + threshold);
            }
        }

        const float output = u * ceilGain;
        const float x = px + pw * t;
        const juce::Point<float> a{ x, pm - 0.45f * ph * juce::jlimit (-1.05f, 1.05f, output) };
        // The delta is the part the clipping takes away, zero wherever the signal stays below the
        // threshold. The clamp at 1.05 keeps both curves inside the plot, at 0.4725 of its height
        // from the middle.
        const juce::Point<float> b{ x, pm - 0.45f * ph * juce::jlimit (-1.05f, 1.05f, input - output) };
        i == 0 ? transfer.startNewSubPath (a) : transfer.lineTo (a);
        i == 0 ? delta.startNewSubPath (b) : delta.lineTo (b);
    }

    // With delta on, the transfer curve fades and the orange one is laid over it.
    stroke (transfer, deltaOn ? alpha (accent, 0.45f) : accent, 2.2f, true);

    if (deltaOn)
        stroke (delta, orange, 2.2f, true);
}

void FxResponseGraph::buildTransient (const ValueReader& valueOf, juce::Colour accent)
{
    // Dividing by 36 instead of the usual 20 tones the gain down for display: 12 dB scales by
    // about 2.15, not 3.98.
    const float attackGain = std::pow (10.0f, valueOf ("attack_db", 0.0f) / 36.0f);
    const float sustainGain = std::pow (10.0f, valueOf ("sustain_db", 0.0f) / 36.0f);
    juce::Path dry, shaped, region;
    // The filled region starts and ends on the bottom edge, with the shaped curve as its upper
    // side.
    region.startNewSubPath (px, pb);

    for (int i = 0; i <= samples; ++i)
    {
        const float t = tOf (i);
        float onset = 0, tail = 0;

        // The onset climbs a quarter sine until t = 0.16 and then falls quickly, while a slower
        // tail starts at that point. There the dry curve reaches 0.58 + 0.36 = 0.94.
        if (t < 0.16f)
        {
            onset = std::sin (t / 0.16f * juce::MathConstants<float>::halfPi);
        }
        else
        {
            onset = std::exp (-(t - 0.16f) * 6.5f);
            tail = 0.36f * std::exp (-(t - 0.16f) * 2.2f);
        }

        onset *= 0.58f;
        const float x = px + pw * t;
        const juce::Point<float> d{ x, pb - juce::jlimit (0.0f, 1.0f, onset + tail) * ph * 0.9f };
        const juce::Point<float> s{ x,
                                    pb - juce::jlimit (0.0f, 0.98f, tail * sustainGain + onset * attackGain) * ph * 0.9f };
        i == 0 ? dry.startNewSubPath (d) : dry.lineTo (d);
        i == 0 ? shaped.startNewSubPath (s) : shaped.lineTo (s);
        region.lineTo (s);
    }

    region.lineTo (px + pw, pb);
    region.closeSubPath();
    stroke (dry, alpha (dim, 0.35f), 1.3f, false);
    fill (region, alpha (accent, 0.2f));
    stroke (shaped, accent, 2.2f, true);
}

void FxResponseGraph::buildMidSide (const ValueReader& valueOf, juce::Colour accent)
{
    const float width = juce::jlimit (0.0f, 2.0f, valueOf ("width", 1.0f));
    const float midDb = valueOf ("mid_gain", 0.0f), sideDb = valueOf ("side_gain", 0.0f);
    const float crossover = valueOf ("xover_hz", 0.0f);
    // At 0 dB and width 1 the half width is 0.21 of the plot, and width 2 doubles it to the
    // largest value, 0.42. The lower limits keep a narrow diamond visible even at width 0.
    const float halfW = pw * 0.42f * juce::jlimit (0.05f, 1.0f, std::pow (10.0f, sideDb / 36.0f) * width * 0.5f);
    const float halfH = ph * 0.44f * juce::jlimit (0.18f, 1.0f, std::pow (10.0f, midDb / 36.0f) * 0.65f);
    const float cx = px + pw / 2, cy = py + ph / 2;

    fillRect ({ px, (float) (int) cy, pw, 1.0f }, alpha (dim, 0.35f));
    fillRect ({ (float) (int) cx, py, 1.0f, ph }, alpha (dim, 0.35f));

    juce::Path diamond;
    diamond.startNewSubPath (cx, cy - halfH);
    diamond.lineTo (cx + halfW, cy);
    diamond.lineTo (cx, cy + halfH);
    diamond.lineTo (cx - halfW, cy);
    diamond.closeSubPath();
    fill (diamond, alpha (accent, 0.22f));
    stroke (diamond, accent, 2.0f, false);

    // The same 40 Hz limit below which formatFxValueText shows "OFF", so the label appears only
    // when the value text shows a frequency.
    if (crossover >= 40.0f)
    {
        const float textH = juce::jmin (ph, 14.0f);
        texts.push_back ({ "MONO < " + juce::String (juce::roundToInt (crossover)) + " Hz",
                           { (float) (int) px, (float) (int) (pb - textH), (float) (int) pw, (float) (int) textH },
                           juce::Font (9.5f, juce::Font::bold),
                           orange,
                           juce::Justification::centredRight });
    }
}

void FxResponseGraph::buildMultiband (const ValueReader& valueOf, juce::Colour accent)
{
    // The two ranges cannot overlap, as the low one ends at 600 and the high one starts at 1200,
    // so the bands keep their order from left to right.
    const float low = juce::jlimit (60.0f, 600.0f, valueOf ("xover_low_hz", 180.0f));
    const float high = juce::jlimit (1200.0f, 10000.0f, valueOf ("xover_high_hz", 3200.0f));
    const int solo = juce::jlimit (0, 3, (int) std::lround (valueOf ("band_solo", 0.0f)));

    fillRect ({ px, pm, pw, 1.0f }, alpha (dim, 0.35f));

    // A logarithmic axis over three decades from 20 Hz to 20 kHz: 200 Hz lies at one third of the
    // width and 180 Hz at about 0.318.
    const auto xOf = [this] (float f)
    { return px + pw * juce::jlimit (0.0f, 1.0f, std::log10 (juce::jmax (f, 20.0f) / 20.0f) / 3.0f); };
    const float xLo = xOf (low), xHi = xOf (high);

    const auto band = [&] (float x1, float x2, float gain, juce::Colour colour, bool highlighted)
    {
        const float g = juce::jlimit (-18.0f, 12.0f, gain);
        // The smaller and larger y are sorted out so that the bar spans from the middle line to
        // the gain line for boosts and cuts alike. A gain of 12 dB reaches about 0.29 of the plot
        // height above the middle.
        const float level = juce::jmin (pm - ph * 0.44f * g / 18.0f, pm);
        const float bottom = juce::jmax (pm - ph * 0.44f * g / 18.0f, pm);
        fillRect ({ x1, level, juce::jmax (x2 - x1, 2.0f), bottom - level }, alpha (colour, highlighted ? 0.24f : 0.07f));
        const float ly = pm - ph * 0.44f * g / 18.0f;
        line ({ x1, ly }, { x2, ly }, 2.2f, alpha (colour, highlighted ? 0.95f : 0.28f));
    };

    // Solo 0 highlights all three bands; 1, 2 or 3 highlights that band and fades the others.
    band (px, xLo, valueOf ("low_gain_db", 0.0f), juce::Colour (0xff4fc3f7), solo == 0 || solo == 1);
    band (xLo, xHi, valueOf ("mid_gain_db", 0.0f), accent, solo == 0 || solo == 2);
    band (xHi, px + pw, valueOf ("high_gain_db", 0.0f), juce::Colour (0xff26c6da), solo == 0 || solo == 3);

    const auto marker = alpha (juce::Colour (FxColours::brightText), 0.65f);
    fillRect ({ xLo, py, 1.0f, ph }, marker);
    fillRect ({ xHi, py, 1.0f, ph }, marker);
}

void FxResponseGraph::buildEq (const ValueReader& valueOf, juce::Colour accent)
{
    const float lowDb = valueOf ("low_gain", 0.0f), midDb = valueOf ("mid_gain", 0.0f),
                highDb = valueOf ("high_gain", 0.0f);
    // Both frequencies go into log2, so they have to be finite and above 0.
    const float lowF = juce::jmax (20.0f, finiteOr (valueOf ("low_freq", 180.0f), 180.0f));
    const float highF = juce::jmax (20.0f, finiteOr (valueOf ("high_freq", 5000.0f), 5000.0f));

    fillRect ({ px, pm, pw, 1.0f }, alpha (dim, 0.35f));

    // The mid bell sits at the geometric mean of the two corner frequencies, halfway between them
    // on a logarithmic axis: 180 and 5000 Hz give about 949 Hz.
    const float fc = std::sqrt (juce::jmax (highF, 200.0f) * juce::jmax (lowF, 40.0f));
    juce::Path curve, region;
    region.startNewSubPath (px, pm);

    for (int i = 0; i <= samples; ++i)
    {
        const float t = tOf (i);
        // The frequency in octaves, running from 20 Hz at t = 0 over about 632 Hz at t = 0.5 to 20
        // kHz at t = 1.
        const float lf = std::log2 (20.0f * std::pow (1000.0f, t));
        const float midShape = (lf - std::log2 (fc)) / 1.15f;
        // Two smooth steps and a bell are added up in decibels. Each shelf gives half its gain at
        // its own corner frequency and nearly all of it well beyond; 1.15 is the bell's width in
        // octaves.
        const float gain = lowDb / (1.0f + std::exp ((lf - std::log2 (lowF)) * 2.4f))
                           + midDb * std::exp (-0.5f * midShape * midShape)
                           + highDb / (1.0f + std::exp ((std::log2 (highF) - lf) * 2.4f));
        const juce::Point<float> p{ px + pw * t, pm - ph * 0.46f * juce::jlimit (-14.0f, 14.0f, gain) / 14.0f };
        i == 0 ? curve.startNewSubPath (p) : curve.lineTo (p);
        region.lineTo (p);
    }

    // Closing along the middle line makes the fill hang below it for cuts and rise above it for
    // boosts.
    region.lineTo (px + pw, pm);
    region.closeSubPath();
    fill (region, alpha (accent, 0.18f));
    stroke (curve, accent, 2.2f, true);
}

void FxResponseGraph::buildDynamics (const ValueReader& valueOf, juce::Colour accent, bool limiter)
{
    const float threshold = limiter ? valueOf ("ceiling", -1.0f) : valueOf ("threshold", -18.0f);
    // The limiter is drawn as a compressor with ratio 25, nearly flat above its ceiling. The lower
    // bound of 1 rules out expansion and division by zero.
    const float ratio = limiter ? 25.0f : juce::jmax (1.0f, valueOf ("ratio", 4.0f));
    const float makeup = limiter ? 0.0f : valueOf ("makeup", 0.0f);

    line ({ px, pb }, { px + pw, py }, 1.0f, alpha (dim, 0.35f));

    juce::Path curve;

    for (int i = 0; i <= samples; ++i)
    {
        const float t = tOf (i);
        const float input = 60.0f * t - 60.0f;
        // Above the threshold only the excess is divided: with -18 dB and ratio 4, an input of 0
        // dB gives -18 + 18 / 4 = -13.5 dB.
        float output = input <= threshold ? input : (input - threshold) / ratio + threshold;
        // Makeup is shown at 35 percent, so 6 dB lifts the curve by 2.1 dB.
        output += 0.35f * makeup;
        const juce::Point<float> p{ px + pw * t, pb - (juce::jlimit (-60.0f, 0.0f, output) + 60.0f) / 60.0f * ph };
        i == 0 ? curve.startNewSubPath (p) : curve.lineTo (p);
    }

    stroke (curve, accent, 2.2f, true);

    // The dot marks the bend, so it needs the same scale and makeup share as the curve: a
    // threshold of -18 dB puts it at 0.7 of the width.
    const float dx = px + pw * juce::jlimit (0.0f, 1.0f, (threshold + 60.0f) / 60.0f);
    const float dy = pb - ph * juce::jlimit (0.0f, 1.0f, (threshold + 0.35f * makeup + 60.0f) / 60.0f);
    juce::Path dot;
    dot.addEllipse (dx - 3.5f, dy - 3.5f, 7.0f, 7.0f);
    fill (dot, juce::Colour (FxColours::brightText));
}

void FxResponseGraph::buildSaturation (const ValueReader& valueOf, juce::Colour accent)
{
    const float drive = finiteOr (valueOf ("drive", 35.0f), 35.0f);
    // A drive of 35 gives a steepness of 4.15; the lower bound keeps the division by tanh (k) away
    // from zero.
    const float k = juce::jmax (0.09f * drive + 1.0f, 0.1f);
    const float mix = juce::jlimit (0.0f, 1.0f, finiteOr (valueOf ("mix", 0.5f), 0.5f));
    const float norm = juce::jmax (std::tanh (k), 0.0001f);

    line ({ px, pb }, { px + pw, py }, 1.0f, alpha (dim, 0.3f));

    juce::Path curve;

    for (int i = 0; i <= samples; ++i)
    {
        const float t = tOf (i);
        const float u = 2 * t - 1;
        // Dividing by norm brings full input back to full scale, so the blend with the straight
        // line stays within -1..1 and needs no clamp.
        const float output = std::tanh (u * k) / norm * mix + u * (1 - mix);
        const juce::Point<float> p{ px + pw * t, pm - output * ph * 0.45f };
        i == 0 ? curve.startNewSubPath (p) : curve.lineTo (p);
    }

    stroke (curve, accent, 2.2f, true);
}

void FxResponseGraph::buildReverb (const ValueReader& valueOf, juce::Colour accent)
{
    const float decay = valueOf ("decay", 2.2f);
    const float mix = valueOf ("mix", 0.3f);
    // A pre-delay of 100 moves the start of the tail by a quarter of the width, and the default of
    // 15 by 0.0375 of it.
    const float pre = valueOf ("pre_delay", 15.0f) / 100.0f;
    const float x0 = px + pre * pw * 0.25f;
    // A longer decay flattens the curve: 2.2 gives a rate of about 2.95, and anything under 0.4 is
    // drawn as 0.4.
    const float rate = 6.5f / juce::jmax (decay, 0.4f);
    // Even with mix 0 the tail keeps 35 percent of its height, so the picture does not vanish.
    const float amplitude = mix * 0.65f + 0.35f;

    juce::Path tail, region;
    region.startNewSubPath (x0, pb);

    for (int i = 0; i <= samples; ++i)
    {
        const float t = tOf (i);
        // The samples spread over what is left of the width, so the tail ends at the right edge
        // whatever the pre-delay.
        const juce::Point<float> p{ x0 + (px + pw - x0) * t, pb - std::exp (-t * rate) * amplitude * ph * 0.9f };
        i == 0 ? tail.startNewSubPath (p) : tail.lineTo (p);
        region.lineTo (p);
    }

    region.lineTo (px + pw, pb);
    region.closeSubPath();
    fill (region, alpha (accent, 0.2f));
    stroke (tail, accent, 2.0f, false);
}

void FxResponseGraph::buildDelay (const ValueReader& valueOf, juce::Colour accent)
{
    const float feedback = valueOf ("feedback", 0.4f);
    const float mix = valueOf ("mix", 0.35f);
    // Seven steps for six bars leave the same gap before the first centre as after the last.
    const float step = pw / 7.0f;
    const float amplitude = mix * 0.6f + 0.4f;

    for (int p = 0; p <= 5; ++p)
    {
        // The first bar has power 0 and so ignores the feedback; at 0.4 the next ones are 0.4 and
        // 0.16 of it. The clamp makes the bars shrink even at full feedback.
        const float height = std::pow (juce::jlimit (0.15f, 0.92f, feedback), (float) p) * amplitude * ph * 0.88f;
        juce::Path bar;
        // Subtracting 4 centres the 8 wide bar on its step.
        bar.addRoundedRectangle (px + (float) (p + 1) * step - 4.0f, pb - height, 8.0f, height, 2.5f);
        fill (bar, alpha (accent, 1.0f - 0.12f * (float) p));
    }
}

void FxResponseGraph::buildWave (const ValueReader& valueOf, juce::Colour accent, bool filter)
{
    // Cutoff and resonance shape only the filter picture.
    const float cutoff = valueOf ("cutoff", 0.65f);
    const float resonance = valueOf ("resonance", 0.25f);
    juce::Path curve;

    for (int i = 0; i <= samples; ++i)
    {
        const float t = tOf (i);
        float level = 0;

        if (filter)
        {
            // The cutoff is a share of the plot width, held away from both edges so that the
            // plateau and the slope stay visible.
            const float c = juce::jlimit (0.15f, 0.88f, cutoff);
            const float z = (t - c) / 0.08f;
            const float bump = std::exp (-0.5f * z * z);
            // Level 0.65 up to the cutoff, then a straight fall: with cutoff 0.65, t = 0.85 gives
            // 0.65 - 0.2 * 2.2 = 0.21. The resonance bump adds at most 0.35 on top, centred on the
            // cutoff.
            const float base = t <= c ? 0.65f : juce::jmax (0.65f - (t - c) * 2.2f, 0.05f);
            level = juce::jlimit (0.05f, 0.95f, base + bump * resonance * 0.35f);
        }
        else
        {
            // Two full sine periods between 0.18 and 0.82, independent of the parameters.
            level = std::sin (t * juce::MathConstants<float>::twoPi * 2.0f) * 0.32f + 0.5f;
        }

        const juce::Point<float> p{ px + pw * t, pb - level * ph };
        i == 0 ? curve.startNewSubPath (p) : curve.lineTo (p);
    }

    stroke (curve, accent, 2.2f, true);
}
