/*
 * Turns mouse input on the timeline strip into bar selections, loop bounds and playhead moves, and
 * maps pixels to bars, seconds, beats and tracks. A press in the upper band, or with Shift held
 * lower in the strip, starts a selection; a plain press near the playhead starts a scrub. Drags
 * follow whichever flag the press set, and the release clears it. The horizontal conversions share
 * one scale, zoom times 100 pixels per second, counted from the header column's right edge plus
 * the viewport's scroll. Bars are zero-based and a selection's end bar is exclusive.
 */
#include "ui/arrangement/ArrangementView.h"

#include "ui/arrangement/ArrangementColours.h"
#include "ui/arrangement/ArrangementFollow.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace UI
{
namespace
{
// The strip's upper band selects bars; below it the playhead can be grabbed.
constexpr int barBandHeight = 16;
constexpr float playheadGrabDistance = 12.0f;
} // namespace

// A bar is four beats, so it lasts 240 / bpm seconds. At zoom 1 and 120 bpm that is 2 s or 200
// pixels, so an unscrolled x 450 pixels past the header is 4.5 s and gives bar 2. Positions left
// of the first bar give 0.
int ArrangementView::barAtX (float x) const
{
    const double pixelsPerSecond = zoom * 100.0;

    if (pixelsPerSecond <= 0.0 || bpm <= 0)
        return 0;

    const double seconds = ((x - headerColumnWidth) + lanesViewport.getViewPositionX()) / pixelsPerSecond;
    return juce::jmax (0, (int) std::floor (seconds / (240.0 / bpm)));
}

double ArrangementView::snapSeconds (double seconds) const
{
    if (snapDivision > 0 && bpm > 0)
    {
        const double step = 240.0 / bpm / snapDivision;
        return juce::jmax (0.0, std::round (seconds / step) * step);
    }

    return juce::jmax (seconds, 0.0);
}

// Snaps in seconds first and converts to beats last, so the result lies on the same grid as a
// seek: 1.5 s at 120 bpm is beat 3.
double ArrangementView::xToSnappedBeat (float x) const
{
    const double pixelsPerSecond = zoom * 100.0;

    if (pixelsPerSecond <= 0.0 || bpm <= 0)
        return 0.0;

    auto seconds = juce::jmax (((x - headerColumnWidth) + lanesViewport.getViewPositionX()) / pixelsPerSecond, 0.0);

    if (snapDivision > 0)
        seconds = snapSeconds (seconds);

    return juce::jmax (0.0, bpm / 60.0 * seconds);
}

// Gives -1 for the toolbar, the strip and any place no row covers. With a valid focused track, all
// heights below the strip belong to it and the row layout is not consulted.
int ArrangementView::trackIndexAtY (int y) const
{
    const int lanesTop = toolbarHeight + stripHeight;

    if (y <= lanesTop)
        return -1;

    if (juce::isPositiveAndBelow (focusedTrackIndex, lanes.size()))
        return focusedTrackIndex;

    // Rows are laid out in content coordinates, so the vertical scroll is added before comparing.
    const int contentY = y + lanesViewport.getViewPositionY() - lanesTop;

    for (const auto& row : trackList.computeRowLayout().rows)
        if (contentY >= row.y && contentY < row.y + row.height)
            return row.trackIndex;

    return -1;
}

void ArrangementView::seekToX (float x)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const double pixelsPerSecond = zoom * 100.0;

    if (pixelsPerSecond <= 0.0)
        return;

    auto seconds = snapSeconds (((x - headerColumnWidth) + lanesViewport.getViewPositionX()) / pixelsPerSecond);
    const auto length = engine.getPlayback().getTotalLength();

    // The clamp follows the snapping because rounding can carry the time past the end. A length of
    // 0 sets no upper limit.
    if (length > 0.0 && length < seconds)
        seconds = length;

    setAllPlayheads (seconds);
    engine.getPlayback().setPosition (seconds, true);
    repaint();
}

void ArrangementView::setAllPlayheads (double seconds)
{
    playheadSeconds = seconds;

    for (auto* lane : lanes)
        lane->setPlayheadSeconds (seconds);
}

// The exclusive zero-based end equals the one-based last bar, so a range of 2 to 5 reads "Bars
// 3-5". An empty range is shown as one bar.
void ArrangementView::refreshBarRangeLabel()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int lo = juce::jmin (loopStartBar, loopEndBar);
    const int hi = juce::jmax (loopStartBar, loopEndBar);
    barRangeLabel.setText ("Bars " + juce::String (lo + 1) + "-" + juce::String (juce::jmax (hi, lo + 1)),
                           juce::dontSendNotification);
}

void ArrangementView::syncLoopToEngine (bool seekIntoLoop)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto bounds = ArrangementFollow::loopBoundsSeconds (loopStartBar, loopEndBar, bpm);

    // Without usable bounds the transport keeps the region it already has.
    if (! bounds.has_value())
        return;

    const double loopStart = bounds->getStart();
    const double loopEnd = bounds->getEnd();

    // One writer for both bounds: start first, and a bad pair clears both, so the audio thread
    // never sees a mixed pair for longer than one block.
    if (barRangeActive || loopEnabled)
        engine.getTransport().setLoopRegion (loopStart, loopEnd);
    else
        engine.getTransport().setLoopRegion (-1.0, -1.0);

    if (seekIntoLoop)
    {
        const auto position = engine.getPlayback().getCurrentPosition();

        // The 0.01 s margin favours the loop's start: for a loop from 4 s to 8 s, 3.995 s stays
        // put while 7.995 s jumps back to 4 s.
        if (position < loopStart - 0.01 || position >= loopEnd - 0.01)
        {
            playheadSeconds = loopStart;
            engine.getPlayback().setPosition (loopStart, true);
        }
    }
}

void ArrangementView::refreshLoopButtonColours()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    loopButton.setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::trackBackground));
    loopButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (ArrangementColours::loopOn));
    loopButton.setColour (juce::TextButton::textColourOffId, juce::Colour (ArrangementColours::lightText));
    loopButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffffu));
    loopButton.repaint();
}

//==============================================================================
void ArrangementView::mouseDown (const juce::MouseEvent& e)
{
    clearRepairedBars();

    if (e.mods.isPopupMenu())
    {
        showTrackContextMenu (e);
        return;
    }

    const auto pos = e.getPosition();

    if (! e.mods.isLeftButtonDown() || pos.x < headerColumnWidth || pos.y < toolbarHeight
        || pos.y > toolbarHeight + stripHeight)
        return;

    if (pos.y >= toolbarHeight + barBandHeight && ! e.mods.isShiftDown())
    {
        restoreSelectionOnDoubleClick = false;
        // The inverse of the x-to-seconds mapping, so the grab test compares pixels and feels the
        // same at each zoom.
        const auto playheadX = zoom * 100.0 * playheadSeconds + headerColumnWidth - lanesViewport.getViewPositionX();

        if (std::abs (e.position.x - playheadX) <= playheadGrabDistance)
        {
            scrubbing = true;
            seekToX (e.position.x);
        }

        return;
    }

    // Only the first press of a double-click saves the range. The second would otherwise save the
    // one-bar range that the first press has just made.
    if (e.getNumberOfClicks() < 2)
    {
        savedSelectionStart = loopStartBar;
        savedSelectionEnd = loopEndBar;
        savedSelectionActive = barRangeActive;
        restoreSelectionOnDoubleClick = true;
    }

    selectingBars = true;
    barRangeActive = true;
    const int bar = barAtX (e.position.x);
    selectionAnchorBar = loopStartBar = bar;
    loopEndBar = bar + 1;
    refreshBarRangeLabel();
    // No seek while selecting; playback may only be moved into the loop on release.
    syncLoopToEngine (false);
    repaint();
}

void ArrangementView::mouseDrag (const juce::MouseEvent& e)
{
    if (selectingBars)
    {
        const int bar = barAtX (e.position.x);
        // The anchor bar stays selected in both directions: anchored at 5, a drag to 3 gives 3 to
        // 6 and a drag to 7 gives 5 to 8.
        loopStartBar = juce::jmin (bar, selectionAnchorBar);
        loopEndBar = juce::jmax (bar, selectionAnchorBar) + 1;
        refreshBarRangeLabel();
        syncLoopToEngine (false);
        repaint();
    }
    else if (scrubbing)
    {
        seekToX (e.position.x);
    }
}

void ArrangementView::mouseUp (const juce::MouseEvent&)
{
    if (selectingBars)
    {
        selectingBars = false;
        syncLoopToEngine (loopEnabled);
        repaint();
    }

    if (scrubbing)
    {
        scrubbing = false;
        repaint();
    }
}

void ArrangementView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();

    if (! e.mods.isLeftButtonDown() || pos.x < headerColumnWidth || pos.y < toolbarHeight
        || pos.y > toolbarHeight + stripHeight)
        return;

    selectingBars = false;

    // Both presses of the double-click replaced the range with a single bar, so the range from
    // before them is put back, and the double-click only moves the playhead.
    if (restoreSelectionOnDoubleClick)
    {
        loopStartBar = savedSelectionStart;
        loopEndBar = savedSelectionEnd;
        barRangeActive = savedSelectionActive;
        restoreSelectionOnDoubleClick = false;
        refreshBarRangeLabel();
        syncLoopToEngine (false);
    }

    seekToX (e.position.x);
    repaint();
}

void ArrangementView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCtrlDown())
    {
        stepZoom (zoom * (wheel.deltaY > 0.0f ? 1.15f : 0.87f));
        return;
    }

    // The event may come from a child component, so its position is converted before testing it
    // against the track list's bounds.
    const auto pos = e.getEventRelativeTo (this).getPosition();
    const bool overTrackList = e.eventComponent == &trackList || trackList.isParentOf (e.eventComponent)
                               || trackList.getBounds().contains (pos);

    // A mainly vertical wheel over the track list scrolls the lanes viewport instead, and is used
    // up here even when there is nothing to scroll.
    if (overTrackList && ! e.mods.isShiftDown() && std::abs (wheel.deltaY) >= std::abs (wheel.deltaX))
    {
        const int range = lanesCanvas.getHeight() - lanesViewport.getViewHeight();

        if (range > 0 && wheel.deltaY != 0.0f)
        {
            auto step = wheel.deltaY * 224.0f;

            // Tiny deltas still move one pixel: 0.002 gives 0.448, which would otherwise round
            // away. A delta of 0.25 moves 56 pixels.
            if (std::abs (step) < 1.0f)
                step = step < 0.0f ? -1.0f : 1.0f;

            const int y = juce::jlimit (0, range, juce::roundToInt (lanesViewport.getViewPositionY() - step));
            lanesViewport.setViewPosition (lanesViewport.getViewPositionX(), y);
        }

        return;
    }

    lanesViewport.mouseWheelMove (e.getEventRelativeTo (&lanesViewport), wheel);
}
} // namespace UI
