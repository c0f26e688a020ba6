#include "backend/AgentStreamEvent.h"
#include "state/AppState.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

// The agent chat while a reply streams in: one frame is one stream delta applied to its card,
// the chat laid out again and the visible part of the chat painted. The goal is under 16 ms a
// frame with 200 cards in the thread, and with a streamed body of 10,000 characters. Every delta
// goes to the one live card of the turn, as the backend's do, so the thread keeps its cards and the
// body grows to 10,000 characters over the run. Reports mean, p99 and max frame time, the cards in
// the thread and the characters of the streamed body at the end.
// Run under a display: xvfb-run -a build/orvane_bench --benchmark_filter=Chat
namespace
{
struct Chat
{
    Chat (int cards)
    {
        panel.setSize (360, 1000);

        for (int i = 0; i < cards; ++i)
            panel.addAgentMessageCard ("Note " + juce::String (i),
                                       "A reply of a few lines that wraps at the card's width, as the agent's do.",
                                       i % 3 == 0 ? "lofi 85 BPM" : "", {}, false);

        panel.getComposerEditor().setText ("make the drums punchier", juce::dontSendNotification);
        panel.sendAgentMessage();
        live = panel.getChatCards().getLast();
        jassert (live->isStreamingTurn() && live->getRequestId().isNotEmpty());
        event.requestId = live->getRequestId();
        event.kind = "text";
    }

    /** One delta, the relayout it causes and a paint of what the viewport shows. */
    double frame (const juce::String& delta)
    {
        const auto start = std::chrono::steady_clock::now();
        event.delta = delta;
        panel.handleAgentStreamEvent (event);
        auto& viewport = panel.getChatCards().getViewport();
        juce::Graphics g (image);
        g.setOrigin (-viewport.getViewArea().getPosition());
        g.reduceClipRegion (viewport.getViewArea());
        viewport.getViewedComponent()->paintEntireComponent (g, false);
        frames.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        return frames.back();
    }

    void report (benchmark::State& state)
    {
        auto sorted = frames;
        std::sort (sorted.begin(), sorted.end());
        double mean = 0.0;
        for (auto f : sorted)
            mean += f;
        if (! sorted.empty())
        {
            state.counters["mean_ms"] = mean / (double) sorted.size();
            state.counters["p99_ms"] = sorted[std::min (sorted.size() - 1, (size_t) ((double) sorted.size() * 0.99))];
            state.counters["max_ms"] = sorted.back();
        }
        state.counters["cards"] = panel.getChatCards().size();
        state.counters["body_chars"] = live->getBodyText().length();
    }

    juce::TemporaryFile threads { ".json" };
    AppState appState { juce::File::createTempFile (".xml") };
    // Connected before the panel reads it, so that sending opens a live card for the turn's request.
    bool connected = (appState.backendConnected = true);
    PromptPanel panel { appState, threads.getFile().getFullPathName() };
    AgentStreamEvent event;
    PromptPanel::ChatMessageCard* live = nullptr;
    std::vector<double> frames;
    juce::Image image { juce::Image::ARGB, 360, 1000, true };
};

// 2,000 deltas of five characters stream a 10,000-character reply into a thread of 200 cards.
void ChatStreamDeltaWith200Cards (benchmark::State& state)
{
    Chat chat (200);

    for (auto _ : state)
        state.SetIterationTime (chat.frame ("word ") / 1000.0);

    chat.report (state);
}
BENCHMARK (ChatStreamDeltaWith200Cards)->Iterations (2000)->UseManualTime()->Unit (benchmark::kMillisecond);

// 200 deltas of 50 characters stream a 10,000-character reply into a short thread.
void ChatStreamInto10000CharacterBody (benchmark::State& state)
{
    Chat chat (4);

    for (auto _ : state)
        state.SetIterationTime (chat.frame (juce::String::repeatedString ("more text ", 5)) / 1000.0);

    chat.report (state);
}
BENCHMARK (ChatStreamInto10000CharacterBody)->Iterations (200)->UseManualTime()->Unit (benchmark::kMillisecond);

void ChatScrollThrough200Cards (benchmark::State& state)
{
    Chat chat (200);
    auto& viewport = chat.panel.getChatCards().getViewport();
    const int range = juce::jmax (1, viewport.getViewedComponent()->getHeight() - viewport.getHeight());
    int y = 0;

    for (auto _ : state)
    {
        y = (y + 97) % range;
        viewport.setViewPosition (0, y);
        juce::Graphics g (chat.image);
        g.setOrigin (-viewport.getViewArea().getPosition());
        g.reduceClipRegion (viewport.getViewArea());
        viewport.getViewedComponent()->paintEntireComponent (g, false);
    }
}
BENCHMARK (ChatScrollThrough200Cards)->Unit (benchmark::kMillisecond);
} // namespace
