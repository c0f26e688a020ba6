/*
 * Turns linear level and peak readings into two columns that jump up at once and fall with time.
 * setLevels only raises the bars and peak lines and remembers the current readings; tick, driven
 * by the owner, makes them fall, so without ticks the bars stay up. Both end in repaintMovedRows,
 * which compares pixel positions with those last asked for and repaints just the rows between.
 * paintColumn repeats the thresholds and formulas of getMarks, so the two must be changed
 * together.
 */
#include "ui/mixer/LevelMeter.h"

#include "ui/mixer/FaderLaw.h"
#include "ui/mixer/MixerPalette.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <utility>

namespace UI
{
namespace
{
// As a gain this is about -66 dB. Falling values below it snap to zero, which ends the long tail
// of a decay by ratios and lets isStill become true.
constexpr float silence = 0.0005f;
constexpr float holdSeconds = 1.5f;
constexpr float fallDbPerSecond = 20.0f;
constexpr float longestStep = 0.25f;
constexpr float visibleChange = 0.00001f;

float reading (float value) noexcept { return std::isfinite (value) && value > 0.0f ? value : 0.0f; }

// The hold restarts even when the reading equals the peak, so a steady signal keeps its line up.
// The larger of level and peak counts, so a peak reading lower than its level does not put the
// line under the bar.
void raisePeak (float level, float peakReading, float& peak, float& hold, bool& changed) noexcept
{
    const float m = juce::jmax (level, peakReading);

    if (peak <= m && m > silence)
    {
        changed = changed || peak != m || hold != holdSeconds;
        peak = m;
        hold = holdSeconds;
    }
}

// The fall stops at the current reading: with 0.5 displayed, a reading of 0.4 and 5 dB to fall,
// decayLevel gives about 0.28 and the bar rests at 0.4.
void decayDisplay (float& displayed, float current, float db) noexcept
{
    displayed = displayed > current ? juce::jmax (LevelMeter::decayLevel (displayed, db), current) : current;

    if (displayed < silence)
        displayed = 0.0f;
}

// The tick that uses up the hold does not move the peak yet: with 0.1 s left and a 0.25 s step the
// hold becomes 0, and the fall starts at the next tick. The bar's height is the floor of that
// fall.
void decayPeak (float& peak, float& hold, float displayed, float step, float db) noexcept
{
    if (hold > 0.0f)
        hold = juce::jmax (0.0f, hold - step);
    else
        peak = juce::jmax (LevelMeter::decayLevel (peak, db), displayed);

    if (peak < silence)
        peak = 0.0f;
}
} // namespace

LevelMeter::LevelMeter() { setTooltip ("Stereo L/R Level Meter (click to reset peak & clip)"); }

float LevelMeter::decayLevel (float level, float db) noexcept
{
    if (level <= silence)
        return 0.0f;
    if (db <= 0.0f)
        return level;
    // Levels are amplitudes, hence the 20: 1.0 becomes about 0.56 after 5 dB and 0.1 after 20 dB.
    const float fallen = level * std::pow (10.0f, -db / 20.0f);
    return fallen < silence ? 0.0f : fallen;
}

void LevelMeter::setLevels (float leftLevel, float rightLevel, float leftPeak, float rightPeak)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Cleaned before anything is stored, since tick falls towards these values and a NaN would
    // spread into the bars.
    leftLevel = reading (leftLevel);
    rightLevel = reading (rightLevel);
    leftPeak = reading (leftPeak);
    rightPeak = reading (rightPeak);

    currentLeft = leftLevel;
    currentRight = rightLevel;
    bool changed = false;

    for (auto [displayed, current] : { std::pair<float*, float> { &displayedLeft, leftLevel },
                                       std::pair<float*, float> { &displayedRight, rightLevel } })
    {
        // Only a rise is shown here; a lower reading waits in currentLeft or currentRight for tick
        // to fall towards it.
        if (*displayed < current)
        {
            *displayed = current;
            changed = true;
        }
    }

    raisePeak (leftLevel, leftPeak, peakLeft, holdLeft, changed);
    raisePeak (rightLevel, rightPeak, peakRight, holdRight, changed);

    // The lamps look at the peak readings alone, from 1.0 up, and latch: a quieter reading does
    // not put them out, only clearHolds does.
    if (leftPeak >= 1.0f && ! clipLeft)
        clipLeft = changed = true;
    if (rightPeak >= 1.0f && ! clipRight)
        clipRight = changed = true;

    if (changed)
        repaintMovedRows();
}

void LevelMeter::tick (float seconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! std::isfinite (seconds) || seconds <= 0.0f)
        return;

    // At 20 dB per second the cap limits one call to a 5 dB fall, so a stalled clock does not drop
    // the bars in one jump.
    const float step = juce::jmin (seconds, longestStep);
    const float db = fallDbPerSecond * step;
    const float before[] = { displayedLeft, displayedRight, peakLeft, peakRight };

    // Bars go before peaks, because decayPeak needs the bar's new height as its floor.
    decayDisplay (displayedLeft, currentLeft, db);
    decayDisplay (displayedRight, currentRight, db);
    decayPeak (peakLeft, holdLeft, displayedLeft, step, db);
    decayPeak (peakRight, holdRight, displayedRight, step, db);

    const float after[] = { displayedLeft, displayedRight, peakLeft, peakRight };

    for (size_t i = 0; i < 4; ++i)
    {
        // A change too small to pass is not lost: shown keeps the old marks, so a later repaint
        // still covers the whole distance.
        if (std::abs (after[i] - before[i]) > visibleChange)
        {
            repaintMovedRows();
            break;
        }
    }
}

// Bars and current readings are left alone, so a running signal raises the peak again at the next
// setLevels.
bool LevelMeter::clearHolds()
{
    const bool held = peakLeft > 0.0f || peakRight > 0.0f || clipLeft || clipRight;
    peakLeft = peakRight = holdLeft = holdRight = 0.0f;
    clipLeft = clipRight = false;
    return held;
}

void LevelMeter::resetPeakAndClip()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // This also ends the loop when onReset leads back here: the holds are already cleared by then,
    // so the second call returns.
    if (! clearHolds())
        return;

    repaintMovedRows();

    if (onReset != nullptr)
        onReset();
}

void LevelMeter::mouseDown (const juce::MouseEvent&)
{
    // Read before the reset clears it. If something was held, resetPeakAndClip has already called
    // onReset; the call below covers the other case, so an owner with a peak of its own still
    // hears of the click.
    const bool held = peakLeft > 0.0f || peakRight > 0.0f || clipLeft || clipRight;
    resetPeakAndClip();

    if (! held && onReset != nullptr)
        onReset();
}

void LevelMeter::setBackdrop (juce::Colour base, juce::Colour overlay)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (base == backdrop && overlay == backdropOverlay)
        return;

    backdrop = base;
    backdropOverlay = overlay;
    setOpaque (base.isOpaque());
    repaint();
}

// A 22 by 203 meter has 19 by 200 inside its margins: lamps 5 high, a 1.5 gap, bars from 8 to
// 201.5, and columns 8.5 wide at 1.5 and 12. The minimums keep heights from going negative in a
// tiny meter.
LevelMeter::Layout LevelMeter::getLayout() const noexcept
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float iw = juce::jmax (w - 3.0f, 0.0f), ih = juce::jmax (h - 3.0f, 0.0f);
    Layout layout;
    layout.clipHeight = juce::jmin (ih, ih * 0.1f, 5.0f);
    const float gap = juce::jmin (ih - layout.clipHeight, 1.5f);
    layout.barTop = 1.5f + layout.clipHeight + gap;
    layout.barHeight = ih - layout.clipHeight - gap;
    const float columnGap = iw >= 10.0f ? 2.0f : 1.0f;
    layout.columnWidth = juce::jmax ((iw - columnGap) / 2.0f, 1.0f);
    layout.columnX[0] = 1.5f;
    layout.columnX[1] = 1.5f + iw - layout.columnWidth;
    return layout;
}

LevelMeter::Marks LevelMeter::getMarks() const noexcept
{
    const auto layout = getLayout();
    const float bottom = layout.barTop + layout.barHeight;
    const float levels[] = { displayedLeft, displayedRight }, peaks[] = { peakLeft, peakRight };
    Marks marks;

    for (int side = 0; side < 2; ++side)
    {
        const float f = gainToMeterFraction (levels[side]), p = gainToMeterFraction (peaks[side]);
        marks.level[side] = f > 0.004f ? bottom - f * layout.barHeight : bottom;
        // The peak line is 2 pixels high, so its top stops 2 above the bottom; a full-scale peak
        // stops at barTop.
        marks.peak[side] = p > 0.004f ? juce::jlimit (layout.barTop, bottom - 2.0f, bottom - p * layout.barHeight) : bottom;
    }

    marks.clip[0] = clipLeft;
    marks.clip[1] = clipRight;
    return marks;
}

void LevelMeter::resized()
{
    // The framework repaints a moved or resized meter whole.
    shown = getMarks();
}

void LevelMeter::repaintMovedRows()
{
    const auto now = getMarks();
    const auto before = std::exchange (shown, now);

    // No isShowing() here: on a desktop window it asks the display server whether the window is
    // minimised, a round trip per meter per frame; repaint() of a hidden meter already stops at
    // the first hidden parent.
    // The rows between each mark's old and new place, with room for the bands' one-pixel minimum
    // and the peak line's height; a lamp that changed adds the top.
    float top = (float) getHeight(), bottom = 0.0f;
    // A mark that moved from 46.7 to 50.2 gives 44.7 to 53.2, rounded outwards to rows 44 to 54.
    const auto include = [&top, &bottom] (float from, float to)
    {
        if (from == to)
            return;
        top = juce::jmin (top, from, to) - 2.0f;
        bottom = juce::jmax (bottom, from, to) + 3.0f;
    };

    for (int side = 0; side < 2; ++side)
    {
        include (before.level[side], now.level[side]);
        include (before.peak[side], now.peak[side]);

        if (before.clip[side] != now.clip[side])
            include (0.0f, getLayout().barTop);
    }

    const int y = juce::jmax (0, (int) std::floor (top)), end = juce::jmin (getHeight(), (int) std::ceil (bottom));

    // When no mark moved, top is still the height and bottom 0, so the range is empty.
    if (end > y)
        repaint (0, y, getWidth(), end - y);
}

void LevelMeter::paint (juce::Graphics& g)
{
    // The same fills the owner makes, so the corners look as they would over the owner's own paint.
    if (isOpaque())
    {
        // Filled before the size check below, as an opaque component has to cover its area even
        // when it is too small for bars.
        g.fillAll (backdrop);
        if (! backdropOverlay.isTransparent())
        {
            g.setColour (backdropOverlay);
            g.fillRect (getLocalBounds());
        }
    }

    const float w = (float) getWidth(), h = (float) getHeight();

    if (w < 4.0f || h < 10.0f)
        return;

    using namespace MixerPalette;
    g.setColour (colour (meterBody));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (colour (meterOutline));
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 2.0f, 1.0f);

    const auto layout = getLayout();
    paintColumn (g, layout.columnX[0], layout.columnWidth, layout.clipHeight, layout.barTop, layout.barHeight,
                 displayedLeft, peakLeft, clipLeft);
    paintColumn (g, layout.columnX[1], layout.columnWidth, layout.clipHeight, layout.barTop, layout.barHeight,
                 displayedRight, peakRight, clipRight);
}

void LevelMeter::paintColumn (juce::Graphics& g, float x, float width, float clipHeight, float barTop,
                              float barHeight, float level, float peak, bool clipped) const
{
    using namespace MixerPalette;
    g.setColour (colour (clipped ? clipRed : meterClipOff));
    g.fillRect (x, 1.5f, width, clipHeight);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.fillRect (x, barTop, width, barHeight);

    if (barHeight <= 1.0f)
        return;

    const float bottom = barTop + barHeight;
    // The minimum height grows upwards from the band's lower edge, so a thin band never covers the
    // one below it.
    const auto band = [&] (float from, float to, juce::uint32 argb, bool atLeastOnePixel)
    {
        float height = (to - from) * barHeight;

        if (atLeastOnePixel)
            height = juce::jmax (height, 1.0f);

        g.setColour (colour (argb));
        g.fillRect (x, bottom - from * barHeight - height, width, height);
    };

    if (const float f = gainToMeterFraction (level); f > 0.004f)
    {
        // A fraction of 0.97 draws green to 0.8, highlight to 0.95 and red for the last 0.02; 0.9
        // stops in the highlight band.
        band (0.0f, juce::jmin (f, 0.8f), meterGreen, false);

        if (f > 0.8f)
            band (0.8f, juce::jmin (f, 0.95f), highlight, true);
        if (f > 0.95f)
            band (0.95f, f, meterRed, true);
    }

    if (const float p = gainToMeterFraction (peak); p > 0.004f)
    {
        const float y = juce::jlimit (barTop, bottom - 2.0f, bottom - p * barHeight);
        // A lit lamp keeps the line red even after the peak has fallen out of the red band.
        const auto lineColour = (p > 0.95f || clipped) ? colour (meterRed)
                                : p > 0.8f             ? colour (highlight)
                                                       : juce::Colours::white.withAlpha ((juce::uint8) 0xeb);
        g.setColour (lineColour);
        g.fillRect (x, y, width, 2.0f);
    }
}
} // namespace UI
