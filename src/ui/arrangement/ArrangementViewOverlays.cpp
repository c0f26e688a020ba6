#include "ui/arrangement/ArrangementView.h"

#include "ui/arrangement/ArrangementOverlayPainting.h"
#include "ui/arrangement/ArrangementPainting.h"

// The view's overlay state: the regenerating, repaired and change-mark setters, the song sections
// of its ruler, and the rectangles the overlays cover.

namespace UI
{
void ArrangementView::setRegeneratingBars (int startBar,
                                           int endBar,
                                           const juce::StringArray& trackNames,
                                           bool show)
{
    overlays.setRegenerating (startBar, endBar, trackNames, show);
    repaint();
}

void ArrangementView::clearRegeneratingBars()
{
    overlays.clearRegenerating();
    repaint();
}

void ArrangementView::setRepairedBars (int startBar,
                                       int endBar,
                                       const juce::StringArray& trackNames,
                                       const juce::String& label)
{
    overlays.setRepaired (startBar, endBar, trackNames, label);
    repaint();
}

void ArrangementView::clearRepairedBars()
{
    if (overlays.clearRepaired())
        repaint();
}

void ArrangementView::setChangeMarks (const juce::StringArray& labels,
                                      const std::vector<std::pair<int, int>>& barRanges,
                                      const juce::StringArray& trackNames)
{
    overlays.setChangeMarks (labels, barRanges, trackNames);
    repaint();
}

bool ArrangementView::advanceRegeneratingPulse()
{
    if (!overlays.advancePulse())
        return false;

    // Only what the pulse paints: the lane rectangles, their label and the range in the ruler.
    const auto geometry = getGeometry();
    const auto rects = getBarOverlayRects (overlays.regeneratingStartBar, overlays.regeneratingEndBar,
                                           overlays.regeneratingTrackNames);
    repaint (regeneratingPaintBounds (geometry, overlays, rects).getIntersection (getLocalBounds()));
    return true;
}

void ArrangementView::setSongSections (const std::vector<SongSection>& sections)
{
    songSections = sections;
    repaint();
}

void ArrangementView::setHighlightedSections (const std::vector<ArrangementSection>& sections)
{
    highlightedSections = sections;
    songSections.clear();

    for (const auto& section : sections)
        songSections.push_back ({ section.name, section.startBar, section.endBar, section.type.toLowerCase() });

    repaint();
}

void ArrangementView::clearSectionHighlight()
{
    // The ruler keeps the song's sections; only the marked ones are let go.
    highlightedSections.clear();
    repaint();
}

std::vector<juce::Rectangle<float>> ArrangementView::getBarOverlayRects (int startBar,
                                                                         int endBar,
                                                                         const juce::StringArray& trackNames) const
{
    return computeBarOverlayRects (getGeometry(), getOverlayLanes(), startBar, endBar, trackNames);
}

std::vector<juce::Rectangle<float>> ArrangementView::getChangeMarkRects() const
{
    return computeChangeMarkRects (getGeometry(), getOverlayLanes(), overlays, songBars);
}

std::vector<OverlayLane> ArrangementView::getOverlayLanes() const
{
    std::vector<OverlayLane> overlayLanes;

    for (size_t i = 0; i < laneComponents.size(); ++i)
    {
        const auto& lane = *laneComponents[i];
        const auto name = i < lanes.size() ? lanes[i].name : "Track " + juce::String (i + 1);
        overlayLanes.push_back ({ name, lane.getBounds().translated (0, -rulerHeight), lane.isVisible() });
    }

    return overlayLanes;
}
} // namespace UI
