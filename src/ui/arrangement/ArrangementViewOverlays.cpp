#include "ui/arrangement/ArrangementView.h"

#include "ui/Palette.h"
#include "ui/arrangement/ArrangementPainting.h"
#include "ui/arrangement/TrackHeaderComponent.h"

namespace UI
{
void ArrangementView::setRegeneratingBars (int startBar, int endBar, const juce::StringArray& trackNames, bool show)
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

std::vector<juce::Rectangle<float>> ArrangementView::getBarOverlayRects (int startBar,
                                                                         int endBar,
                                                                         const juce::StringArray& trackNames) const
{
    std::vector<OverlayLane> overlayLanes;

    for (int i = 0; i < lanes.size(); ++i)
    {
        const auto* header = trackList.getTrackHeader (i);
        const auto name = header != nullptr ? header->trackName : "Track " + juce::String (i + 1);
        overlayLanes.push_back ({ name, lanes[i]->getBounds(), lanes[i]->isVisible() });
    }

    return computeBarOverlayRects (getGeometry(), overlayLanes, startBar, endBar, trackNames);
}

void ArrangementView::setChangeMarks (const juce::StringArray& labels,
                                      const std::vector<std::pair<int, int>>& barRanges,
                                      const juce::StringArray& trackNames)
{
    overlays.setChangeMarks (labels, barRanges, trackNames);
    repaint();
}

void ArrangementView::clearSectionHighlight()
{
    highlightedSections.clear();
    repaint();
}

void ArrangementView::setSongSections (const std::vector<SongSection>& sections)
{
    songSections = sections;
    repaint();
}

void ArrangementView::setHighlightedSections (const std::vector<ArrangementSection>& sections)
{
    highlightedSections = sections;
    repaint();
}

void ArrangementView::paintRuler (juce::Graphics& g, juce::Rectangle<int> rulerArea)
{
    RulerContent content;
    content.sections = songSections;
    content.songBars = computeSongLengthBars();
    content.loopStartBar = loopStartBar;
    content.loopEndBar = loopEndBar;
    content.loopEnabled = loopEnabled;
    UI::paintRuler (g, rulerArea, getGeometry(), overlays, content);
}

void ArrangementView::paintOverChildren (juce::Graphics& g)
{
    const auto geometry = getGeometry();
    paintBarOverlays (g,
                      geometry,
                      overlays,
                      overlays.regenerating ? getBarOverlayRects (overlays.regeneratingStartBar,
                                                                  overlays.regeneratingEndBar,
                                                                  overlays.regeneratingTrackNames)
                                            : std::vector<juce::Rectangle<float>>(),
                      overlays.repaired ? getBarOverlayRects (overlays.repairedStartBar,
                                                              overlays.repairedEndBar,
                                                              overlays.repairedTrackNames)
                                        : std::vector<juce::Rectangle<float>>());

    const auto x = (float) (geometry.pixelsPerSecond() * playheadSeconds + geometry.columnWidth() - geometry.scrollX);

    if (x >= (float) geometry.columnWidth() && x <= (float) getWidth())
    {
        g.setColour (juce::Colour (masterReferenceMode ? Palette::warning : 0xff1e90ffu));
        g.drawLine (x, (float) toolbarHeight, x, (float) geometry.lanesBottom(), 1.5f);
    }
}
} // namespace UI
