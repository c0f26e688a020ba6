#pragma once

#include "ui/arrangement/ArrangementOverlays.h"
#include "ui/arrangement/SongSections.h"

#include <functional>

namespace UI
{
/** Grid lines per beat for a beat this many pixels wide: 4, 2 or 1. */
int gridLinesPerBeat (double beatWidthPixels);

/** Bar, beat and finer grid lines over the lanes, up to 600 s. */
void paintGridLines (juce::Graphics& g, const ArrangementGeometry& geometry);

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

/** The strip above the lanes: section blocks, loop, change marks, regenerated range, bar numbers. */
void paintRuler (juce::Graphics& g,
                 juce::Rectangle<int> area,
                 const ArrangementGeometry& geometry,
                 const ArrangementOverlayState& state,
                 const RulerContent& content);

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
