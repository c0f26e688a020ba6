/*
 * Turns bar ranges and lanes into view rectangles, and holds the state that says which ranges are
 * marked, regenerating or repaired. Both rectangle functions take x from barX and their rows from
 * laneSpans, so track names select lanes the same way in each. Two ways of counting bars meet
 * here: regenerating and repaired ranges count from 0 with an exclusive end, change marks from 1
 * with an inclusive end. The state's setters keep regenerating and repaired from being shown
 * together.
 */
#include "ui/arrangement/ArrangementOverlays.h"

#include "ui/arrangement/TrackRoleMatching.h"

namespace UI
{
namespace
{
juce::String barSpan (int startBar, int endBar)
{
    // Only the start is shifted: the exclusive end counted from 0 equals the inclusive end counted
    // from 1. Bars 8 to 12 read "9-12".
    return juce::String (startBar + 1) + "-" + juce::String (endBar);
}

juce::String bracketedNames (const juce::StringArray& names)
{
    return names.isEmpty() ? juce::String() : " [" + names.joinIntoString (", ") + "]";
}

// A lane's rows in view pixels, clipped to the lanes area; may be empty.
juce::Range<float> laneExtent (const ArrangementGeometry& geometry, const OverlayLane& lane)
{
    const auto top = (float) geometry.lanesTop();
    const auto bottom = (float) geometry.lanesBottom();
    const auto scrollY = (float) geometry.scrollY;
    // With the lanes starting at 72 and a scroll of 120, a lane at 100 to 180 would lie at 52 to
    // 132 and is cut to 72 to 132. A lane scrolled out of view ends up with length 0.
    const auto laneTop = juce::jmax ((float) lane.bounds.getY() + top - scrollY, top);
    const auto laneBottom = juce::jmin ((float) lane.bounds.getBottom() + top - scrollY, bottom);
    return { laneTop, juce::jmax (laneTop, laneBottom) };
}

/** One span per visible lane of the named tracks, or one over every visible lane without names. */
std::vector<juce::Range<float>> laneSpans (const ArrangementGeometry& geometry,
                                           const std::vector<OverlayLane>& lanes,
                                           const juce::StringArray& trackNames)
{
    std::vector<juce::Range<float>> spans;

    // Names that match no visible lane give no spans at all; the fallback to the whole lanes area
    // applies only when no names were asked for.
    if (!trackNames.isEmpty())
    {
        for (const auto& lane : lanes)
        {
            if (!lane.visible || !trackMatchesRequestedNames (lane.displayName, trackNames))
                continue;

            if (const auto extent = laneExtent (geometry, lane); extent.getLength() > 0.0f)
                spans.push_back (extent);
        }

        return spans;
    }

    juce::Range<float> all;
    bool any = false;

    for (const auto& lane : lanes)
    {
        if (!lane.visible || lane.bounds.getHeight() <= 0)
            continue;

        const auto extent = laneExtent (geometry, lane);
        // The first extent replaces the default range instead of joining it, since a union with 0
        // to 0 would stretch the span up to the top of the view. The union also bridges gaps
        // between lanes, which gives a single rectangle.
        all = any ? all.getUnionWith (extent) : extent;
        any = true;
    }

    if (!any)
        all = { (float) geometry.lanesTop(), (float) geometry.lanesBottom() };

    if (all.getLength() > 0.0f)
        spans.push_back (all);

    return spans;
}
} // namespace

int ArrangementGeometry::lanesBottom() const noexcept
{
    // Without a viewport the lanes reach down to the view's bottom. The result never exceeds
    // height, but in a very low view it can lie above lanesTop, so callers have to allow for a
    // negative difference.
    const int bottom = viewportBottom > 0 ? viewportBottom : juce::jmax (height, toolbarHeight);
    return juce::jmin (bottom, height);
}

double ArrangementGeometry::barX (double bar) const noexcept
{
    // barSeconds treats tempos under 40 bpm as 40, so a bar is never longer than 6 s here. At 120
    // bpm and zoom 1, bar 4 lies 800 px right of the column before scrolling.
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

    // A negative start becomes 0, and an end at or before the start becomes one bar: 5 to 5 covers
    // bar 5 alone.
    const int a = juce::jmax (startBar, 0);
    const int b = juce::jmax (endBar, a + 1);
    const auto x1 = (float) geometry.barX (a);
    const auto x2 = (float) geometry.barX (b);

    if (x2 <= left || x1 >= right)
        return rects;

    // A range that begins under the track list is cut at the column: 100 to 300 with a 248 px
    // column gives x 248 and width 52.
    const auto x = juce::jmax (x1, left);
    // A far zoomed-out range stays visible.
    const auto w = juce::jmax (juce::jmin (x2, right) - x, 8.0f);

    for (const auto& span : laneSpans (geometry, lanes, trackNames))
        rects.emplace_back (x, span.getStart(), w, span.getLength());

    return rects;
}

std::vector<juce::Rectangle<float>> computeChangeMarkRects (const ArrangementGeometry& geometry,
                                                            const std::vector<OverlayLane>& lanes,
                                                            const ArrangementOverlayState& state,
                                                            int songBars)
{
    std::vector<juce::Rectangle<float>> rects;
    auto ranges = state.markedBarRanges;

    if (ranges.empty())
    {
        if (state.markedTrackNames.isEmpty())
            return rects;

        // The whole song, taken as at least four bars, so that marked tracks show up in an empty
        // song too.
        ranges.emplace_back (1, juce::jmax (songBars, 4));
    }

    const auto left = (float) geometry.columnWidth();
    // jlimit needs its lower limit to be no greater than its upper one, which this ensures.
    const auto right = (float) juce::jmax (geometry.columnWidth(), geometry.width);
    const auto spans = laneSpans (geometry, lanes, state.markedTrackNames);

    for (const auto& [firstBar, lastBar] : ranges)
    {
        const int first = juce::jmax (firstBar, 1);
        const int last = juce::jmax (first, lastBar);
        // Bars 3 to 4 at 120 bpm and zoom 1, unscrolled with a 248 px column, run from barX (2) =
        // 648 to barX (4) = 1048.
        const auto x1 = juce::jlimit (left, right, (float) geometry.barX (first - 1));
        const auto x2 = juce::jlimit (left, right, (float) geometry.barX (last));

        // A range wholly outside the view has both ends clamped to the same edge, so it is dropped
        // here, before the 4 px minimum could make it visible.
        if (x1 >= x2)
            continue;

        for (const auto& span : spans)
            rects.emplace_back (x1, span.getStart(), juce::jmax (x2 - x1, 4.0f), span.getLength());
    }

    return rects;
}

void ArrangementOverlayState::setRegenerating (int startBar, int endBar, const juce::StringArray& trackNames, bool show)
{
    regenerating = show;
    pulsePhase = 0.0f;

    // Hiding leaves a repaired mark as it is; only showing replaces it. The bar numbers stay
    // behind, but the texts ignore them while the flag is off.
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
    // Comes first so that a finished repair takes the place of the regenerating overlay.
    clearRegenerating();
    repaired = true;
    repairedStartBar = juce::jmax (startBar, 0);
    repairedEndBar = juce::jmax (repairedStartBar + 1, endBar);
    repairedTrackNames = trackNames;
    // A label of spaces only becomes empty, and repairedLabel then falls back to the bars and
    // track names.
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
    pulsePhase = 0.0f;

    // Three empty lists clear the marks without touching a repaired mark; any real mark replaces
    // it. A running regeneration goes on in either case.
    if (!labels.isEmpty() || !ranges.empty() || !trackNames.isEmpty())
    {
        repaired = false;
        repairedTrackNames.clear();
        repairedText.clear();
    }
}

bool ArrangementOverlayState::advancePulse()
{
    if (!regenerating)
        return false;

    constexpr float fullTurn = 6.2831855f;
    pulsePhase += 0.14f;

    // Subtracting a turn instead of resetting to 0 keeps the pulse smooth: the 45th tick reaches
    // about 6.30 and goes on from about 0.017.
    if (pulsePhase > fullTurn)
        pulsePhase -= fullTurn;

    return true;
}

juce::String ArrangementOverlayState::regeneratingLabel() const
{
    if (!regenerating)
        return {};

    // Bars 8 to 12 with two tracks read "REGENERATING BARS 9-12 [Bass, Drums]...".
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
    // The fields are public, so both flags can be set from outside; regenerating then wins and the
    // ruler shows one text. A custom repaired label is not used here, only the bars.
    return repaired && !regenerating ? "REPAIRED " + barSpan (repairedStartBar, repairedEndBar) : juce::String();
}
} // namespace UI
