/*
 * Stores and draws what lies over the lanes and in the ruler. Most setters change state and
 * repaint the whole view, while the pulse and the playhead, which move on timer ticks, repaint
 * only their own bounds. paintRuler reuses a stored picture until one of its inputs changes.
 * paintOverChildren gathers state and rectangles into a scene for the painting function. Grid
 * lines belong either to the lanes or to the overlay, and getLaneGridLines settles which for both.
 */
#include "ui/arrangement/ArrangementView.h"

#include "ui/arrangement/ArrangementOverlayPainting.h"
#include "ui/arrangement/ArrangementPainting.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "util/ThreadChecks.h"

#include <algorithm>

// The view's overlays: the regenerating, repaired and change-mark state with its setters, the song
// sections of the ruler, and everything painted over the track list and the lanes.

namespace UI
{
void ArrangementView::setRegeneratingBars (int startBar, int endBar, const juce::StringArray& trackNames, bool show)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    overlays.setRegenerating (startBar, endBar, trackNames, show);
    repaint();
}

void ArrangementView::clearRegeneratingBars()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    overlays.clearRegenerating();
    repaint();
}

void ArrangementView::setRepairedBars (int startBar,
                                       int endBar,
                                       const juce::StringArray& trackNames,
                                       const juce::String& label)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    overlays.setRepaired (startBar, endBar, trackNames, label);
    repaint();
}

void ArrangementView::clearRepairedBars()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // clearRepaired tells whether the call needs a repaint, so repeated calls cost nothing on
    // screen.
    if (overlays.clearRepaired())
        repaint();
}

void ArrangementView::setChangeMarks (const juce::StringArray& labels,
                                      const std::vector<std::pair<int, int>>& barRanges,
                                      const juce::StringArray& trackNames)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    overlays.setChangeMarks (labels, barRanges, trackNames);
    repaint();
}

// Called on each timer tick. When there is no pulse to advance it returns false before any
// rectangle is computed, which keeps idle ticks cheap.
bool ArrangementView::advanceRegeneratingPulse()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! overlays.advancePulse())
        return false;

    // Only what the pulse paints: the lane rectangles, their label and the range in the ruler.
    const auto rects = getBarOverlayRects (overlays.regeneratingStartBar, overlays.regeneratingEndBar,
                                           overlays.regeneratingTrackNames);
    repaint (regeneratingPaintBounds (getGeometry(), overlays, rects).getIntersection (getLocalBounds()));
    return true;
}

// Call this after playheadSeconds has changed, with the value from before. The old strip must be
// repainted too, or the old line would stay on screen.
void ArrangementView::repaintPlayheadMove (double previousSeconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto geometry = getGeometry();
    const auto area = getLocalBounds();

    // Two separate repaints, so a jump from 2 s to 60 s does not ask for everything between them.
    for (const auto seconds : { previousSeconds, playheadSeconds })
        repaint (playheadPaintBounds (geometry, seconds).getIntersection (area));
}

void ArrangementView::setSongSections (const std::vector<SongSection>& sections)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    songSections = sections;
    repaint();
}

// Also replaces the ruler's sections, including any given earlier to setSongSections. The section
// type becomes the ruler's kind in lower case.
void ArrangementView::setHighlightedSections (const std::vector<ArrangementSection>& sections)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    highlightedSections = sections;
    songSections.clear();

    for (const auto& section : sections)
        songSections.push_back ({ section.name, section.startBar, section.endBar, section.type.toLowerCase() });

    repaint();
}

void ArrangementView::clearSectionHighlight()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The ruler keeps the song's sections; only the highlighted ones are let go.
    highlightedSections.clear();
    repaint();
}

// Lanes may draw the grid only while no loop, bar range, regenerating or repaired bars, or change
// marks are present. If one of them appears, inLanes turns false and the spacing fields keep their
// defaults.
LaneGridLines ArrangementView::getLaneGridLines() const
{
    LaneGridLines lines;
    // What the overlays draw under the grid would otherwise land over the lanes' lines.
    lines.inLanes = gridLinesInLanes && ! loopEnabled && ! barRangeActive && ! overlays.regenerating && ! overlays.repaired
                    && overlays.markedBarRanges.empty() && overlays.markedTrackNames.isEmpty();

    if (lines.inLanes)
    {
        const auto geometry = getGeometry();
        lines.pixelsPerSecond = geometry.pixelsPerSecond();
        lines.beatSeconds = geometry.barSeconds() / 4.0;
    }

    return lines;
}

void ArrangementView::setGridLinesInLanes (bool shouldBeInLanes)
{
    if (gridLinesInLanes == shouldBeInLanes)
        return;

    gridLinesInLanes = shouldBeInLanes;
    // The lines pass from the lanes to the view or back, so both must be redrawn; otherwise they
    // would show twice or not at all.
    repaintLanesAndView (false);
}

// The bounds are in the lanes canvas's coordinates, not the view's. Hidden lanes are listed too,
// with their flag, so an entry's position still equals its lane index.
std::vector<OverlayLane> ArrangementView::getOverlayLanes() const
{
    std::vector<OverlayLane> overlayLanes;

    for (int i = 0; i < lanes.size(); ++i)
    {
        const auto* header = trackList.getTrackHeader (i);
        // A lane without a header gets a name counted from one: index 0 becomes "Track 1".
        const auto name = header != nullptr ? header->trackName : "Track " + juce::String (i + 1);
        overlayLanes.push_back ({ name, lanes[i]->getBounds(), lanes[i]->isVisible() });
    }

    return overlayLanes;
}

std::vector<juce::Rectangle<float>> ArrangementView::getBarOverlayRects (int startBar,
                                                                         int endBar,
                                                                         const juce::StringArray& trackNames) const
{
    return computeBarOverlayRects (getGeometry(), getOverlayLanes(), startBar, endBar, trackNames);
}

std::vector<juce::Rectangle<float>> ArrangementView::getChangeMarkRects() const
{
    return computeChangeMarkRects (getGeometry(), getOverlayLanes(), overlays, computeSongLengthBars());
}

// Tells whether the stored picture still matches what would be drawn now. Whatever the ruler's
// painting reads has to be compared here; a new field in the content or overlay state that is left
// out would leave an outdated ruler on screen.
bool ArrangementView::RulerPicture::shows (juce::Rectangle<int> rulerArea, const ArrangementGeometry& now,
                                           const RulerContent& contentNow, const ArrangementOverlayState& overlaysNow) const
{
    // The ruler reads neither the vertical scroll nor the lanes' extent.
    const auto sameGeometry = geometry.width == now.width && geometry.height == now.height
                              && geometry.toolbarHeight == now.toolbarHeight && geometry.stripHeight == now.stripHeight
                              && geometry.headerColumnWidth == now.headerColumnWidth && geometry.bpm == now.bpm
                              && geometry.zoom == now.zoom && geometry.scrollX == now.scrollX;
    // With both end iterators given, std::equal returns false for lists of different lengths
    // instead of reading past the shorter one.
    const auto sameSections = std::equal (content.sections.begin(), content.sections.end(), contentNow.sections.begin(),
                                          contentNow.sections.end(),
                                          [] (const SongSection& a, const SongSection& b)
                                          {
                                              return a.name == b.name && a.startBar == b.startBar
                                                     && a.endBar == b.endBar && a.kind == b.kind;
                                          });
    const auto sameContent = sameSections && content.songBars == contentNow.songBars
                             && content.loopStartBar == contentNow.loopStartBar && content.loopEndBar == contentNow.loopEndBar
                             && content.loopEnabled == contentNow.loopEnabled;
    const auto& o = overlaysNow;
    // pulsePhase is among the compared values, so a running pulse forces a new picture at each
    // step.
    const auto sameOverlays = overlays.markLabels == o.markLabels && overlays.markedBarRanges == o.markedBarRanges
                              && overlays.markedTrackNames == o.markedTrackNames && overlays.regenerating == o.regenerating
                              && overlays.regeneratingStartBar == o.regeneratingStartBar
                              && overlays.regeneratingEndBar == o.regeneratingEndBar
                              && overlays.regeneratingTrackNames == o.regeneratingTrackNames
                              && overlays.pulsePhase == o.pulsePhase && overlays.repaired == o.repaired
                              && overlays.repairedStartBar == o.repairedStartBar && overlays.repairedEndBar == o.repairedEndBar
                              && overlays.repairedTrackNames == o.repairedTrackNames && overlays.repairedText == o.repairedText;
    // A default-constructed image is not valid, so the first call always draws. The area is
    // compared as well, since the picture is drawn for one position and size.
    return image.isValid() && area == rulerArea && sameGeometry && sameContent && sameOverlays;
}

// Draws the ruler from a stored picture when it can. The inputs are collected first, because the
// same values decide whether the picture still holds and are then stored beside it.
void ArrangementView::paintRuler (juce::Graphics& g, juce::Rectangle<int> rulerArea)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    RulerContent content;
    content.sections = songSections;
    content.songBars = computeSongLengthBars();
    content.loopStartBar = loopStartBar;
    content.loopEndBar = loopEndBar;
    content.loopEnabled = loopEnabled;
    const auto geometry = getGeometry();

    // On a scaled display a picture drawn at one pixel a unit would be stretched.
    if (rulerArea.isEmpty() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        UI::paintRuler (g, rulerArea, geometry, overlays, content);
        return;
    }

    auto& picture = rulerPicture;

    if (! picture.shows (rulerArea, geometry, content, overlays))
    {
        // The old image is drawn over when the size is unchanged; only a resize allocates a new
        // one. The last argument leaves its pixels uncleared.
        if (picture.image.getWidth() != rulerArea.getWidth() || picture.image.getHeight() != rulerArea.getHeight())
            picture.image = juce::Image (juce::Image::RGB, rulerArea.getWidth(), rulerArea.getHeight(), false);

        // The ruler fills its whole area with an opaque colour first, so the picture needs no background.
        juce::Graphics pictureGraphics (picture.image);
        // The painting code works in view coordinates, so the origin is shifted back: a ruler at
        // (200, 40) then starts at pixel (0, 0) of the picture.
        pictureGraphics.setOrigin (-rulerArea.getPosition());
        UI::paintRuler (pictureGraphics, rulerArea, geometry, overlays, content, &barNumbers);
        picture.area = rulerArea;
        picture.geometry = geometry;
        // Moved only after the drawing above has used it; content must not be read after this
        // point. All four stored inputs have to be the ones just painted, as shows compares
        // against them next time.
        picture.content = std::move (content);
        picture.overlays = overlays;
    }

    g.drawImageAt (picture.image, rulerArea.getX(), rulerArea.getY());
}

// JUCE calls this after the child components have painted, which is why the overlays land on top
// of the lanes and the track list.
void ArrangementView::paintOverChildren (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    OverlayScene scene;
    scene.loopStartBar = loopStartBar;
    scene.loopEndBar = loopEndBar;
    scene.loopEnabled = loopEnabled;
    scene.barRangeActive = barRangeActive;
    scene.changeMarkRects = getChangeMarkRects();

    // Regenerating takes precedence: while it is on, the rectangles of repaired bars are not
    // computed and stay empty.
    if (overlays.regenerating)
        scene.regeneratingRects = getBarOverlayRects (overlays.regeneratingStartBar, overlays.regeneratingEndBar,
                                                      overlays.regeneratingTrackNames);
    else if (overlays.repaired)
        scene.repairedRects = getBarOverlayRects (overlays.repairedStartBar, overlays.repairedEndBar,
                                                  overlays.repairedTrackNames);

    scene.playheadSeconds = playheadSeconds;
    scene.scrubbing = scrubbing;

    // What each collapsed MIDI lane's paint just covered with its own grid lines.
    if (getLaneGridLines().inLanes && lanesViewport.isVisible() && lanesCanvas.isVisible())
    {
        // The view area and the lane bounds are both in canvas coordinates, so they can be
        // intersected directly. A lane from y 300 to 380 in a view area ending at 340 gives 300 to
        // 340, and only that visible part is converted to this view's coordinates.
        const auto viewArea = lanesViewport.getViewArea();

        for (auto* lane : lanes)
            if (lane->isVisible() && lane->drawsGridLines())
                if (const auto shown = lane->getBounds().getIntersection (viewArea); ! shown.isEmpty())
                    scene.gridLinesDrawn.addWithoutMerging (getLocalArea (&lanesCanvas, shown));
    }
    scene.fileDragOver = fileDragOver;

    if (fileDragOver)
    {
        // A target outside the lanes falls back to the new-track box.
        if (juce::isPositiveAndBelow (fileDragAudioTrack, lanes.size()))
            scene.dropTargetLane = lanes[fileDragAudioTrack]->getBounds();

        // Over the header column there is no beat under the pointer, so dropBeat is 0.0.
        // filesDropped places such a drop at the playhead instead.
        scene.dropOverLanes = fileDragPosition.x >= geometry.columnWidth();
        scene.dropBeat = scene.dropOverLanes ? xToSnappedBeat ((float) fileDragPosition.x) : 0.0;
    }

    paintArrangementOverlays (g, geometry, overlays, scene);
}
} // namespace UI
