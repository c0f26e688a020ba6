/*
 * Decides how long the next generation should be and builds its options and fallback prompt. The
 * length choice lives in two fields: durationPresetActive off means the prompt decides, on with
 * seconds means a fixed duration, and on with 0 seconds means the bar count in AppState. For a
 * request, resolvePromptLength works out the length and noteRequestLength keeps it. That must
 * happen before buildGenerationOptions, which reads the kept values.
 */
#include "ui/prompt/PromptOptions.h"

#include "project/Identifiers.h"
#include "state/AppState.h"
#include "ui/prompt/DurationControls.h"
#include "ui/prompt/PromptLengthText.h"
#include "ui/prompt/PromptText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
constexpr int autoPresetId = 1000;

bool isAppTempo (int bpm) noexcept { return bpm >= 40 && bpm <= 240; }

// The time signature is inferred from the text and genre, so the same duration can give a
// different bar count when either changes.
int barsInComposerTime (const juce::String& text, const juce::String& genre, double seconds, int tempo)
{
    const auto signature = inferTimeSignature (text, genre);
    return barsForSeconds (seconds, tempo, signature.first, signature.second);
}
} // namespace

PromptOptions::PromptOptions (Links l) : links (std::move (l)) {}

juce::var PromptOptions::buildGenerationOptions() const
{
    auto* options = new juce::DynamicObject();

    // A length given in bars has 0 seconds and leaves this key out, while explicit_duration can
    // still be true.
    if (requestSeconds > 0.0)
        options->setProperty ("duration_seconds", requestSeconds);

    const auto planner = links.plannerProvider();
    options->setProperty ("explicit_duration", requestSecondsExplicit);
    options->setProperty ("vocal_pocket", vocalPocket);
    options->setProperty ("planner_provider", planner.first);
    options->setProperty ("planner_provider_label", planner.second);
    return juce::var (options);
}

// Typed text is returned trimmed and nothing is added to it. For an empty composer a sentence is
// put together, such as "2 minute house track at 124 BPM with vocal pocket" for a 120 second
// preset.
juce::String PromptOptions::composeAutoPrompt() const
{
    auto& appState = links.appState;

    if (const auto typed = links.composer.getText().trim(); typed.isNotEmpty())
        return typed;

    juce::String length;

    if (durationPresetActive && durationPresetSeconds > 0.0)
        length = juce::String (juce::jmax (1, (int) std::round (durationPresetSeconds / 60.0))) + " minute";
    else if (durationPresetActive && appState.getBars() > 0)
        length = juce::String (appState.getBars()) + " bar";

    juce::String genre;
    const auto stateGenre = appState.getGenre().trim();

    // The chosen genre's label comes first, then its id, then the project's genre. "auto" names no
    // genre and is passed over in the last two.
    if (genreLabel.isNotEmpty())
        genre = genreLabel;
    else if (genreId.isNotEmpty() && ! genreId.equalsIgnoreCase ("auto"))
        genre = genreId;
    else if (stateGenre.isNotEmpty() && ! stateGenre.equalsIgnoreCase ("auto"))
        genre = formatGenreIdForPrompt (stateGenre);
    else
        genre = "instrumental";

    // The genre's tempo wins over the project's; 110 stands in when neither lies within 40 to 240.
    const int tempo = isAppTempo (genreBpm) ? genreBpm : isAppTempo (appState.getBpm()) ? appState.getBpm() : 110;

    juce::String prompt;

    if (length.isNotEmpty())
        prompt << length << ' ';

    prompt << genre << " track at " << tempo << " BPM";

    if (vocalPocket)
        prompt << " with vocal pocket";

    return prompt;
}

void PromptOptions::setGenreContext (const juce::String& id, const juce::String& label, int bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    genreId = id.trim();
    genreLabel = label.trim();
    // 0 marks "no tempo", which makes composeAutoPrompt turn to the project's tempo.
    genreBpm = isAppTempo (bpm) ? bpm : 0;
}

//==============================================================================
void PromptOptions::selectDurationPreset (int presetId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (presetId <= 0)
        return;

    links.controls.showPreset (presetId);
    applyDurationPreset (presetId, false);
}

// An id is one of three kinds: auto, a duration known to secondsOfDurationPreset, or else the bar
// count itself. The first two must be tested before the last, where 1060 would be clamped to 256
// bars.
void PromptOptions::applyDurationPreset (int presetId, bool store)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (presetId < 1)
        return;

    if (presetId == autoPresetId)
    {
        // Auto hands the length back to the prompt and leaves the project's bar count as it is.
        durationPresetActive = false;
        durationPresetSeconds = 0.0;

        if (store)
            storeDurationPreset (autoPresetId, 0.0);
    }
    else if (const double seconds = secondsOfDurationPreset (presetId); seconds > 0.0)
    {
        durationPresetActive = true;
        durationPresetSeconds = seconds;
        const int tempo = links.appState.getBpm() > 0 ? links.appState.getBpm() : 120;
        applyBars (barsInComposerTime (links.composer.getText(), links.appState.getGenre(), seconds, tempo));

        if (store)
            storeDurationPreset (presetId, seconds);
    }
    else
    {
        durationPresetActive = true;
        durationPresetSeconds = 0.0;
        // The clamped count is both applied and stored: id 2 becomes 4 bars and is stored as 4.
        const int bars = juce::jlimit (4, 256, presetId);
        applyBars (bars);

        if (store)
            storeDurationPreset (bars, 0.0);
    }

    links.relayout();
}

// A bar count picked directly replaces a duration preset. The seconds are set to 0 so that
// followTempo leaves the chosen count alone.
void PromptOptions::barsChosen (int chosen)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int bars = juce::jlimit (4, 256, chosen);
    durationPresetActive = true;
    durationPresetSeconds = 0.0;
    links.appState.setBars (bars);
    setBarsValue (bars);
    storeDurationPreset (bars, 0.0);
}

void PromptOptions::storeDurationPreset (int presetId, double seconds)
{
    // Written under the active thread, where restoreThreadDurationPreset looks first; stored() is
    // called after the write.
    links.appState.getProjectState().getAgentChat().setAgentDurationPreset (links.activeThreadId(), presetId, seconds);
    links.stored();
}

void PromptOptions::setBarsValue (int bars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    links.controls.showBars (juce::jlimit (4, 256, bars));

    // Other counts leave the preset control untouched.
    if (bars == 8 || bars == 16 || bars == 32 || bars == 64)
        links.controls.showPreset (bars);
}

void PromptOptions::applyBars (int bars)
{
    links.appState.setBars (bars);
    links.controls.showBars (bars);
}

void PromptOptions::restoreThreadDurationPreset (const juce::String& threadId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    namespace IDs = Project::IDs;
    const auto chat = links.appState.getProjectState().getAgentChat().findAgentChatNode();

    if (! chat.isValid())
        return;

    int presetId = 0;

    // A thread without a node of its own yields an invalid tree, whose getProperty returns the
    // default 0. The preset kept on the chat node is then tried.
    if (threadId.isNotEmpty())
        presetId = chat.getChildWithProperty (IDs::threadId, threadId).getProperty (IDs::durationPresetId, 0);

    if (presetId < 1)
        presetId = chat.getProperty (IDs::durationPresetId, 0);

    selectDurationPreset (presetId);
}

// Keeps a duration preset's length when the tempo changes by recomputing its bars. A bar preset or
// auto is left alone, and AppState is not written when the count comes out the same.
void PromptOptions::followTempo (int bpm)
{
    if (! durationPresetActive || durationPresetSeconds <= 0.0 || ! isAppTempo (bpm))
        return;

    const int bars = barsInComposerTime (links.composer.getText(), links.appState.getGenre(), durationPresetSeconds, bpm);

    if (bars != links.appState.getBars())
        applyBars (bars);
}

//==============================================================================
PromptOptions::PromptLength PromptOptions::resolvePromptLength (const juce::String& prompt) const
{
    auto& appState = links.appState;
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

// Overwrites both values, so a request measured in bars also clears the seconds left by an earlier
// one.
void PromptOptions::noteRequestLength (const PromptLength& length) noexcept
{
    requestSeconds = length.seconds;
    requestSecondsExplicit = length.explicitLength;
}

// A duration preset wins over the last request. The result is 0 when neither holds seconds, as
// with lengths given in bars.
double PromptOptions::getSessionSeconds() const noexcept
{
    return durationPresetSeconds > 0.0 ? durationPresetSeconds : requestSeconds;
}
