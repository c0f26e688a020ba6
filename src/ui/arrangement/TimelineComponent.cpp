/*
 * Draws the song ruler and turns mouse gestures into seeks and loop edits. Pixels and seconds are
 * converted through one shared length, so the drawing and the hit tests agree at any width. A
 * plain press or drag goes through seekTo to the engine and the listeners; a Shift press picks a
 * drag mode, mouseDrag moves the loop edges by it, and mouseUp keeps or drops the result. While
 * the transport runs, a timer follows the engine's position and length.
 */
#include "ui/arrangement/TimelineComponent.h"

#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
constexpr juce::uint32 background = 0xff252526;
constexpr juce::uint32 outline = 0xff3f3f46;
constexpr juce::uint32 loopColour = 0xff00bcd4;
constexpr juce::uint32 dimText = 0xffa6a6b2;
constexpr juce::uint32 secondsBand = 0xff2d2d30;
constexpr juce::uint32 playheadColour = 0xff007acc;

constexpr double handleReach = 8.0;
// In seconds. It is shorter than shortestLoop, so a handle can squeeze a loop down to 0.1 s during
// a drag, and mouseUp then clears it.
constexpr double minimumHandleGap = 0.1;
constexpr double shortestLoop = 0.5;
} // namespace

TimelineComponent::TimelineComponent (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    engine.addListener (this);
    bpm = appState.getBpm();
    // 33 ms gives about 30 updates a second.
    startTimer (33);
}

TimelineComponent::~TimelineComponent()
{
    engine.removeListener (this);
    stopTimer();
}

void TimelineComponent::notifyLoopRangeChanged()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The pair is copied before the calls, so each listener gets the same range even if one of
    // them changes the loop from inside its callback.
    const auto start = loopStart, end = loopEnd;
    listeners.call ([start, end] (Listener& l) { l.loopRangeChanged (start, end); });
}

void TimelineComponent::setBpm (int newBpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    bpm = juce::jlimit (30, 300, newBpm);
    repaint();
}

double TimelineComponent::getEffectiveBpm() const
{
    // setBpm never stores less than 30, so the fallbacks below count only when the tempo read from
    // the application at construction was zero or less.
    if (bpm > 0)
        return bpm;

    if (const auto engineBpm = engine.getBpm(); engineBpm > 0.0)
        return engineBpm;

    return appState.getBpm();
}

void TimelineComponent::setLoopRange (double start, double end)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // NaN and infinity are turned away first: a NaN passes neither of the range comparisons as
    // true, and an infinite end would become the ruler's length.
    if (!std::isfinite (start) || !std::isfinite (end) || start < 0.0 || start >= end)
        return;

    // A loop past the ruler's end is kept as it is; the ruler stretches to show it.
    if (end > totalLength)
        totalLength = end;

    loopStart = start;
    loopEnd = end;
    engine.setLoopRegion (start, end);
    notifyLoopRangeChanged();
    repaint();
}

void TimelineComponent::clearLoopRange()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // -1 is the "no loop" mark that hasLoopRange tests for. Resetting dragMode as well means a
    // drag that continues after a double click scrubs.
    loopStart = loopEnd = -1.0;
    dragMode = noDrag;
    engine.setLoopRegion (-1.0, -1.0);
    notifyLoopRangeChanged();
    repaint();
}

double TimelineComponent::secondsToX (double seconds) const
{
    // At 600 pixels for 60 s, 15 s lands on x = 150. Times past the end give an x beyond the
    // width, while xToSeconds clamps to the ruler.
    return totalLength <= 0.0 ? 0.0 : getWidth() * seconds / totalLength;
}

double TimelineComponent::xToSeconds (double x) const
{
    if (getWidth() <= 0)
        return 0.0;

    return juce::jlimit (0.0, juce::jmax (0.0, totalLength), x / getWidth() * totalLength);
}

std::vector<double> TimelineComponent::secondsLabelTimes (double length)
{
    std::vector<double> times;

    // The negated test also catches NaN; an infinite length would keep the loop below from ending.
    if (!(length >= 0.0) || !std::isfinite (length))
        return times;

    const double step = length > 120.0 ? 10.0 : 5.0;

    for (int i = 0; i * step <= length; ++i)
        times.push_back (i * step);

    return times;
}

juce::String TimelineComponent::formatSecondsLabel (double seconds)
{
    // Truncates, so 75.9 s reads "1:15" and 125 s reads "2:05".
    const auto whole = (int) seconds;
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

//==============================================================================
void TimelineComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto hf = (float) h;

    g.fillAll (juce::Colour (background));
    g.setColour (juce::Colour (outline));
    g.drawRect (getLocalBounds(), 1);

    if (hasLoopRange())
    {
        const auto x1 = (float) secondsToX (loopStart);
        const auto x2 = (float) secondsToX (loopEnd);
        g.setColour (juce::Colour (0x2600bcd4));
        g.fillRect (x1, 0.0f, x2 - x1, hf);

        g.setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0xcc));
        g.drawLine (x1, 0.0f, x1, hf, 2.0f);
        g.drawLine (x2, 0.0f, x2, hf, 2.0f);

        for (const auto& [x, inward] : { std::pair<float, float> { x1, 6.0f }, { x2, -6.0f } })
        {
            g.drawLine (x, 0.0f, x, 10.0f, 2.0f);
            g.drawLine (x, 0.0f, x + inward, 0.0f, 2.0f);
            g.drawLine (x, 10.0f, x + inward, 10.0f, 2.0f);
        }

        const int middle = (int) ((x1 + x2) / 2.0f);
        g.setFont (juce::Font (9.0f));
        g.drawText ("LOOP", middle - 20, 2, 40, 12, juce::Justification::centred, true);
    }

    const auto tempo = getEffectiveBpm();

    if (tempo > 0.0 && totalLength > 0.0)
    {
        // Bars are four beats long. At 120 bpm a beat is 0.5 s and a bar 2 s, so a 60 s ruler
        // shows bars 1 to 30.
        const double beat = 60.0 / tempo;
        const double bar = 4.0 * beat;
        g.setFont (juce::Font (10.0f));

        for (int n = 1; (n - 1) * bar < totalLength; ++n)
        {
            const auto x = (float) secondsToX ((n - 1) * bar);
            g.setColour (juce::Colour (outline).brighter (0.2f));
            g.drawLine (x, 50.0f, x, hf, 1.5f);
            g.setColour (juce::Colour (dimText));
            g.drawText (juce::String (n), (int) x + 2, 50, 20, 12, juce::Justification::centredLeft, true);
        }

        g.setColour (juce::Colour (outline).withAlpha ((juce::uint8) 0x4c));

        for (int i = 0; i * beat < totalLength; ++i)
        {
            // Every fourth beat already has its bar line.
            if (i % 4 == 0)
                continue;

            const auto x = (float) secondsToX (i * beat);
            g.drawLine (x, 62.0f, x, hf - 4.0f, 0.5f);
        }
    }

    const int bandHeight = juce::jmin (h, 20);
    g.setColour (juce::Colour (secondsBand));
    g.fillRect (0, 0, w, bandHeight);
    g.setColour (juce::Colour (dimText));
    g.setFont (juce::Font (10.0f));

    for (const auto t : secondsLabelTimes (totalLength))
    {
        const int x = (int) secondsToX (t);
        g.drawText (formatSecondsLabel (t), x - 15, 0, 30, bandHeight, juce::Justification::centred, true);
    }

    if (totalLength > 0.0)
    {
        const auto x = (float) (position / totalLength * w);
        g.setColour (juce::Colour (playheadColour));
        g.drawLine (x, 0.0f, x, hf, 2.0f);
        juce::Path triangle;
        triangle.addTriangle (x - 6.0f, 0.0f, x + 6.0f, 0.0f, x, 8.0f);
        g.fillPath (triangle);
    }
}

//==============================================================================
void TimelineComponent::seekTo (double x)
{
    const auto t = xToSeconds (x);
    // Stored here as well as sent to the engine, because the timer does not read the position back
    // while the transport is stopped.
    position = t;
    engine.setPosition (t, true);
    listeners.call ([t] (Listener& l) { l.timelineSeekRequested (t); });
    repaint();
}

void TimelineComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto x = (double) e.position.x;

    if (!e.mods.isShiftDown())
    {
        // The first press of a double click has already moved the playhead; the second only clears
        // the loop.
        if (e.getNumberOfClicks() == 2 && hasLoopRange())
        {
            clearLoopRange();
            return;
        }

        seekTo (x);
        return;
    }

    const auto t = xToSeconds (x);

    // The start handle is tested first, so it wins where both are within reach. With 10 pixels to
    // the second and a loop from 10 s to 20 s, a Shift press at x = 105 grabs the start and one at
    // x = 150 begins a new loop.
    if (hasLoopRange() && std::abs (x - secondsToX (loopStart)) < handleReach)
    {
        dragMode = movingLoopStart;
        return;
    }

    if (hasLoopRange() && std::abs (x - secondsToX (loopEnd)) < handleReach)
    {
        dragMode = movingLoopEnd;
        return;
    }

    pressSeconds = t;
    // Equal ends make hasLoopRange false, so the former band disappears until the pointer moves.
    loopStart = loopEnd = t;
    dragMode = drawingLoop;
    repaint();
}

void TimelineComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto x = juce::jlimit (0.0, (double) juce::jmax (0, getWidth()), (double) e.position.x);
    const auto t = xToSeconds (x);

    switch (dragMode)
    {
        case drawingLoop:
            loopStart = juce::jmin (pressSeconds, t);
            loopEnd = juce::jmax (pressSeconds, t);
            break;
        case movingLoopStart:
            // The dragged edge stops 0.1 s short of the other and cannot cross it: with the end at
            // 20 s, pulling the start to 25 s leaves it at 19.9 s.
            loopStart = juce::jmin (t, loopEnd - minimumHandleGap);
            break;
        case movingLoopEnd:
            loopEnd = juce::jmax (t, loopStart + minimumHandleGap);
            break;
        default:
            seekTo (x);
            return;
    }

    repaint();
}

void TimelineComponent::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == noDrag)
        return;

    // A Shift click without movement has zero length and ends here too, as a cleared loop.
    if (loopEnd - loopStart < shortestLoop)
        clearLoopRange();
    else
        notifyLoopRangeChanged();

    dragMode = noDrag;
}

//==============================================================================
void TimelineComponent::timerCallback()
{
    if (! hxv::isRunning (engine.getTransportState()))
        return;

    position = engine.getCurrentPosition();

    // A length of zero keeps the present ruler, so the conversions still have a span to divide by.
    if (const auto length = engine.getTotalLength(); length > 0.0)
        totalLength = length;

    repaint();
}

void TimelineComponent::playheadMoved (double seconds)
{
    position = seconds;
    // The repaint is posted to the message loop. The component may be deleted before the message
    // runs, and the SafePointer is null by then.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<juce::Component> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->repaint();
                                     });
}
