/*
 * Carries a user's verdict from a result card to the agent. bindSectionPickerToCard() fills a
 * card's pickers and sets its callbacks; those build a ProducerFeedbackPayload with
 * buildFeedbackPayload() and pass it to sendCardFeedback(), which picks the window hook or the RPC
 * client and sets the status. recordTurnOutcomeFeedback() is a separate path that goes straight to
 * the RPC client and shows no status. The cards share one list of sections, highlightedSections or
 * a default plan, which setHighlightedSections() pushes to them again.
 */
#include "ui/prompt/PromptPanel.h"

#include "agent/AgentSettingsLink.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/ThreadChecks.h"

// The feedback controls of result cards: the sections and roles they offer, and what a like,
// dislike, critique or repair of highlighted sections sends.

namespace
{
using CardPointer = juce::Component::SafePointer<PromptPanel::ChatMessageCard>;

std::vector<std::pair<int, int>> toPairs (const PromptPanel::ChatMessageCard::BarRanges& ranges)
{
    std::vector<std::pair<int, int>> pairs;

    for (const auto& r : ranges)
        pairs.emplace_back (r.getStart(), r.getEnd());

    return pairs;
}

ChatSongSection section (const char* name, int start, int end, const char* kind) { return { name, start, end, kind }; }
} // namespace

std::vector<ChatSongSection> PromptPanel::getSongSections() const
{
    // Stored sections win as a whole; they are not merged with the default plan or cut to the
    // project's length.
    if (! highlightedSections.empty())
        return highlightedSections;

    // Without a song plan of its own the chat offers a default form of the project's length.
    const int b = juce::jmax (8, appState.getBars());
    // Bars count from 1 and both ends are included. b is at least 8, so a 4-bar project still gets
    // Intro 1-4 and Verse 5-8.
    std::vector<ChatSongSection> plan { section ("Intro", 1, 4, "intro") };

    if (b <= 16)
    {
        plan.push_back (section ("Verse 1", 5, 8, "verse"));

        // From here on in this branch a section is added when its first bar exists, and its end is
        // cut to b: 10 bars give Chorus 9-10 and no bridge, 14 bars give Chorus 9-12, Bridge 13-14
        // and no outro.
        if (b > 8)
            plan.push_back (section ("Chorus 1", 9, juce::jmin (b, 12), "chorus"));
        if (b > 12)
            plan.push_back (section ("Bridge", 13, juce::jmin (b, 14), "bridge"));
        if (b > 14)
            plan.push_back (section ("Outro", 15, b, "outro"));
    }
    else if (b <= 40)
    {
        plan.push_back (section ("Verse 1", 5, 12, "verse"));
        plan.push_back (section ("Chorus 1", 13, 20, "chorus"));
        plan.push_back (section ("Bridge", 21, juce::jmin (b, 28), "bridge"));

        if (b > 28)
            plan.push_back (section ("Outro", 29, b, "outro"));
    }
    else
    {
        plan.push_back (section ("Verse 1", 5, 16, "verse"));
        plan.push_back (section ("Pre-Chorus", 17, 20, "pre_chorus"));
        plan.push_back (section ("Chorus 1", 21, 32, "chorus"));
        plan.push_back (section ("Bridge", 33, 40, "bridge"));
        // b is at least 41 here, so the solo has at least one bar: 44 bars end with Solo 41-44, 64
        // bars with Solo 41-48 and Outro 49-64.
        plan.push_back (section ("Solo", 41, juce::jmin (b, 48), "solo"));

        if (b > 48)
            plan.push_back (section ("Outro", 49, b, "outro"));
    }

    return plan;
}

void PromptPanel::setHighlightedSections (const std::vector<ChatSongSection>& sections)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A caller may pass the member itself to refresh the cards without changing the list.
    if (&sections != &highlightedSections)
        highlightedSections = sections;

    // Read after the assignment, so an empty list puts the cards back on the default plan.
    const auto choices = getSongSections();

    for (auto* card : *chatCards)
        if (card->isFeedbackEnabled())
            card->setSongSections (choices);

    chatCards->layout (false, nullptr);
}

void PromptPanel::bindSectionPickerToCard (ChatMessageCard& card, const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Safe pointers turn null when their component is deleted, so a callback that runs late finds
    // out instead of using a dead panel or card.
    juce::Component::SafePointer<PromptPanel> safeThis (this);
    CardPointer safeCard (&card);
    // Fixed when the card is bound: a later change of the project's genre doesn't relabel feedback
    // on this card, unless the genre was blank.
    const auto capturedGenre = genre.trim();

    refreshStemRolesFromProject();
    card.enableFeedback (getSongSections(), getStemRolesForCards());

    card.onLayoutChanged = [safeThis, safeCard]
    {
        if (safeThis != nullptr)
            safeThis->chatCards->layout (false, safeCard != nullptr && safeCard->isFeedbackExpanded()
                                                  ? safeCard.getComponent()
                                                  : nullptr);
    };
    card.onHighlightChanged = [safeThis] (const juce::StringArray& sections, const ChatMessageCard::BarRanges& ranges,
                                          const juce::StringArray& roles)
    {
        if (safeThis != nullptr && safeThis->onHighlightMarksChanged)
            safeThis->onHighlightMarksChanged (sections, toPairs (ranges), roles);
    };
    // A rating is sent at once with no critique or sections; text the user adds afterwards goes
    // out as a second payload through onSavePreference or onSaveAndRepair.
    card.onRatingChanged = [safeThis, safeCard, capturedGenre] (int signal)
    {
        if (safeThis == nullptr)
            return;

        safeThis->sendCardFeedback (safeThis->buildFeedbackPayload (signal, {}, {}, {}, {}), safeCard.getComponent(),
                                    capturedGenre, false,
                                    signal > 0 ? "Liked preference saved" : "Disliked preference saved");

        // A dislike asks what to change: the critique area opens.
        if (signal < 0 && safeCard != nullptr && ! safeCard->isFeedbackExpanded())
            if (auto* critique = safeCard->getCritiqueButton())
                critique->setToggleState (true, juce::sendNotification);
    };
    card.onSavePreference = [safeThis, safeCard, capturedGenre] (int signal, const juce::String& critique,
                                                                 const juce::StringArray& sections,
                                                                 const ChatMessageCard::BarRanges& ranges,
                                                                 const juce::StringArray& roles)
    {
        if (safeThis != nullptr)
            safeThis->sendCardFeedback (safeThis->buildFeedbackPayload (signal, critique, sections, toPairs (ranges), roles),
                                        safeCard.getComponent(), capturedGenre, false, "Critique preference saved");
    };
    card.onSaveAndRepair = [safeThis, safeCard, capturedGenre] (int signal, const juce::String& critique,
                                                                const juce::StringArray& sections,
                                                                const ChatMessageCard::BarRanges& ranges,
                                                                const juce::StringArray& roles)
    {
        if (safeThis == nullptr)
            return;

        // A repair without a clear rating counts as a dislike: signal 0 goes in as -1, so
        // binaryLabel is -1.
        auto payload = safeThis->buildFeedbackPayload (signal == 1 || signal == -1 ? signal : -1, critique, sections,
                                                       toPairs (ranges), roles);
        // Set after the builder, which would otherwise leave "kept" or "undone"; binaryLabel keeps
        // the rating.
        payload.signalType = "regenerated";
        safeThis->sendCardFeedback (payload, safeCard.getComponent(), capturedGenre, true,
                                    "Repairing highlighted sections...");
    };
}

ProducerFeedbackPayload PromptPanel::buildFeedbackPayload (int signal, const juce::String& critique,
                                                           const juce::StringArray& sections,
                                                           const std::vector<std::pair<int, int>>& barRanges,
                                                           const juce::StringArray& roles) const
{
    ProducerFeedbackPayload payload;
    payload.sessionId = activeThreadId.isNotEmpty() ? activeThreadId : juce::String ("default");
    const auto genre = appState.getGenre().trim();
    payload.genreId = genre.isNotEmpty() ? genre : juce::String ("unknown");
    // The sign sets the type, while only exactly 1 or -1 reaches the label: 0 gives "kept" with
    // label 0, and 2 would give the same.
    payload.signalType = signal < 0 ? "undone" : "kept";
    payload.binaryLabel = signal == 1 || signal == -1 ? signal : 0;
    payload.providerTag = getSelectedProviderId();
    // Trimmed before the cut, so leading blanks don't use up the 2000 characters.
    payload.opinionMarkdown = critique.trim().substring (0, 2000);
    payload.highlightedSections = sections;
    payload.highlightedBarRanges = barRanges;
    payload.highlightedTracks = roles;
    return payload;
}

void PromptPanel::sendCardFeedback (ProducerFeedbackPayload payload, ChatMessageCard* card, const juce::String& genre,
                                    bool repair, const juce::String& statusText)
{
    if (genre.isNotEmpty())
        payload.genreId = genre;

    payload.dwellSeconds = card != nullptr ? card->getAgeSeconds() : 0.0;

    // The window answers through its hooks and reports itself; sent directly, a payload without
    // a route never leaves, and the status says so instead of confirming it.
    const bool throughWindow = repair ? (bool) onRepairHighlightedSections : (bool) onPreferenceFeedback;
    // Only the hook for this kind of send counts: a repair with just onPreferenceFeedback set
    // still needs a route of its own.
    const bool dropped = ! throughWindow && ! rpcClient.hasRoute();

    if (dropped)
        setStatus ("Error", AgentSettingsLink::offlineText);

    if (repair && onRepairHighlightedSections)
        onRepairHighlightedSections (payload);
    else if (repair)
        rpcClient.call ("rsi/repair_highlighted", buildRepairHighlightedParams (payload, {}, {}, {}), {});
    else if (onPreferenceFeedback)
        onPreferenceFeedback (payload);
    else
        rpcClient.recordFeedback (payload, {});

    if (! dropped)
        setStatus (repair ? "Repairing" : "Saved", statusText);
}

// Fills the payload itself instead of calling buildFeedbackPayload(), as the outcome, reward and
// dwell time come from the caller; session, genre and provider fall back when empty.
void PromptPanel::recordTurnOutcomeFeedback (const juce::String& outcome, int signal, const juce::String& genre,
                                             const juce::String& provider, double verifierReward, double dwellSeconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    ProducerFeedbackPayload payload;
    payload.sessionId = activeThreadId.isNotEmpty() ? activeThreadId : juce::String ("default");
    const auto fallbackGenre = appState.getGenre().trim();
    // Argument, then project, then "unknown": an empty argument with the project genre " house "
    // gives "house".
    payload.genreId = genre.isNotEmpty()           ? genre
                      : fallbackGenre.isNotEmpty() ? fallbackGenre
                                                   : juce::String ("unknown");
    payload.signalType = outcome.isNotEmpty() ? outcome : juce::String ("kept");
    payload.binaryLabel = signal;
    payload.dwellSeconds = juce::jmax (0.0, dwellSeconds);
    payload.verifierReward = verifierReward;
    payload.providerTag = provider.isNotEmpty() ? provider : getSelectedProviderId();

    if (payload.providerTag.isEmpty())
        payload.providerTag = "orvane_local";

    rpcClient.recordFeedback (payload, {});
}
