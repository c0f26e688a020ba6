#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** A stereo bar meter with peak hold, clip lamps and a 20 dB/s decay. Its owner feeds it readings
    and advances its clock; nothing here reads the engine. Message thread only. */
class LevelMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    LevelMeter();

    /** Called once per click, and by a reset that cleared something. */
    std::function<void()> onReset;

    /** Linear readings; NaN, infinite and non-positive values count as silence. */
    void setLevels (float leftLevel, float rightLevel, float leftPeak, float rightPeak);
    /** Meter time; steps above 0.25 s are cut to 0.25 s. */
    void tick (float seconds);
    void resetPeakAndClip();

    /** What the owner paints behind the meter: a colour, and one drawn over it (may be transparent).
        With a backdrop the meter fills its whole area and is opaque, so a repaint of the meter alone
        never paints its owner. */
    void setBackdrop (juce::Colour base, juce::Colour overlay);

    float getDisplayedLevel (int side) const noexcept { return side == 0 ? displayedLeft : displayedRight; }
    float getPeakHold (int side) const noexcept { return side == 0 ? peakLeft : peakRight; }
    bool isClipped (int side) const noexcept { return side == 0 ? clipLeft : clipRight; }
    bool isAnyClipped() const noexcept { return clipLeft || clipRight; }
    /** No reading, bar or peak line: further ticks would change nothing (a lit clip lamp stays). */
    bool isStill() const noexcept
    {
        return currentLeft <= 0.0f && currentRight <= 0.0f && displayedLeft <= 0.0f && displayedRight <= 0.0f
               && peakLeft <= 0.0f && peakRight <= 0.0f;
    }

    static float decayLevel (float level, float db) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    /** Where the bars end and the peak lines sit, in pixels from the top, and the clip lamps. */
    struct Marks
    {
        float level[2] {}, peak[2] {};
        bool clip[2] {};
    };

    struct Layout
    {
        float columnX[2] {}, columnWidth = 0.0f, clipHeight = 0.0f, barTop = 0.0f, barHeight = 0.0f;
    };

    Layout getLayout() const noexcept;
    Marks getMarks() const noexcept;
    /** Repaints the rows where the marks moved since the last call, or nothing when none did. */
    void repaintMovedRows();
    void paintColumn (juce::Graphics&, float x, float width, float clipHeight, float barTop, float barHeight,
                      float level, float peak, bool clipped) const;
    /** True when something was cleared. */
    bool clearHolds();

    float currentLeft = 0.0f, currentRight = 0.0f;
    float displayedLeft = 0.0f, displayedRight = 0.0f;
    float peakLeft = 0.0f, peakRight = 0.0f;
    float holdLeft = 0.0f, holdRight = 0.0f;
    bool clipLeft = false, clipRight = false;
    juce::Colour backdrop, backdropOverlay;
    Marks shown; // as last asked to be painted

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
} // namespace UI
