#include "ui/prompt/PromptPanel.h"

#include "backend/GenreMix.h"
#include "backend/RequestId.h"
#include "backend/ScorePlanRequest.h"
#include "project/AgentChatRecords.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptLengthText.h"
#include "ui/prompt/PromptText.h"
#include "util/ThreadChecks.h"

#include <cmath>

// What a generation request takes from the panel: the options object, the prompt sentence, the
// length, the planner choice; and the generate and agent-send paths that use them.

namespace
{
constexpr int autoPresetId = 1000;

bool isAppTempo (int bpm) noexcept { return bpm >= 40 && bpm <= 240; }
} // namespace

juce::var PromptPanel::buildGenerationOptions() const
{
    auto* options = new juce::DynamicObject();

    if (requestSeconds > 0.0)
        options->setProperty ("duration_seconds", requestSeconds);

    options->setProperty ("explicit_duration", requestSecondsExplicit);
    options->setProperty ("vocal_pocket", vocalPocket);
    options->setProperty ("planner_provider", getPlannerProviderFamily());
    options->setProperty ("planner_provider_label", getPlannerProviderLabel());
    return juce::var (options);
}

juce::String PromptPanel::getPlannerProviderFamily() const { return plannerProviderFamilyFor (getSelectedProviderId()); }

juce::String PromptPanel::getPlannerProviderLabel() const
{
    const auto key = getSelectedProviderId().trim().toLowerCase();

    if (const auto found = providerLabels.find (key.toStdString()); found != providerLabels.end() && found->second.isNotEmpty())
        return found->second;

    auto shown = providerBox.getText().trim();

    if (const int suffix = shown.indexOf (" ["); suffix > 0)
        shown = shown.substring (0, suffix).trim();

    return shown.isNotEmpty() ? shown : getProviderDisplayName (getSelectedProviderId().trim());
}

juce::String PromptPanel::composeAutoPrompt() const
{
    if (const auto typed = composerEditor.getText().trim(); typed.isNotEmpty())
        return typed;

    juce::String length;

    if (durationPresetActive && durationPresetSeconds > 0.0)
        length = juce::String (juce::jmax (1, (int) std::round (durationPresetSeconds / 60.0))) + " minute";
    else if (durationPresetActive && appState.getBars() > 0)
        length = juce::String (appState.getBars()) + " bar";

    juce::String genre;
    const auto stateGenre = appState.getGenre().trim();

    if (genreLabel.isNotEmpty())
        genre = genreLabel;
    else if (genreId.isNotEmpty() && ! genreId.equalsIgnoreCase ("auto"))
        genre = genreId;
    else if (stateGenre.isNotEmpty() && ! stateGenre.equalsIgnoreCase ("auto"))
        genre = formatGenreIdForPrompt (stateGenre);
    else
        genre = "instrumental";

    const int tempo = isAppTempo (genreBpm) ? genreBpm : isAppTempo (appState.getBpm()) ? appState.getBpm() : 110;

    juce::String prompt;

    if (length.isNotEmpty())
        prompt << length << ' ';

    prompt << genre << " track at " << tempo << " BPM";

    if (vocalPocket)
        prompt << " with vocal pocket";

    return prompt;
}

juce::String PromptPanel::getPromptWithNegative() const
{
    auto prompt = composerEditor.getText().trim();

    if (prompt.isEmpty())
        prompt = historyMenu.getLastPrompt();

    if (const auto exclude = excludeEditor.getText().trim(); exclude.isNotEmpty())
        return prompt + " negative prompt: " + exclude;

    return prompt;
}

void PromptPanel::appendToComposer (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto current = composerEditor.getText();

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

void PromptPanel::setGenreContext (const juce::String& id, const juce::String& label, int bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    genreId = id.trim();
    genreLabel = label.trim();
    genreBpm = isAppTempo (bpm) ? bpm : 0;
}

//==============================================================================
void PromptPanel::selectDurationPreset (int presetId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (presetId <= 0)
        return;

    if (durationBox.indexOfItemId (presetId) >= 0)
        durationBox.setSelectedId (presetId, juce::dontSendNotification);

    applyDurationPreset (presetId, false);
}

void PromptPanel::applyDurationPreset (int presetId, bool store)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (presetId < 1)
        return;

    if (presetId == autoPresetId)
    {
        durationPresetActive = false;
        durationPresetSeconds = 0.0;

        if (store)
            storeDurationPreset (autoPresetId, 0.0);
    }
    else if (const double seconds = secondsOfDurationPreset (presetId); seconds > 0.0)
    {
        durationPresetActive = true;
        durationPresetSeconds = seconds;
        const int tempo = appState.getBpm() > 0 ? appState.getBpm() : 120;
        const auto signature = inferTimeSignature (composerEditor.getText(), appState.getGenre());
        const int bars = barsForSeconds (seconds, tempo, signature.first, signature.second);
        appState.setBars (bars);
        barsSlider.setValue (bars, juce::dontSendNotification);

        if (store)
            storeDurationPreset (presetId, seconds);
    }
    else
    {
        durationPresetActive = true;
        durationPresetSeconds = 0.0;
        const int bars = juce::jlimit (4, 256, presetId);
        appState.setBars (bars);
        barsSlider.setValue (bars, juce::dontSendNotification);

        if (store)
            storeDurationPreset (bars, 0.0);
    }

    resized();
}

void PromptPanel::storeDurationPreset (int presetId, double seconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    appState.getProjectState().getAgentChat().setAgentDurationPreset (activeThreadId, presetId, seconds);
    threadsFile.markChangedAndSave();
}

void PromptPanel::setBarsValue (int bars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    barsSlider.setValue (juce::jlimit (4, 256, bars), juce::dontSendNotification);

    if (bars == 8 || bars == 16 || bars == 32 || bars == 64)
        durationBox.setSelectedId (bars, juce::dontSendNotification);
}

PromptPanel::PromptLength PromptPanel::resolvePromptLength (const juce::String& prompt) const
{
    PromptLength length;
    const int stateBars = juce::jlimit (4, 256, appState.getBars());
    // A tempo in the prompt only changes how a duration turns into bars, never the project.
    const int tempo = detectPromptBpm (prompt, appState.getBpm() > 0 ? appState.getBpm() : 120);
    const auto signature = inferTimeSignature (prompt, appState.getGenre());

    const auto fromSeconds = [&] (double seconds)
    {
        length.seconds = seconds;
        length.bars = barsForSeconds (seconds, tempo, signature.first, signature.second);
        length.explicitLength = true;
    };

    if (durationPresetActive)
    {
        // A preset governs: the prompt's own length words are not read.
        if (durationPresetSeconds > 0.0)
            fromSeconds (durationPresetSeconds);
        else
            length = { stateBars, 0.0, true };
    }
    else if (const double seconds = parseExplicitSeconds (prompt); seconds > 0.0)
    {
        fromSeconds (seconds);
    }
    else if (const int bars = parseExplicitBars (prompt); bars > 0)
    {
        length = { bars, 0.0, true };
    }
    else
    {
        length = { stateBars, 0.0, false };
    }

    return length;
}

void PromptPanel::noteTargetedRegeneration (const juce::String& title, const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto header = title.trim().isNotEmpty() ? title.trim() : juce::String ("Targeted Regeneration");
    setStatus (header, message.trim());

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
    if (generating || (isGenerationRunning && isGenerationRunning()))
        return;

    if (const auto why = refuseGeneration ? refuseGeneration() : juce::String(); why.isNotEmpty())
    {
        setStatus ("Generate unavailable", why);
        return;
    }

    // Asked before the composer, the chat or the settings change, so a Cancel leaves them as they were.
    if (beforeNewSong)
    {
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
    if (generating || (isGenerationRunning && isGenerationRunning()))
        return;

    auto text = prompt.trim();

    if (text.isEmpty())
        text = composerEditor.getText().trim();

    if (text.isEmpty())
        text = composeAutoPrompt();

    if (text.isEmpty())
        return;

    if (prompt.trim().isNotEmpty() && workspaceMode == 1)
        composerEditor.setText (text, juce::dontSendNotification);

    const auto length = resolvePromptLength (text);
    appState.setBars (length.bars);
    barsSlider.setValue (length.bars, juce::dontSendNotification);
    requestSeconds = length.seconds;
    requestSecondsExplicit = length.explicitLength;

    // A follow-up typed into the chat after this refines what was generated.
    historyMenu.setLastPrompt (text);
    agentTurn.setRefineBase (text);
    // The tempo is the song's, known only once it lands; the app's tempo now is that of the song before.
    historyMenu.getStore().recordPrompt (text, genreId, 0, appState.getKey(), {});

    auto requestPrompt = text;

    if (const auto exclude = excludeEditor.getText().trim(); exclude.isNotEmpty())
        requestPrompt << " negative prompt: " << exclude;

    if (workspaceMode == 0)
    {
        composerEditor.clear();
        addUserMessageCard ("Generate: " + text, true);
    }

    listeners.call ([&requestPrompt] (Listener& l) { l.generateRequested (requestPrompt); });
}
