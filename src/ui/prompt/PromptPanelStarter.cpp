/*
 * Offers ready-made prompts in an empty conversation, turns away repeated neural-stem requests and
 * brings back the length chosen for a thread. These are three separate jobs that share only the
 * panel. A starter button feeds the normal generate path, the request guard remembers when it last
 * accepted a key, and the length comes from the project's agent chat node.
 */
#include "ui/prompt/PromptPanel.h"

#include "project/Identifiers.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/ThreadChecks.h"

// The starter card of an empty conversation, the neural-stem request guard and the return of a
// thread's length choice.

PromptPanel::ChatMessageCard& PromptPanel::showStarterPrompts()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    static const std::pair<const char*, const char*> starters[] = {
        { "Ethiopian Jazz (104 BPM)",
          "ethiopian tezeta jazz groove with krar, washint flute, masenqo, and warm upright bass at 104 bpm" },
        { "West Coast G-Funk (92 BPM)",
          "laid back west coast g-funk beat at 92 bpm with moog sine lead, rhodes chords, and deep synth bass" },
        { "Dark Atmospheric Trap (140 BPM)",
          "dark atmospheric trap beat at 140 bpm with 808 glides, crisp hats, and eerie bell melody" },
    };

    auto* card = chatCards.add (new ChatMessageCard (3, "Orvane Producer Agent",
                                                     "Ask for ideas, refine tracks, or drop reference audio.", {}, {},
                                                     {}, {}));
    juce::Component::SafePointer<PromptPanel> safeThis (this);

    for (const auto& [label, prompt] : starters)
    {
        auto* button = card->getSuggestionButtons().add (new juce::TextButton (label));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF2D2D30));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFE6E6EC));
        // The handler needs a copy of its own, and before C++20 a lambda cannot capture the name
        // from a structured binding directly.
        const juce::String text (prompt);
        button->onClick = [safeThis, text]
        {
            if (safeThis == nullptr)
                return;

            // The composer and the refine base are set before generateFromPrompt makes its checks,
            // so a start that is refused there still leaves the chosen prompt ready to use.
            safeThis->composerEditor.setText (text, juce::dontSendNotification);
            // The next agent message refines this prompt.
            safeThis->agentTurn.setRefineBase (text);
            safeThis->generateFromPrompt (text);
        };
        card->addAndMakeVisible (button);
    }

    chatContent.addAndMakeVisible (card);
    layoutChatCards (false, nullptr);
    return *card;
}

// True means the caller may go ahead, and the time is noted under the key. A refusal writes the
// status and notes nothing, so repeated clicks do not lengthen the wait.
bool PromptPanel::acceptNeuralStemRequest (juce::int64 requestKey)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto refuse = [this]
    {
        setStatus ("Neural Stem", "Stem generation already in progress...");
        return false;
    };

    // This test concerns a stem generation in progress whatever its key; the one below compares
    // only requests with the same key.
    if (isStemGenerationRunning && isStemGenerationRunning())
        return refuse();

    const auto now = juce::Time::currentTimeMillis();
    const auto found = neuralStemAcceptedMs.find (requestKey);

    // Catches double clicks before the running flag can show: a key accepted at 10000 ms is
    // refused up to 11499 and accepted again from 11500.
    if (found != neuralStemAcceptedMs.end() && now - found->second <= 1499)
        return refuse();

    neuralStemAcceptedMs[requestKey] = now;
    return true;
}

void PromptPanel::restoreThreadDurationPreset (const juce::String& threadId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    namespace IDs = Project::IDs;
    const auto chat = appState.getProjectState().getAgentChat().findAgentChatNode();

    if (! chat.isValid())
        return;

    int presetId = 0;

    // An unknown thread gives an invalid tree, whose property read returns the default 0. It then
    // falls back to the preset on the chat node, as an empty thread id does.
    if (threadId.isNotEmpty())
        presetId = chat.getChildWithProperty (IDs::threadId, threadId).getProperty (IDs::durationPresetId, 0);

    if (presetId < 1)
        presetId = chat.getProperty (IDs::durationPresetId, 0);

    if (presetId < 1)
        return;

    // Selected without notification, so the box's change handler does not run as well. The preset
    // is applied below even if the box has no such item.
    if (durationBox.indexOfItemId (presetId) >= 0)
        durationBox.setSelectedId (presetId, juce::dontSendNotification);

    applyDurationPreset (presetId, false);
}
