#pragma once

#include "ui/arrangement/ArrangementOverlays.h"
#include "ui/arrangement/SongSections.h"

#include <functional>

namespace UI
{
class BarNumberGlyphs;

/** The label box of the regenerating or repaired overlay: over the first rectangle, or at the
    lanes' top left without one. */
juce::Rectangle<float> barOverlayLabelBounds (const ArrangementGeometry& geometry,
                                              const juce::String& text,
                                              const std::vector<juce::Rectangle<float>>& rects,
                                              float widthFactor);

/** A bar range's box in the ruler, in view pixels (the ruler starts at the column's edge). */
juce::Rectangle<float> rulerRangeBounds (const ArrangementGeometry& geometry, int startBar, int endBar, float minWidth);

/** Everything the regenerating overlay paints, so a pulse step repaints only that. */
juce::Rectangle<int> regeneratingPaintBounds (const ArrangementGeometry& geometry,
                                              const ArrangementOverlayState& state,
                                              const std::vector<juce::Rectangle<float>>& rects);

/** Grid lines per beat for a beat this many pixels wide: 4, 2 or 1. */
int gridLinesPerBeat (double beatWidthPixels);

/** Bar, beat and finer grid lines over the lanes, up to 600 s. Where gridLinesDrawn (view pixels)
    lies, a lane drew them over itself, and only the part over the ruler is drawn there. */
void paintGridLines (juce::Graphics& g, const ArrangementGeometry& geometry,
                     const juce::RectangleList<int>& gridLinesDrawn = {});

/** The grid's bar, beat and finer lines at x = pixelsPerSecond * time + originX - scrollX within
    [fromX, toX], from row top to row bottom; originX - scrollX is a whole number of pixels. A lane
    draws them at an origin and scroll of 0. */
void paintGridColumns (juce::Graphics& g, double pixelsPerSecond, double beatSeconds, double originX, double scrollX,
                       double fromX, double toX, int top, int bottom);

/** How a collapsed MIDI lane draws the grid lines over itself, which its clip pictures then keep,
    so a frame copies them with the clips instead of blending each line down the lanes. */
struct LaneGridLines
{
    /** Off while anything the view draws under the grid (a loop band, marks, overlays) is shown. */
    bool inLanes = false;
    double pixelsPerSecond = 0.0, beatSeconds = 0.0;
};

/** The regenerating or the repaired lane rectangles with their label box. */
void paintBarOverlays (juce::Graphics& g,
                       const ArrangementGeometry& geometry,
                       const ArrangementOverlayState& state,
                       const std::vector<juce::Rectangle<float>>& regeneratingRects,
                       const std::vector<juce::Rectangle<float>>& repairedRects);

/** What the ruler shows besides the overlay state. */
struct RulerContent
{
    std::vector<SongSection> sections; // empty: the default plan for songBars
    int songBars = 8;
    int loopStartBar = 0, loopEndBar = 4;
    bool loopEnabled = false;
};

/** The strip above the lanes: section blocks, loop, change marks, regenerated range, bar numbers
    (through barNumbers when given, which keeps their layout between rulers). */
void paintRuler (juce::Graphics& g,
                 juce::Rectangle<int> area,
                 const ArrangementGeometry& geometry,
                 const ArrangementOverlayState& state,
                 const RulerContent& content,
                 BarNumberGlyphs* barNumbers = nullptr);

/** "FOCUSED: <name> (Right-click to exit)"; a track beyond the names is "Track <n>". */
juce::String makeFocusCaption (int focusedTrackIndex, const juce::StringArray& headerNames);

/** Background, toolbar band, "TRACKS" header cell, the ruler (through paintRulerArea) and,
    when the caption is not empty, the focus caption over the ruler. */
void paintArrangementFrame (juce::Graphics& g,
                            const ArrangementGeometry& geometry,
                            const juce::String& focusCaption,
                            const std::function<void (juce::Graphics&, juce::Rectangle<int>)>& paintRulerArea);

/** The lanes canvas beneath the lanes: background and the "MIDI TRACKS" / "AUDIO TRACKS" bands. */
void paintLaneSectionBands (juce::Graphics& g,
                            int canvasWidth,
                            int canvasHeight,
                            bool hasMidiSection,
                            int midiSectionY,
                            bool hasAudioSection,
                            int audioSectionY,
                            int sectionHeaderHeight);
} // namespace UI
