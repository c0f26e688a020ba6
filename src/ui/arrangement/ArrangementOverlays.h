#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace UI
{
/** Where the arrangement's parts lie, in view pixels, and its time scale. */
struct ArrangementGeometry
{
    int width = 0, height = 0;
    int toolbarHeight = 36, stripHeight = 36, headerColumnWidth = 248;
    /** Bottom of the lanes viewport in view pixels; 0 or less when it has no height. */
    int viewportBottom = 0;
    double bpm = 120.0, zoom = 1.0, scrollX = 0.0, scrollY = 0.0;

    int columnWidth() const noexcept { return juce::jmin (width, headerColumnWidth); }
    int lanesTop() const noexcept { return toolbarHeight + stripHeight; }
    int lanesBottom() const noexcept;
    double barSeconds() const noexcept { return 240.0 / juce::jmax (bpm, 40.0); }
    double pixelsPerSecond() const noexcept { return zoom * 100.0; }
    /** The view x of a bar position counted from 0. */
    double barX (double bar) const noexcept;
};

/** A lane as the overlays see it: bounds on the lanes canvas and the name it is matched by. */
struct OverlayLane
{
    juce::String displayName;
    juce::Rectangle<int> bounds;
    bool visible = true;
};

/** One rectangle per matching visible lane over the bars, or one over every visible lane when
    trackNames is empty. Bars count from 0, the end is exclusive. */
std::vector<juce::Rectangle<float>> computeBarOverlayRects (const ArrangementGeometry& geometry,
                                                            const std::vector<OverlayLane>& lanes,
                                                            int startBar,
                                                            int endBar,
                                                            const juce::StringArray& trackNames);

struct ArrangementOverlayState;

/** The change marks' rectangles: each marked range (from 1, inclusive) over the lanes of the marked
    tracks, or over every lane without names; names without ranges mark the whole song. */
std::vector<juce::Rectangle<float>> computeChangeMarkRects (const ArrangementGeometry& geometry,
                                                            const std::vector<OverlayLane>& lanes,
                                                            const ArrangementOverlayState& state,
                                                            int songBars);

/** The regenerating / repaired / change-mark state the view draws over its lanes and ruler. */
struct ArrangementOverlayState
{
    juce::StringArray markLabels;
    std::vector<std::pair<int, int>> markedBarRanges; // from 1, inclusive
    juce::StringArray markedTrackNames;
    bool regenerating = false;
    int regeneratingStartBar = 0, regeneratingEndBar = 4;
    juce::StringArray regeneratingTrackNames;
    float pulsePhase = 0.0f;
    bool repaired = false;
    int repairedStartBar = 0, repairedEndBar = 4;
    juce::StringArray repairedTrackNames;
    juce::String repairedText;

    void setRegenerating (int startBar, int endBar, const juce::StringArray& trackNames, bool show);
    void clearRegenerating();
    void setRepaired (int startBar, int endBar, const juce::StringArray& trackNames, const juce::String& label);
    /** False when there was nothing to clear. */
    bool clearRepaired();
    void setChangeMarks (const juce::StringArray& labels,
                         const std::vector<std::pair<int, int>>& ranges,
                         const juce::StringArray& trackNames);
    /** One tick of the regenerating overlay's pulse; false when it is not shown. */
    bool advancePulse();

    juce::String regeneratingLabel() const;
    juce::String repairedLabel() const;
    /** The short texts in the ruler: "REGEN 9-9", "REPAIRED 1-4". */
    juce::String rulerRegeneratingText() const;
    juce::String rulerRepairedText() const;
};
} // namespace UI
