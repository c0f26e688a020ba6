/*
 * Checks how the engine's notices reach transport listeners and visualization listeners. Transport
 * calls posted on the message thread run at once, while those from another thread are queued until
 * the message loop runs, so these tests pump messages before they look at results. Visualization
 * listeners are called from within rendering instead and occupy a limited number of slots. The
 * recording listeners store what they receive, and their optional hooks let a test remove a
 * listener in the middle of a call.
 */
#include "engine/AudioEngine.h"

#include "support/TestSupport.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct RecordingListener : public hxv::AudioEngine::Listener
{
    // Kept as plain ints so that a test can compare the whole sequence with a list of numbers.
    std::vector<int> states;
    std::vector<double> playheads;
    int finished = 0;
    std::function<void()> onPlayhead;

    void transportStateChanged (hxv::TransportState state) override { states.push_back (static_cast<int> (state)); }
    void playheadMoved (double seconds) override
    {
        playheads.push_back (seconds);
        if (onPlayhead)
            onPlayhead();
    }
    void playbackFinished() override { ++finished; }
};

void postState (hxv::AudioEngine& engine, int state)
{
    // The state is captured by value because a call posted from another thread runs after this
    // function has returned.
    engine.getNotices().postToListeners ([state] (hxv::AudioEngine::Listener* l) { l->transportStateChanged (static_cast<hxv::TransportState> (state)); });
}

struct CountingVisualizer : public hxv::AudioEngine::VisualizationListener
{
    std::atomic<int> blocks { 0 };
    std::function<void()> duringCall;

    void outputBlockRendered (const float*, const float*, int) override
    {
        ++blocks;
        if (duringCall)
            duringCall();
    }
};

// Renders on the calling thread, so the visualizers' counts are final when it returns.
void renderBlocks (hxv::AudioEngine& engine, int count)
{
    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < count; ++i)
        engine.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
}
} // namespace

TEST (AudioEngineNotificationsTest, MessageThreadPostsArriveBeforeTheCallReturns)
{
    hxv::AudioEngine engine;
    RecordingListener listener;
    engine.getNotices().addListener (&listener);
    engine.getNotices().addListener (&listener); // once only

    postState (engine, 2);
    ASSERT_EQ (listener.states, std::vector<int> { 2 });
    engine.getNotices().removeListener (&listener);
    // This post comes after the removal, so the list keeps its single entry.
    postState (engine, 4);
    EXPECT_EQ (listener.states.size(), 1u);
}

TEST (AudioEngineNotificationsTest, OtherThreadPostsArriveLaterAndInOrder)
{
    hxv::AudioEngine engine;
    RecordingListener listener;
    engine.getNotices().addListener (&listener);

    std::thread poster ([&] {
        for (int state : { 1, 2, 3, 4, 5, 0 })
            postState (engine, state);
    });
    // After the join all six posts have been made, yet the message loop has not run, so the empty
    // list below does not depend on timing.
    poster.join();

    EXPECT_TRUE (listener.states.empty()); // nothing is delivered off the message thread
    ASSERT_TRUE (testsupport::runUntil ([&] { return listener.states.size() == 6; }));
    EXPECT_EQ (listener.states, (std::vector<int> { 1, 2, 3, 4, 5, 0 }));
}

TEST (AudioEngineNotificationsTest, CallsQueuedBeforeDestructionReachNoListener)
{
    // Outlives the engine on purpose: a call delivered too late would show up in states instead of
    // touching a dead object.
    RecordingListener listener;
    {
        hxv::AudioEngine engine;
        engine.getNotices().addListener (&listener);
        std::thread poster ([&] { postState (engine, 2); });
        poster.join();
    }

    // Lets anything still queued run first; without this an empty list would prove nothing.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());
    EXPECT_TRUE (listener.states.empty());
}

TEST (AudioEngineNotificationsTest, AListenerMayRemoveItselfDuringANotification)
{
    hxv::AudioEngine engine;
    RecordingListener first, second;
    engine.getNotices().addListener (&first);
    engine.getNotices().addListener (&second);
    // Removes the listener while the engine is going through its listeners. It still gets 1.5,
    // misses 2.5, and the first listener gets both.
    second.onPlayhead = [&] { engine.getNotices().removeListener (&second); };

    engine.getNotices().postToListeners ([] (hxv::AudioEngine::Listener* l) { l->playheadMoved (1.5); });
    engine.getNotices().postToListeners ([] (hxv::AudioEngine::Listener* l) { l->playheadMoved (2.5); });

    EXPECT_EQ (second.playheads, std::vector<double> { 1.5 });
    EXPECT_EQ (first.playheads, (std::vector<double> { 1.5, 2.5 }));
}

TEST (AudioEngineNotificationsTest, ManyWrapsBeforeTheTimerRunGiveOnePlaybackFinished)
{
    hxv::AudioEngine engine;
    RecordingListener listener;
    engine.getNotices().addListener (&listener);

    // All five wraps are noted before the message loop gets to run, so the timer finds them
    // together and reports them once.
    for (int i = 0; i < 5; ++i)
        engine.getNotices().notePlaybackWrapped();

    ASSERT_TRUE (testsupport::runUntil ([&] { return listener.finished > 0; }));
    ASSERT_TRUE (testsupport::runTimersDueWithin (40)); // more ticks of the engine's timer
    EXPECT_EQ (listener.finished, 1);
}

TEST (AudioEngineNotificationsTest, VisualizationListenersTakeOneSlotEachAndMayLeaveFromInsideACall)
{
    hxv::AudioEngine engine;
    engine.prepareToPlay (256, 48000.0);

    CountingVisualizer twice;
    engine.getNotices().addVisualizationListener (&twice);
    // A second add takes no second slot: three blocks give a count of 3, not 6.
    engine.getNotices().addVisualizationListener (&twice);
    renderBlocks (engine, 3);
    EXPECT_EQ (twice.blocks.load(), 3);

    std::vector<std::unique_ptr<CountingVisualizer>> more;
    // One slot is already in use, so more[0] to more[6] fill the other seven and more[7] is left
    // out.
    for (int i = 0; i < 8; ++i)
    {
        more.push_back (std::make_unique<CountingVisualizer>());
        engine.getNotices().addVisualizationListener (more.back().get());
    }
    renderBlocks (engine, 1);
    EXPECT_EQ (more[6]->blocks.load(), 1);
    EXPECT_EQ (more[7]->blocks.load(), 0); // a ninth finds no free slot

    engine.getNotices().removeVisualizationListener (&twice);
    renderBlocks (engine, 1);
    // Three blocks and then one were counted; the block after the removal was not.
    EXPECT_EQ (twice.blocks.load(), 4);

    // Removal from inside the render's own call must not wait for that call to end.
    auto* leaving = more[0].get();
    const int before = leaving->blocks.load();
    // The hook runs after the block is counted, so the first of the two blocks adds one and the
    // second no longer arrives.
    leaving->duringCall = [&] { engine.getNotices().removeVisualizationListener (leaving); };
    renderBlocks (engine, 2);
    EXPECT_EQ (leaving->blocks.load(), before + 1);
}

namespace
{
struct InputVisualizer : public hxv::AudioEngine::VisualizationListener
{
    // The start value of -1 tells a listener that was not called from one called with a null
    // input, which gives 0.
    int calls = 0, inputChannels = -1;
    float firstInputSample = 0.0f;

    void outputBlockRendered (const float*, const float*, int) override {}
    void outputAndInputBlockRendered (const float*, const float*, const juce::AudioBuffer<float>* input, int start,
                                      int) override
    {
        ++calls;
        inputChannels = input != nullptr ? input->getNumChannels() : 0;
        firstInputSample = input != nullptr ? input->getSample (0, start) : 0.0f;
    }
};
} // namespace

TEST (AudioEngineNotificationsTest, VisualizationListenersSeeTheBlocksDeviceInput)
{
    struct Case
    {
        bool tone;
        int expectedChannels;
    };
    // Without the tone the listener sees both device inputs at 0.5; with it the input arrives as
    // null, recorded as 0 channels and a sample of 0.
    for (const auto& c : { Case { false, 2 }, Case { true, 0 } })
    {
        SCOPED_TRACE (c.tone ? "test tone" : "no tone");
        hxv::AudioEngine engine;
        engine.prepareToPlay (256, 48000.0);
        engine.getPlayback().setTestTone (c.tone);
        InputVisualizer visualizer;
        engine.getNotices().addVisualizationListener (&visualizer);

        juce::AudioBuffer<float> in (2, 256), out (2, 256);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.5f, 256);
        engine.getLiveRender().renderDeviceBlock (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, 256);
        // The visualizer is destroyed before the engine, so it is taken off the list while it
        // still exists.
        engine.getNotices().removeVisualizationListener (&visualizer);

        EXPECT_EQ (visualizer.calls, 1);
        EXPECT_EQ (visualizer.inputChannels, c.expectedChannels);
        EXPECT_FLOAT_EQ (visualizer.firstInputSample, c.expectedChannels > 0 ? 0.5f : 0.0f);
    }
}
