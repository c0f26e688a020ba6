#pragma once

#include "ui/arrangement/ArrangementOverlays.h"

namespace UI
{
/** The view's state beside the overlay state that the layers over the lanes read. */
struct OverlayScene
{
    int loopStartBar = 0, loopEndBar = 4; // from 0, end exclusive
    bool loopEnabled = false, barRangeActive = false;
    std::vector<juce::Rectangle<float>> changeMarkRects, regeneratingRects, repairedRects;
    double playheadSeconds = 0.0;
    bool scrubbing = false;
    /** Where lanes drew the grid lines over themselves, in view pixels. */
    juce::RectangleList<int> gridLinesDrawn;

    /** A file dragged over the view. */
    bool fileDragOver = false;
    /** The audio lane a drop would land on, in lanes-canvas pixels; empty: a new track. */
    juce::Rectangle<int> dropTargetLane;
    /** The beat a drop would start at; no line while the pointer is over the track list. */
    bool dropOverLanes = false;
    double dropBeat = 0.0;
};

/** Everything drawn over the children, in order: loop band, change marks, regenerating or repaired
    rectangles, grid lines, playhead and the drop hint. */
void paintArrangementOverlays (juce::Graphics& g,
                               const ArrangementGeometry& geometry,
                               const ArrangementOverlayState& state,
                               const OverlayScene& scene);

void paintLoopBand (juce::Graphics& g, const ArrangementGeometry& geometry, const OverlayScene& scene);

/** The marked track names, then " | " and the labels; empty when no track is marked. */
juce::String changeMarkText (const ArrangementOverlayState& state);
/** Where a mark's badge goes; empty when the rectangle is too small or there is no text. */
juce::Rectangle<float> changeMarkBadgeBounds (juce::Rectangle<float> mark, const juce::String& text);
void paintChangeMarks (juce::Graphics& g,
                       const ArrangementOverlayState& state,
                       const std::vector<juce::Rectangle<float>>& rects);

/** The view x of a time. */
double timeToViewX (const ArrangementGeometry& geometry, double seconds);
/** "m:ss" of the whole seconds, 0 for negative times. */
juce::String formatScrubTime (double seconds);
/** The time box beside a playhead at x; it flips left near the right edge. */
juce::Rectangle<float> scrubTimeBoxBounds (const ArrangementGeometry& geometry, float playheadX);
void paintPlayhead (juce::Graphics& g, const ArrangementGeometry& geometry, double seconds, bool scrubbing);
/** What a playhead at this time paints, box included, so a move repaints only its strips. */
juce::Rectangle<int> playheadPaintBounds (const ArrangementGeometry& geometry, double seconds);

void paintDropHint (juce::Graphics& g, const ArrangementGeometry& geometry, const OverlayScene& scene);
} // namespace UI
