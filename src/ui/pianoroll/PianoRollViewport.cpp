/*
 * Maps time and keys to pixels and back, and handles zooming, scrolling and following the
 * playhead. The view is described by scrollSeconds, zoom, rowScale and centreKey; most operations
 * change these and then call updateScrollBars(), which limits the scroll and moves the bars, while
 * scrollBarMoved() carries a drag of a bar back into the same fields. An embedded roll has no
 * header, keyboard or bars, draws time from x = 0 and leaves horizontal movement to its host.
 * Transport callbacks post their view changes to the message thread and check there that the
 * component still exists.
 */
#include "ui/pianoroll/PianoRollComponent.h"

#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
// The ruler lies between y 30 and 54, with the notes below it. The 66 in resized() is rulerBottom
// plus barThickness and must follow if either changes.
constexpr int headerHeight = 30, rulerBottom = 54, barThickness = 12;


/** Four beats per bar, whatever the meter; at least half a second. */
double barSeconds (int bpm) noexcept { return bpm <= 0 ? 0.5 : juce::jmax (4.0 * 60.0 / bpm, 0.5); }
} // namespace

//==============================================================================
int PianoRollComponent::getKeyboardWidth() const
{
    if (embedded)
        return 0;

    if (samplePadLanes)
        return 136;

    return rowScale >= 2.0f ? 76 : 60;
}

// The part that shows notes, without keyboard, header, ruler and scroll bars. A 500 by 400 roll
// with a 60 px keyboard gives 428 by 334. The inspector hides the bars, so their 12 px are then
// not taken off.
juce::Rectangle<int> PianoRollComponent::getNoteArea() const
{
    if (embedded)
        return getLocalBounds();

    const int keys = getKeyboardWidth();
    const int rest = getWidth() - keys;
    const int width = rest < 13 ? 0 : rest - (stemInspectorDocked ? 0 : barThickness);
    const int height = juce::jmax (0, juce::jmax (getHeight() - rulerBottom, 0) - (stemInspectorDocked ? 0 : barThickness));
    return { keys, rulerBottom, juce::jmax (width, 0), height };
}

// One second is 100 px at zoom 1. With a 60 px keyboard and the view scrolled to 1 s, a time of 3
// s lands at x = 260.
float PianoRollComponent::timeToX (double t) const
{
    if (embedded)
        return (float) (t * 100.0 * zoom);

    return (float) ((t - scrollSeconds) * 100.0 * zoom) + (float) getKeyboardWidth();
}

// The inverse of timeToX(). The result is not limited, so a position left of the note area can
// give a negative time.
double PianoRollComponent::xToTime (float x) const
{
    if (embedded)
        return x / (zoom * 100.0);

    return (x - getKeyboardWidth()) / (zoom * 100.0) + scrollSeconds;
}

// Gives the top edge of a key's row. The row of centreKey starts at the middle of the area and
// extends downwards, and higher keys lie above it.
float PianoRollComponent::keyToY (int key) const
{
    const auto area = getNoteArea();
    return getRowHeight() * (float) (centreKey - key) + ((float) area.getY() + (float) area.getHeight() * 0.5f);
}

int PianoRollComponent::yToKey (float y) const
{
    const auto area = getNoteArea();
    const float middle = (float) area.getY() + (float) area.getHeight() * 0.5f;
    int low = 0, high = 0;
    keyRangeBounds (low, high);
    // The floor matters above the middle, where truncation would give centreKey two rows. With 12
    // px rows, 11 px below the middle is still centreKey, 12 px below is the next lower key and 1
    // px above is the next higher one.
    return juce::jlimit (low, high, centreKey - (int) std::floor ((y - middle) / juce::jmax (getRowHeight(), 1.0f)));
}

void PianoRollComponent::keyRangeBounds (int& low, int& high) const
{
    // The full roll covers the 88 piano keys; an embedded one uses the range from
    // fitKeyRangeToNotes(), which must be set before a key is clamped.
    low = embedded ? fittedKeyLow : 21;
    high = embedded ? fittedKeyHigh : 108;
}

// Keeps the centre far enough from both ends that the view does not run past the key range. With
// 334 px and 12 px rows, 13 rows fit in each half, so the centre stays within 34 and 95.
int PianoRollComponent::clampCentreKey (int key) const
{
    int lo = 0, hi = 0;
    keyRangeBounds (lo, hi);
    const int h = getNoteArea().getHeight();

    // Before the first layout there is no height to reckon with, so the key is only kept inside
    // the range.
    if (h <= 0)
        return juce::jlimit (lo, hi, key);

    int halfRows = (int) std::floor ((float) h / (getRowHeight() * 2.0f));

    if (halfRows < 2)
        halfRows = 1;

    // The view is taller than the whole range, so it rests on the middle of it, and the limits
    // below cannot cross.
    if (hi - halfRows < lo + halfRows)
        return (lo + hi) / 2;

    return juce::jlimit (lo + halfRows, hi - halfRows, key);
}

//==============================================================================
int PianoRollComponent::getGridDivision() const
{
    if (bpm < 1)
        return 1;

    // The zoom is a float: 1.8 must still give a beat of 90 px.
    const double beatWidth = zoom * 100.0 * 60.0 / bpm + 1e-3;

    // At 120 bpm a beat is 50 px wide at zoom 1, which gives two steps per beat; from zoom 1.8 it
    // is 90 px and gives four. Narrower beats snap to whole beats.
    if (beatWidth >= 90.0)
        return 4;

    return beatWidth >= 50.0 ? 2 : 1;
}

double PianoRollComponent::getGridStepBeats() const { return 1.0 / juce::jmax (getGridDivision(), 1); }

double PianoRollComponent::snapToDivision (double beats, int division) const
{
    if (division <= 1)
        return std::round (beats); // halves away from zero

    // With division 4, beat 1.3 becomes 5.2 steps, rounds to 5 and returns 1.25.
    return std::round (beats * division) / division;
}

// The grid depends on zoom and tempo, so the same beat can snap differently after zooming.
double PianoRollComponent::snapBeatToGrid (double beat) const { return snapToDivision (beat, getGridDivision()); }

juce::String PianoRollComponent::getGridLabel() const { return "Grid: 1/" + juce::String (4 * juce::jmax (getGridDivision(), 1)); }

juce::String PianoRollComponent::formatBarsBeatsTicks (double seconds) const
{
    // There are 480 ticks to a beat and 1920 to a bar of four beats. At 120 bpm, 3.25 s is tick
    // 3120 and reads "2.3.240". The small addition keeps a time that rounding left just under a
    // tick from showing the previous one.
    const juce::int64 ticks =
        bpm <= 0 ? 0 : (juce::int64) std::floor (juce::jmax (seconds, 0.0) / (60.0 / bpm) * 480.0 + 1e-6);
    const auto bar = ticks / 1920 + 1;
    const auto beat = (ticks / 480) % 4 + 1;
    const auto tick = ticks % 480;
    return juce::String (bar) + "." + juce::String (beat) + "." + juce::String (tick).paddedLeft ('0', 3);
}

double PianoRollComponent::getSecondsPerBeat() const { return bpm <= 0 ? 0.0 : 60.0 / bpm; }

double PianoRollComponent::getPlayheadBeats() const { return juce::jmax (engine.getDevice().getPlayheadBeats (), 0.0); }

double PianoRollComponent::getContentEndSeconds() const
{
    // Every scroll step asks; a hundred thousand notes are read again only after they changed.
    auto& ends = contentEnds;

    // Only the number of notes and the active track are compared, so an edit that keeps the count,
    // such as a longer note, has to clear valid to be seen here.
    if (!ends.valid || ends.noteCount != notes.size() || ends.track != activeTrack)
    {
        ends = { 0.0, 0.0, notes.size(), activeTrack, true };

        for (const auto& n : notes)
        {
            ends.all = juce::jmax (ends.all, n.endSeconds);

            if (n.track == activeTrack)
                ends.ofTrack = juce::jmax (ends.ofTrack, n.endSeconds);
        }
    }

    // The active track's end counts first. If it has no notes, all tracks decide, then the
    // playback length, and a set loop can only extend the result.
    double result = activeTrack >= 0 && ends.ofTrack > 0.0 ? ends.ofTrack : ends.all;

    if (result <= 0.0)
        if (const double length = engine.getPlayback().getTotalLength(); length > 0.0)
            result = length;

    if (loopStartSeconds >= 0.0 && loopStartSeconds < loopEndSeconds)
        result = juce::jmax (result, loopEndSeconds);

    return result;
}

double PianoRollComponent::getVisibleSeconds() const
{
    // The lower limits on width and zoom keep the result above zero and rule out a division by
    // zero.
    return juce::jmax (getNoteArea().getWidth(), 1) / (juce::jmax (zoom, 0.1f) * 100.0);
}

// The length the horizontal bar covers: at least 16 bars, and 8 bars past the content or the
// playback length. At 120 bpm, content of 20 s gives 36 s.
double PianoRollComponent::getTimelineSeconds() const
{
    const double bar = barSeconds (bpm);
    double m = juce::jmax (getContentEndSeconds() + 8.0 * bar, 16.0 * bar);

    if (const double length = engine.getPlayback().getTotalLength(); length > 0.0 && length + 8.0 * bar > m)
        m = length + 8.0 * bar;

    // Four bars are also kept past the right edge of the view and past the playhead, so the
    // timeline grows as the user scrolls on and there is no fixed end.
    return juce::jmax (m, scrollSeconds + getVisibleSeconds() + 4.0 * bar, playheadSeconds + 4.0 * bar);
}

double PianoRollComponent::getMaxScrollSeconds() const
{
    return juce::jmax (getTimelineSeconds() - getVisibleSeconds(), 0.0);
}

//==============================================================================
void PianoRollComponent::setHorizontalZoom (float newZoom)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // scrollSeconds is not adjusted, so zooming keeps the time at the left edge in place.
    zoom = juce::jlimit (0.1f, 10.0f, newZoom);
    updateScrollBars();
    repaint();
}

void PianoRollComponent::setRowHeightScale (float scale)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int keysBefore = getKeyboardWidth();
    rowScale = juce::jlimit (0.5f, 4.0f, scale);
    centreKey = clampCentreKey (centreKey);

    // The keyboard widens from 60 to 76 px at scale 2, which shifts the note area and the
    // horizontal bar, so crossing that point needs a new layout.
    if (!embedded && getKeyboardWidth() != keysBefore)
        resized();

    updateScrollBars();
    repaint();
}

void PianoRollComponent::setKeyRange (int a, int b)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    requestedKeyLow = juce::jlimit (0, 127, juce::jmin (a, b));
    const int larger = juce::jmax (a, b);
    // The two keys may come in either order and the range spans at least twelve keys: 64 and 60
    // give 60 to 71.
    requestedKeyHigh = larger < requestedKeyLow + 11 ? requestedKeyLow + 11 : juce::jmin (larger, 127);

    if (embedded)
        fitKeyRangeToNotes();
}

void PianoRollComponent::setEmbedded()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    endKeyPreview();
    const bool wasEmbedded = embedded;
    // Set before resized(), which chooses its layout by this flag.
    embedded = true;
    trackSelector.setVisible (false);
    horizontalBar.setVisible (false);
    verticalBar.setVisible (false);
    resized();

    // The notes are read again only on the first switch to embedded mode; later calls just
    // repaint.
    if (!wasEmbedded && project != nullptr)
        reloadFromProject();
    else
        repaint();
}

void PianoRollComponent::setLoopRange (double startSeconds, double endSeconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Written as a negated test so that NaN, for which every comparison is false, is refused along
    // with empty and reversed ranges. The old loop then stays.
    if (!(startSeconds >= 0.0 && startSeconds < endSeconds))
        return;

    loopStartSeconds = startSeconds;
    loopEndSeconds = endSeconds;
    repaint();
}

void PianoRollComponent::clearLoopRange()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A negative start marks that there is no loop; getContentEndSeconds() tests for this.
    loopStartSeconds = loopEndSeconds = -1.0;
    repaint();
}

void PianoRollComponent::centreOnTrack (int track)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (track < 0)
        return;

    int lowest = 128, highest = -1;

    for (const auto& n : notes)
    {
        if (n.track != track)
            continue;

        lowest = juce::jmin (lowest, n.note);
        highest = juce::jmax (highest, n.note);
    }

    // Without notes on the track, lowest stays 128 and highest -1, so the view does not move.
    if (highest >= lowest)
        centreKey = clampCentreKey ((lowest + highest) / 2);
}

void PianoRollComponent::fitToContent()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const double bar = barSeconds (bpm);
    const double content = getContentEndSeconds();
    // One bar of space follows the content, with at least four bars shown, or eight when there is
    // none. At 120 bpm, 20 s of content gives a span of 22 s, and 428 px then lead to a zoom of
    // about 0.19.
    const double span = content > 0.0 ? juce::jmax (content + bar, 4.0 * bar) : 8.0 * bar;

    if (const auto width = getNoteArea().getWidth(); width > 20)
        zoom = (float) juce::jlimit (0.1, 10.0, width / span / 100.0);

    int lowest = 0, highest = -1;
    bool any = false;

    for (const auto& n : notes)
    {
        if (activeTrack >= 0 && n.track != activeTrack)
            continue;

        lowest = any ? juce::jmin (lowest, n.note) : n.note;
        highest = any ? juce::jmax (highest, n.note) : n.note;
        any = true;
    }

    if (any)
    {
        centreKey = clampCentreKey ((lowest + highest) / 2);

        // In an embedded roll this also sets the key range and row height, and replaces the centre
        // chosen above.
        if (embedded)
            fitKeyRangeToNotes();
    }
    else if (samplePadLanes)
    {
        centreKey = clampCentreKey (43);
    }

    scrollSeconds = 0.0;
    updateScrollBars();
    repaint();
}

void PianoRollComponent::zoomToBeatRange (double a, double b)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    a = juce::jmax (a, 0.0);
    // The range is at least half a beat long, even if b is not after a.
    b = juce::jmax (b, a + 0.5);
    const double spb = bpm <= 0 ? 0.05 : juce::jmax (60.0 / bpm, 0.05);
    const double span = juce::jmax ((b - a) * spb, spb * 0.5);
    // Space of 12 percent on each side. Beats 4 to 8 at 120 bpm last 2 s, so the margin is 0.24 s
    // and the view starts at 1.76 s.
    const double margin = span * 0.12;

    if (const auto width = getNoteArea().getWidth(); width > 20 && span + 2.0 * margin > 0.0)
        zoom = (float) juce::jlimit (0.1, 10.0, width / (span + 2.0 * margin) / 100.0);

    // The zoom has to be set first, because getMaxScrollSeconds() depends on it.
    scrollSeconds = juce::jlimit (0.0, getMaxScrollSeconds(), a * spb - margin);
    initialFitDone = true;
    fitKeyRangeToNotes();
    updateScrollBars();
    repaint();
}

// Derives the key range, centre and, when embedded, the row height from the notes of the active
// track, or of all tracks in overlay. Notes can widen the requested range but not narrow it.
void PianoRollComponent::fitKeyRangeToNotes()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    int lo = 0, hi = -1;
    bool any = false;

    for (const auto& n : notes)
    {
        if (activeTrack >= 0 && n.track != activeTrack)
            continue;

        lo = any ? juce::jmin (lo, n.note) : n.note;
        hi = any ? juce::jmax (hi, n.note) : n.note;
        any = true;
    }

    const int boundLow = drumLanes ? 0 : 21, boundHigh = drumLanes ? 127 : 108;
    const int f = juce::jlimit (boundLow, boundHigh, requestedKeyLow);
    const int h = juce::jlimit (boundLow, boundHigh, requestedKeyHigh);
    const int height = getHeight();
    int centre = 60;

    if (!any)
    {
        fittedKeyLow = f;
        fittedKeyHigh = h;

        if (embedded && height > 0)
            rowScale = 1.0f;

        // An empty pad lane opens on its pads rather than on middle C.
        centre = drumLanes ? 42 : (samplePadLanes ? getPadTriggerCentre() : (f <= 60 ? juce::jmin (h, 60) : f));
    }
    else
    {
        // Two keys of space on each side. Notes from 60 to 64 give 58 to 66, and with a requested
        // range of 48 to 72 the fitted range stays 48 to 72, centred on 62.
        const int lower = lo - 2, upper = hi + 2;
        fittedKeyLow = juce::jmin (juce::jlimit (boundLow, boundHigh, lower), f);
        fittedKeyHigh = juce::jmax (h, juce::jlimit (boundLow, boundHigh, upper));
        const int o = juce::jlimit (fittedKeyLow, fittedKeyHigh, lower);
        const int p = juce::jlimit (fittedKeyLow, fittedKeyHigh, upper);

        // Aims to fill the height with the notes' rows, counting at least twelve. In a lane 180 px
        // high the nine keys from 58 to 66 count as twelve, giving 180 / 12 / 12 = 1.25.
        if (embedded && height > 0)
            rowScale = juce::jlimit (0.7f, 1.5f, (float) height / (float) juce::jmax (p - o + 1, 12) / 12.0f);

        centre = (o + p) / 2;
    }

    // Comes after the fitted range and rowScale are set, since the clamp reads both when embedded.
    centreKey = clampCentreKey (centre);
    // While there is no height the fit stays open, so resized() repeats it in an embedded roll.
    keyRangeFitted = height > 0;
    repaint();
}

void PianoRollComponent::setFollowPlayhead (bool shouldFollow)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool changed = shouldFollow != follow;
    follow = shouldFollow;
    refreshToolbarColours();

    // Turning Follow on brings the playhead into view at once instead of waiting for the next
    // tick.
    if (changed && follow)
    {
        followPlayhead (false);
        updateScrollBars();
    }

    repaint();
}

// Moves the view only when the playhead has left it or passed 90 percent of its width, so it
// advances page by page. With 10 s visible from 0, a playhead at 9.1 s moves the start to 7.6 s.
void PianoRollComponent::followPlayhead (bool jump)
{
    if (embedded || !follow)
        return;

    if (playheadSeconds <= 0.01)
    {
        scrollSeconds = 0.0;
        updateScrollBars();
        return;
    }

    const auto width = getNoteArea().getWidth();

    if (width <= 40)
        return;

    const double span = width / (juce::jmax (zoom, 0.1f) * 100.0);
    double next = scrollSeconds;

    // A playhead left of the view is placed 12 percent in, or exactly at the left edge on a jump.
    if (scrollSeconds > playheadSeconds)
        next = juce::jmax (playheadSeconds - (jump ? 0.0 : 0.12 * span), 0.0);
    else if (playheadSeconds > scrollSeconds + 0.9 * span)
        next = juce::jmax (playheadSeconds - 0.15 * span, 0.0);

    if (std::abs (next - scrollSeconds) > 1e-5)
    {
        scrollSeconds = next;
        updateScrollBars();
    }
}

//==============================================================================
void PianoRollComponent::updateScrollBars()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The guard stops a nested call here and makes scrollBarMoved() ignore movements that come
    // from this method.
    if (updatingScrollBars || embedded || stemInspectorDocked)
        return;

    const juce::ScopedValueSetter<bool> guard (updatingScrollBars, true);

    const double total = getTimelineSeconds();
    const double visible = juce::jmin (getVisibleSeconds(), total);
    scrollSeconds = juce::jlimit (0.0, juce::jmax (total - visible, 0.0), scrollSeconds);
    horizontalBar.setRangeLimits (0.0, total, juce::dontSendNotification);

    if (horizontalBar.getCurrentRange() != juce::Range<double> (scrollSeconds, scrollSeconds + visible))
        horizontalBar.setCurrentRange (scrollSeconds, visible, juce::dontSendNotification);

    int lo = 0, hi = 0;
    keyRangeBounds (lo, hi);
    const double rows = juce::jmax (hi - lo + 1, 1);
    const double visibleRows =
        juce::jmin ((double) juce::jmax (getNoteArea().getHeight(), 1) / juce::jmax (getRowHeight(), 1.0f), rows);
    // The vertical bar counts rows from the top, so high keys have small values. With key 60 in
    // the centre, 108 on top and 28 rows visible, the start is 108.5 - 74 = 34.5.
    const double start = juce::jlimit (0.0, juce::jmax (rows - visibleRows, 0.0),
                                       hi + 0.5 - (centreKey + visibleRows * 0.5));
    verticalBar.setRangeLimits (0.0, rows, juce::dontSendNotification);

    if (verticalBar.getCurrentRange() != juce::Range<double> (start, start + visibleRows))
        verticalBar.setCurrentRange (start, visibleRows, juce::dontSendNotification);
}

void PianoRollComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (updatingScrollBars)
        return;

    if (bar == &horizontalBar)
    {
        const double x = juce::jmax (newRangeStart, 0.0);

        if (std::abs (x - scrollSeconds) > 1e-5)
        {
            scrollSeconds = x;

            // A manual scroll during playback switches Follow off, otherwise the next tick could
            // pull the view back.
            if (hxv::isRunning (engine.getTransport().getState()) && follow)
                setFollowPlayhead (false);

            repaintView (true);
        }
    }
    else if (bar == &verticalBar)
    {
        const int hi = embedded ? fittedKeyHigh : 108;
        const double rowsShown = juce::jmax (getNoteArea().getHeight(), 1) / juce::jmax (getRowHeight(), 1.0f);
        // Reverses the sum in updateScrollBars(): 108.5 - 34.5 - 14 gives key 60 again.
        const int c = clampCentreKey ((int) std::round (hi + 0.5 - newRangeStart - rowsShown * 0.5));

        if (c != centreKey)
        {
            centreKey = c;
            repaintView (false);
        }
    }
}

void PianoRollComponent::repaintView (bool timeMoved)
{
    if (embedded)
    {
        repaint();
        return;
    }

    // Scrolling in time moves the ruler too, so it is repainted; a change of key leaves it as it
    // is.
    const int top = timeMoved ? headerHeight : rulerBottom;
    repaint (0, top, getWidth(), getHeight() - top);
}

void PianoRollComponent::scrollByWheel (float amount, float factor)
{
    // Dividing by the zoom keeps the step the same in pixels: an amount of 1 with factor 2.5 moves
    // 250 px, which is 2.5 s at zoom 1 and 1.25 s at zoom 2.
    scrollSeconds = juce::jlimit (0.0, getMaxScrollSeconds(),
                                  scrollSeconds + factor / juce::jmax (zoom, 0.1f) * amount);

    if (hxv::isRunning (engine.getTransport().getState()) && follow)
        setFollowPlayhead (false);

    updateScrollBars();
    repaintView (true);
}

void PianoRollComponent::horizontalWheel (const juce::MouseWheelDetails& wheel)
{
    // The vertical wheel is preferred, and the sideways one is used only when the vertical one is
    // practically still.
    const float delta = std::abs (wheel.deltaY) > 1e-4f ? wheel.deltaY : wheel.deltaX;

    if (std::abs (delta) > 1e-5f)
        scrollByWheel (-delta, 2.5f);
}

// Ctrl zooms, the ruler scrolls time, a plain wheel moves through the keys, Alt scrolls time and
// Shift changes the row height. The order of the tests decides when several apply, so Ctrl wins
// everywhere.
void PianoRollComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool shift = e.mods.isShiftDown();
    const bool alt = e.mods.isAltDown() || juce::ModifierKeys::getCurrentModifiers().isAltDown();

    if (e.mods.isCtrlDown())
    {
        const float z = juce::jlimit (0.1f, 10.0f, zoom * (wheel.deltaY > 0.0f ? 1.15f : 0.87f));

        if (embedded)
        {
            // An embedded roll does not change its own zoom; it passes the wanted value to its
            // listeners.
            listeners.call ([z] (Listener& l) { l.zoomChangeRequested (z); });
            return;
        }

        zoom = z;
        updateScrollBars();
        repaintView (true);
        return;
    }

    if (!embedded && !stemInspectorDocked && e.position.y >= headerHeight && e.position.y < rulerBottom)
    {
        horizontalWheel (wheel);
        return;
    }

    if (!shift)
    {
        if (embedded)
        {
            if (std::abs (wheel.deltaY) > 1e-4f)
            {
                // Small movements still count as one row, while a delta of 0.5 gives three.
                const int steps = juce::jmax (juce::roundToInt (std::abs (wheel.deltaY) * 6.0f), 1)
                                  * (wheel.deltaY < 0.0f ? -1 : 1);

                if (const int c = clampCentreKey (centreKey + steps); c != centreKey)
                {
                    centreKey = c;
                    repaint();
                    return;
                }
            }

            // At the end of its range the lane lets the arrangement scroll.
            Component::mouseWheelMove (e, wheel);
            return;
        }

        if (alt)
        {
            horizontalWheel (wheel);
            return;
        }

        if (std::abs (wheel.deltaX) > 0.001f)
            scrollByWheel (-wheel.deltaX, 2.0f);

        if (std::abs (wheel.deltaY) > 1e-4f)
        {
            // The cast cuts off fractions, so a delta under 0.125 moves no row.
            if (const int rows = (int) (wheel.deltaY * 8.0f); rows != 0)
            {
                centreKey = clampCentreKey (centreKey + rows);
                updateScrollBars();
            }
        }

        repaintView (false);
        return;
    }

    // Shift with a purely sideways movement scrolls time; everything else with Shift changes the
    // row height.
    if (!embedded && std::abs (wheel.deltaX) > 1e-4f && std::abs (wheel.deltaY) <= 1e-4f)
    {
        scrollByWheel (-wheel.deltaX, 2.5f);
        return;
    }

    const int keysBefore = getKeyboardWidth();
    rowScale = juce::jlimit (0.5f, 4.0f, rowScale * (wheel.deltaY > 0.0f ? 1.15f : 0.87f));
    centreKey = clampCentreKey (centreKey);

    if (!embedded && getKeyboardWidth() != keysBefore)
        resized();

    updateScrollBars();
    repaint();
}

//==============================================================================
void PianoRollComponent::resized()
{
    if (embedded)
    {
        layoutHeader();
        horizontalBar.setVisible (false);
        verticalBar.setVisible (false);

        // The first fit waits for a real height. After that, resizing only clamps the centre and
        // keeps the user's position.
        if (!keyRangeFitted)
            fitKeyRangeToNotes();
        else
            centreKey = clampCentreKey (centreKey);

        return;
    }

    layoutHeader();

    const bool showBars = !stemInspectorDocked;
    const int keys = getKeyboardWidth();
    horizontalBar.setVisible (showBars);
    verticalBar.setVisible (showBars);
    horizontalBar.setBounds (keys, getHeight() - barThickness, juce::jmax (getWidth() - keys - barThickness, 0),
                             barThickness);
    verticalBar.setBounds (getWidth() - barThickness, rulerBottom, barThickness, juce::jmax (getHeight() - 66, 0));
    // The new height may allow a different centre, and updateScrollBars() derives the vertical
    // position from it, so the clamp comes first.
    centreKey = clampCentreKey (centreKey);
    updateScrollBars();
}

void PianoRollComponent::visibilityChanged()
{
    // A reload that was put off while the roll was hidden is made up for here.
    if (isVisible() && notesStale)
        reloadFromProject();

    if (isVisible())
        repaint();
}

//==============================================================================
void PianoRollComponent::transportStateChanged (hxv::TransportState state)
{
    // The work is posted, so the component may be gone when it runs; the SafePointer then gives
    // null. The state is captured by value and is the one reported, not the one current at that
    // later time.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<PianoRollComponent> (this), state]
        {
            auto* roll = safe.getComponent();

            if (roll == nullptr)
                return;

            if (state != hxv::TransportState::stopped)
            {
                roll->playheadSeconds = roll->engine.getPlayback().getCurrentPosition();

                // A state that is neither stopped nor running updates the playhead but leaves the
                // view where it is.
                if (isRunning (state))
                    roll->followPlayhead (false);
            }
            else
            {
                if (roll->keyRecordPending)
                    roll->releaseKeyPreview (true);
                roll->playheadSeconds = 0.0;
                roll->followPlayhead (true);
            }

            roll->repaint();
        });
}

void PianoRollComponent::playheadMoved (double seconds)
{
    playheadSeconds = seconds; // at once, so the next paint shows it

    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<PianoRollComponent> (this)]
        {
            auto* roll = safe.getComponent();

            if (roll == nullptr)
                return;

            // The view stays still while the user drags the playhead, so it does not slide away
            // under the mouse.
            if (!roll->draggingPlayhead)
                roll->followPlayhead (roll->playheadSeconds <= 0.01);

            roll->repaint();
        });
}

void PianoRollComponent::timerCallback()
{
    checkKeyRecording();

    // Asked last: every lane has a roll.
    const bool running = hxv::isRunning (engine.getTransport().getState());

    // An idle tick ends here. A pending key recording keeps the repaints going even when the
    // transport is not running.
    if ((!running && !keyRecordPending) || !shownOnTick.isShowing (*this))
        return;

    if (running)
    {
        playheadSeconds = engine.getPlayback().getCurrentPosition();
        followPlayhead (false);
        repaint();
    }
    else if (keyRecordPending)
    {
        repaint(); // the box of the key being recorded grows while it is held
    }
}
