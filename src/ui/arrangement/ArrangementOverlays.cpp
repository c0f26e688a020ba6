#include "ui/arrangement/ArrangementOverlays.h"

#include "ui/arrangement/TrackRoleMatching.h"

namespace UI
{
namespace
{
juce::String barSpan (int startBar, int endBar)
{
    return juce::String (startBar + 1) + "-" + juce::String (endBar);
}

juce::String bracketedNames (const juce::StringArray& names)
{
    return names.isEmpty() ? juce::String() : " [" + names.joinIntoString (", ") + "]";
}
} // namespace

int ArrangementGeometry::lanesBottom() const noexcept
{
    const int bottom = viewportBottom > 0 ? viewportBottom : juce::jmax (height, toolbarHeight);
    return juce::jmin (bottom, height);
}

double ArrangementGeometry::barX (double bar) const noexcept
{
    return bar * barSeconds() * pixelsPerSecond() + columnWidth() - scrollX;
}

std::vector<juce::Rectangle<float>> computeBarOverlayRects (const ArrangementGeometry& geometry,
                                                            const std::vector<OverlayLane>& lanes,
                                                            int startBar,
                                                            int endBar,
                                                            const juce::StringArray& trackNames)
{
    std::vector<juce::Rectangle<float>> rects;
    const auto left = (float) geometry.columnWidth();
    const auto right = (float) geometry.width;
    const auto top = (float) geometry.lanesTop();
    const auto bottom = (float) geometry.lanesBottom();

    if (right - left <= 0.0f || top >= bottom)
        return rects;

    const int a = juce::jmax (startBar, 0);
    const int b = juce::jmax (endBar, a + 1);
    const auto x1 = (float) geometry.barX (a);
    const auto x2 = (float) geometry.barX (b);

    if (x2 <= left || x1 >= right)
        return rects;

    const auto x = juce::jmax (x1, left);
    // A far zoomed-out range stays visible.
    const auto w = juce::jmax (juce::jmin (x2, right) - x, 8.0f);
    const auto scrollY = (float) geometry.scrollY;

    const auto extentOf = [&] (const OverlayLane& lane)
    {
        const auto laneTop = juce::jmax ((float) lane.bounds.getY() + top - scrollY, top);
        const auto laneBottom = juce::jmin ((float) lane.bounds.getBottom() + top - scrollY, bottom);
        return juce::Range<float> (laneTop, juce::jmax (laneTop, laneBottom));
    };

    if (!trackNames.isEmpty())
    {
        for (const auto& lane : lanes)
        {
            if (!lane.visible || !trackMatchesRequestedNames (lane.displayName, trackNames))
                continue;

            const auto extent = extentOf (lane);

            if (extent.getLength() > 0.0f)
                rects.emplace_back (x, extent.getStart(), w, extent.getLength());
        }

        return rects;
    }

    juce::Range<float> all;
    bool any = false;

    for (const auto& lane : lanes)
    {
        if (!lane.visible || lane.bounds.getHeight() <= 0)
            continue;

        const auto extent = extentOf (lane);
        all = any ? all.getUnionWith (extent) : extent;
        any = true;
    }

    if (!any)
        all = { top, bottom };

    if (all.getLength() > 0.0f)
        rects.emplace_back (x, all.getStart(), w, all.getLength());

    return rects;
}

void ArrangementOverlayState::setRegenerating (int startBar, int endBar, const juce::StringArray& trackNames, bool show)
{
    regenerating = show;
    pulsePhase = 0.0f;

    if (!show)
    {
        regeneratingTrackNames.clear();
        return;
    }

    regeneratingStartBar = juce::jmax (startBar, 0);
    regeneratingEndBar = juce::jmax (regeneratingStartBar + 1, endBar);
    regeneratingTrackNames = trackNames;
    repaired = false;
    repairedTrackNames.clear();
    repairedText.clear();
}

void ArrangementOverlayState::clearRegenerating()
{
    regenerating = false;
    regeneratingTrackNames.clear();
    pulsePhase = 0.0f;
}

void ArrangementOverlayState::setRepaired (int startBar,
                                           int endBar,
                                           const juce::StringArray& trackNames,
                                           const juce::String& label)
{
    clearRegenerating();
    repaired = true;
    repairedStartBar = juce::jmax (startBar, 0);
    repairedEndBar = juce::jmax (repairedStartBar + 1, endBar);
    repairedTrackNames = trackNames;
    repairedText = label.trim();
}

bool ArrangementOverlayState::clearRepaired()
{
    if (!repaired && repairedTrackNames.isEmpty() && repairedText.isEmpty())
        return false;

    repaired = false;
    repairedTrackNames.clear();
    repairedText.clear();
    pulsePhase = 0.0f;
    return true;
}

void ArrangementOverlayState::setChangeMarks (const juce::StringArray& labels,
                                              const std::vector<std::pair<int, int>>& ranges,
                                              const juce::StringArray& trackNames)
{
    markLabels = labels;
    markedBarRanges = ranges;
    markedTrackNames = trackNames;

    if (!labels.isEmpty() || !ranges.empty() || !trackNames.isEmpty())
    {
        repaired = false;
        repairedTrackNames.clear();
        repairedText.clear();
    }
}

void ArrangementOverlayState::clearChangeMarks()
{
    markLabels.clear();
    markedBarRanges.clear();
    markedTrackNames.clear();
}

juce::String ArrangementOverlayState::regeneratingLabel() const
{
    if (!regenerating)
        return {};

    return "REGENERATING BARS " + barSpan (regeneratingStartBar, regeneratingEndBar)
           + bracketedNames (regeneratingTrackNames) + "...";
}

juce::String ArrangementOverlayState::repairedLabel() const
{
    if (!repaired)
        return {};

    if (repairedText.isNotEmpty())
        return repairedText;

    return "REPAIRED BARS " + barSpan (repairedStartBar, repairedEndBar) + bracketedNames (repairedTrackNames);
}

juce::String ArrangementOverlayState::rulerRegeneratingText() const
{
    return regenerating ? "REGEN " + barSpan (regeneratingStartBar, regeneratingEndBar) : juce::String();
}

juce::String ArrangementOverlayState::rulerRepairedText() const
{
    return repaired && !regenerating ? "REPAIRED " + barSpan (repairedStartBar, repairedEndBar) : juce::String();
}
} // namespace UI
