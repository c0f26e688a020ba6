/*
 * Types keys through the display and times each one until the window has painted its search's
 * rows. keysToPaintedFrames gives the field the keyboard once, then has typingKey pick each key
 * and keyToPaintedFrame send it and run the message loop. The two counters are references to the
 * caller's own, and the waits see them change while that loop runs.
 */
#include "KeyToPaintedFrame.h"

#include "WindowServerWait.h"

#include <chrono>

namespace bench
{
namespace
{
// Limits each wait, for the keyboard and for a frame, so that one that never comes cannot hang the
// benchmark.
constexpr auto bound = std::chrono::seconds (30);
}

juce::KeyPress typingKey (const juce::String& typed, int n)
{
    // For "kick 808" the cycle is 16 keys: n = 3 types the second k, 8 to 15 are Backspaces and 16
    // starts again. The text must not be empty, as its length is the divisor.
    const int step = n % (2 * typed.length());
    return step < typed.length() ? juce::KeyPress (typed[step], {}, typed[step])
                                 : juce::KeyPress (juce::KeyPress::backspaceKey);
}

bool clickForKeyboard (testsupport::DisplayInput& display, juce::Component& field)
{
    display.click (field);
    const auto start = std::chrono::steady_clock::now();
    while (! field.hasKeyboardFocus (false) && std::chrono::steady_clock::now() - start < bound)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return field.hasKeyboardFocus (false);
}

double keyToPaintedFrame (testsupport::DisplayInput& display, const juce::KeyPress& key, juce::ComponentPeer& peer,
                          const int& searches, const int& paintsAtSearch, const PaintCountingHost& host)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    waitForServerToTakeLastFrame (peer);
    const int searchesBefore = searches;
    // A paint between the key and the search does not count. If the search ran at 41 paints, the
    // wait ends at the 42nd.
    const auto painted = [&] { return searches > searchesBefore && host.paints > paintsAtSearch; };

    const auto start = std::chrono::steady_clock::now();
    display.sendKey (key);
    while (! painted() && std::chrono::steady_clock::now() - start < bound)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    if (! painted())
        return -1.0;
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

std::vector<double> keysToPaintedFrames (benchmark::State& state, const juce::String& typed, juce::Component& field,
                                         juce::ComponentPeer& peer, const int& searches, const int& paintsAtSearch,
                                         const PaintCountingHost& host)
{
    std::vector<double> frames;
    testsupport::DisplayInput display;
    if (! display.isAvailable())
    {
        state.SkipWithError ("no display");
        return frames;
    }
    if (! clickForKeyboard (display, field))
    {
        state.SkipWithError ("the click did not give the search field the keyboard");
        return frames;
    }

    int n = 0, lost = 0;
    for (auto _ : state)
    {
        const auto ms = keyToPaintedFrame (display, typingKey (typed, n++), peer, searches, paintsAtSearch, host);
        if (ms < 0.0)
        {
            ++lost;
            // No iteration time is set for a lost key, but n has already moved on, so the typing
            // sequence keeps its order.
            continue;
        }
        frames.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }
    state.counters["keys_without_a_frame"] = lost;
    return frames;
}
} // namespace bench
