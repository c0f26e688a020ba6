#include "backend/AgentStreamEvent.h"
#include "state/AppState.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptPanel.h"

#include <benchmark/benchmark.h>

// The agent chat while a reply streams in: one frame is one stream delta applied to its card,
// the chat laid out again and the visible part of the chat painted. The goal is under 16 ms a
// frame with 200 cards in the thread, and with a streamed body of 10,000 characters.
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
        auto* card = panel.getChatCard (panel.getNumChatCards() - 1);
        event.requestId = card->getRequestId();
        event.kind = "text";
    }

    /** One delta, the relayout it causes and a paint of what the viewport shows. */
    void frame (const juce::String& delta)
    {
        event.delta = delta;
        panel.handleAgentStreamEvent (event);
        auto& viewport = panel.getChatViewport();
        juce::Graphics g (image);
        g.setOrigin (-viewport.getViewArea().getPosition());
        g.reduceClipRegion (viewport.getViewArea());
        viewport.getViewedComponent()->paintEntireComponent (g, false);
    }

    juce::TemporaryFile threads { ".json" };
    AppState appState { juce::File::createTempFile (".xml") };
    PromptPanel panel { appState, threads.getFile().getFullPathName() };
    AgentStreamEvent event;
    juce::Image image { juce::Image::ARGB, 360, 1000, true };
};

void ChatStreamDeltaWith200Cards (benchmark::State& state)
{
    Chat chat (200);

    for (auto _ : state)
        chat.frame ("word ");

    state.counters["cards"] = chat.panel.getNumChatCards();
}
BENCHMARK (ChatStreamDeltaWith200Cards)->Unit (benchmark::kMillisecond);

void ChatStreamInto10000CharacterBody (benchmark::State& state)
{
    Chat chat (4);
    chat.frame (juce::String::repeatedString ("streamed words ", 10000 / 15));

    for (auto _ : state)
        chat.frame ("more ");

    state.counters["body_chars"] = chat.panel.getChatCard (chat.panel.getNumChatCards() - 1)->getBodyText().length();
}
BENCHMARK (ChatStreamInto10000CharacterBody)->Unit (benchmark::kMillisecond);

void ChatScrollThrough200Cards (benchmark::State& state)
{
    Chat chat (200);
    auto& viewport = chat.panel.getChatViewport();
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
