/*
 * Turns what the user typed and picked into the text of a generation request, and runs the
 * generate path. generateFromPrompt makes the checks that can stop a run, then either hands a
 * continuation to beforeNewSong or goes straight on; both ways lead to startGenerationFromPrompt.
 * That method settles the text and its length, records it as the base for follow-ups and calls the
 * listeners with the request. The other methods put text into the composer or status line, or name
 * the chosen planner provider.
 */
#include "ui/prompt/PromptPanel.h"

#include "backend/GenreMix.h"
#include "backend/RequestId.h"
#include "backend/ScorePlanRequest.h"
#include "project/AgentChatRecords.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptText.h"
#include "util/ThreadChecks.h"

// What a generation request takes from the composer and the planner choice, and the generate
// path that uses them.

juce::String PromptPanel::getPlannerProviderFamily() const { return plannerProviderFamilyFor (getSelectedProviderId()); }

juce::String PromptPanel::getPlannerProviderLabel() const
{
    const auto key = getSelectedProviderId().trim().toLowerCase();

    // The id is looked up in lower case. An entry with an empty label counts as missing, so the
    // text shown in the picker is tried next.
    if (const auto found = providerLabels.find (key.toStdString()); found != providerLabels.end() && found->second.isNotEmpty())
        return found->second;

    auto shown = providerBox.getText().trim();

    // Drops a bracketed ending: "Studio [local]" becomes "Studio". Without one, indexOf gives -1
    // and the text stays whole.
    if (const int suffix = shown.indexOf (" ["); suffix > 0)
        shown = shown.substring (0, suffix).trim();

    return shown.isNotEmpty() ? shown : getProviderDisplayName (getSelectedProviderId().trim());
}

// An empty composer falls back to the last prompt. With "slow jazz" in the composer and "drums" in
// the exclude field the result is "slow jazz negative prompt: drums".
juce::String PromptPanel::getPromptWithNegative() const
{
    auto prompt = composerEditor.getText().trim();

    if (prompt.isEmpty())
        prompt = historyMenu.getLastPrompt();

    if (const auto negative = exclude.getText().trim(); negative.isNotEmpty())
        return prompt + " negative prompt: " + negative;

    return prompt;
}

void PromptPanel::appendToComposer (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto current = composerEditor.getText();

    // Keeps words apart without doubling the space: "warm" plus "pads" gives "warm pads", and so
    // does "warm " plus "pads".
    if (current.isNotEmpty() && ! current.endsWithChar (' '))
        current << ' ';

    composerEditor.setText (current + text, juce::sendNotification);
}

void PromptPanel::useReferencePage (const juce::String& title, const juce::String& url)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setSidebarCollapsed (false);

    if (workspaceMode == 1)
        setWorkspaceMode (0);

    juce::String text;

    // A page without a title leaves the bare address, with no "Reference page" lead.
    if (title.trim().isNotEmpty())
        text << "Reference page: " << title.trim() << " - ";

    text << url.trim();

    // What the user had typed stays: the reference goes after it, once.
    const auto typed = composerEditor.getText().trimEnd();

    if (typed.contains (text))
        text = typed;
    else if (typed.isNotEmpty() && typed != referenceText)
        text = typed + (composerEditor.isMultiLine() ? "\n" : " ") + text;

    referenceText = text;
    composerEditor.setText (text, juce::dontSendNotification);
    composerEditor.moveCaretToEnd();
    composerEditor.grabKeyboardFocus();
}

void PromptPanel::noteTargetedRegeneration (const juce::String& title, const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto header = title.trim().isNotEmpty() ? title.trim() : juce::String ("Targeted Regeneration");
    setStatus (header, message.trim());

    // The status line is written in either mode, but a card is added only in mode 0.
    if (workspaceMode == 0)
        addAgentMessageCard (header, message.trim(), {}, {}, false);

    repaint();
}

//==============================================================================
juce::var PromptPanel::requestVocalOverdub (const ScorePlanRequest& request, JsonRpcCallback callback)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return rpcClient.orchestrateVocalOverdub (request, std::move (callback));
}

juce::var PromptPanel::requestGenreMixComposition (const GenreMix& mix, JsonRpcCallback callback)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    return rpcClient.composeGenreMix (mix, std::move (callback));
}

//==============================================================================
void PromptPanel::generateFromPrompt (const juce::String& prompt)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // showGenerationStarted sets the flag from a posted message, so the flag can lag behind the
    // real start. The hook, when set, is asked as well to cover that gap.
    if (generating || (isGenerationRunning && isGenerationRunning()))
        return;

    // A missing hook or an empty reason means go on; other text is shown to the user as the
    // reason.
    if (const auto why = refuseGeneration ? refuseGeneration() : juce::String(); why.isNotEmpty())
    {
        setStatus ("Generate unavailable", why);
        return;
    }

    // Asked before the composer, the chat or the settings change, so a Cancel leaves them as they were.
    if (beforeNewSong)
    {
        // The hook may keep the continuation until the user has answered, and the panel may be
        // gone by then. The prompt is captured by value for the same reason.
        juce::Component::SafePointer<PromptPanel> safeThis (this);
        beforeNewSong ([safeThis, prompt]
                       {
                           if (safeThis != nullptr)
                               safeThis->startGenerationFromPrompt (prompt);
                       });
        return;
    }

    startGenerationFromPrompt (prompt);
}

void PromptPanel::startGenerationFromPrompt (const juce::String& prompt)
{
    // Checked again because another generation may have begun while beforeNewSong held the
    // continuation.
    if (generating || (isGenerationRunning && isGenerationRunning()))
        return;

    auto text = prompt.trim();

    // The text comes from the argument, else the composer, else the prompt composed from the
    // options. If all three are empty nothing is recorded and no listener is called.
    if (text.isEmpty())
        text = composerEditor.getText().trim();

    if (text.isEmpty())
        text = options.composeAutoPrompt();

    if (text.isEmpty())
        return;

    // In mode 1 a prompt passed in by a caller is put in the composer so the user sees what is
    // generated. In mode 0 the chat card added further down shows it instead.
    if (prompt.trim().isNotEmpty() && workspaceMode == 1)
        composerEditor.setText (text, juce::dontSendNotification);

    // The length is read from the text and applied before the listeners run, so a listener that
    // reads the bars gets those for this prompt.
    const auto length = options.resolvePromptLength (text);
    options.applyBars (length.bars);
    options.noteRequestLength (length);

    // A follow-up typed into the chat after this refines what was generated.
    historyMenu.setLastPrompt (text);
    agentTurn.setRefineBase (text);
    // The tempo is the song's, known only once it lands; the app's tempo now is that of the song before.
    historyMenu.getStore().recordPrompt (text, options.getGenreId(), 0, appState.getKey(), {});

    // Only this copy takes the negative words. The history, the refine base and the chat card keep
    // the plain text, so a later run can add the exclude field afresh without doubling it.
    auto requestPrompt = text;

    if (const auto negative = exclude.getText().trim(); negative.isNotEmpty())
        requestPrompt << " negative prompt: " << negative;

    if (workspaceMode == 0)
    {
        composerEditor.clear();
        addUserMessageCard ("Generate: " + text, true);
    }

    listeners.call ([&requestPrompt] (Listener& l) { l.generateRequested (requestPrompt); });
}
