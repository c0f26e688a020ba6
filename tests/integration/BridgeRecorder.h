/*
 * Stores what a bridge reports to its listener, so a test can wait for a list to fill and then
 * check the contents. Connection and generation callbacks also add a word to a shared order list,
 * while the JSON notifications share one list of labelled texts that lastText searches. Nothing is
 * ever cleared, so a test that repeats a request has to compare sizes. The lists have no lock, so
 * callbacks and reads must not run at the same time.
 */
#pragma once

#include "backend/OSCBridge.h"

#include <utility>
#include <vector>

namespace testsupport
{
/** What a bridge told its listener, in arrival order. */
struct BridgeRecorder : OSCBridge::Listener
{
    struct Progress
    {
        float percent;
        juce::String step, message;
    };

    // Used for general errors and for failed analyses, which arrive with the same two values.
    struct Error
    {
        int code;
        juce::String message;
    };

    std::vector<int> states;
    std::vector<bool> connectionChanges;
    std::vector<std::pair<juce::String, juce::String>> acknowledgements;   // request id, task id
    std::vector<Progress> progress;
    std::vector<GenerationResult> results;
    std::vector<Error> errors;
    std::vector<AnalysisResult> analyses;
    // Kept apart from errors, so a test can prove that a failed analysis did not also arrive as a
    // general error.
    std::vector<Error> analysisFailures;
    std::vector<std::pair<int, int>> schemaWarnings;   // client version, server version
    std::vector<AgentStreamEvent> streamEvents;
    std::vector<AgentReply> replies;
    /** The JSON text notifications, with the kind of each. */
    std::vector<std::pair<juce::String, juce::String>> texts;
    /** Everything in one list, to check the order across kinds. */
    juce::StringArray order;

    void connectionStateChanged (int s) override
    {
        states.push_back (s);
        // The number is part of the entry, so a state of 2 is logged as "state 2" and an expected
        // sequence can name exact states.
        order.add ("state " + juce::String (s));
    }
    void backendConnectionChanged (bool c) override
    {
        connectionChanges.push_back (c);
        order.add (c ? "connected" : "disconnected");
    }
    void generationAcknowledged (const juce::String& r, const juce::String& t) override
    {
        acknowledgements.emplace_back (r, t);
        order.add ("ack");
    }
    void generationProgressReceived (float p, const juce::String& step, const juce::String& m) override
    {
        progress.push_back ({ p, step, m });
        // Only the word goes into the order; percent, step and message are found at the matching
        // index of the progress list.
        order.add ("progress");
    }
    void generationCompleted (const GenerationResult& r) override
    {
        results.push_back (r);
        order.add ("complete");
    }
    void backendErrorReceived (int code, const juce::String& m) override
    {
        errors.push_back ({ code, m });
        order.add ("error");
    }
    // Analyses go to their own list and add nothing to the order list, as do schema warnings,
    // texts, stream events and replies.
    void analysisCompleted (const AnalysisResult& r) override { analyses.push_back (r); }
    void analysisFailed (int code, const juce::String& m) override { analysisFailures.push_back ({ code, m }); }
    // Keeps the two versions and drops the message text, so tests do not depend on its wording.
    void schemaVersionWarning (int client, int server, const juce::String&) override
    {
        schemaWarnings.emplace_back (client, server);
    }
    // The label is the key that lastText compares exactly, so changing one here means changing the
    // tests that ask for it.
    void instrumentsLoaded (const juce::String& j) override { texts.emplace_back ("instruments", j); }
    void genresReceived (const juce::String& j) override { texts.emplace_back ("genres", j); }
    void expansionListReceived (const juce::String& j) override { texts.emplace_back ("expansion list", j); }
    void expansionInstrumentsReceived (const juce::String& j) override
    {
        texts.emplace_back ("expansion instruments", j);
    }
    void expansionResolveReceived (const juce::String& j) override
    {
        texts.emplace_back ("expansion resolve", j);
    }
    void takesAvailable (const juce::String& j) override { texts.emplace_back ("takes", j); }
    void takeSelected (const juce::String& track, const juce::String& take) override
    {
        // Joins both ids with a space to fit the single text field: track "Bass" and take "take_2"
        // become "Bass take_2".
        texts.emplace_back ("take selected", track + " " + take);
    }
    void takeRendered (const juce::String& track, const juce::String& path) override
    {
        texts.emplace_back ("take rendered", track + " " + path);
    }
    void agentProvidersReceived (const juce::String& j) override { texts.emplace_back ("providers", j); }
    void agentSettingsReceived (const juce::String& j) override { texts.emplace_back ("settings", j); }
    void agentUsageReceived (const juce::String& j) override { texts.emplace_back ("usage", j); }
    void agentMemoryReceived (const juce::String& j) override { texts.emplace_back ("memory", j); }
    void agentProviderProbeReceived (const juce::String& j) override { texts.emplace_back ("probe", j); }
    void agentProviderLoginReceived (const juce::String& j) override { texts.emplace_back ("login", j); }
    void agentRegistryReceived (const juce::String& j) override { texts.emplace_back ("registry", j); }
    void agentBrowserInfoReceived (const juce::String& j) override { texts.emplace_back ("browser", j); }

    /** The last text of that kind, or empty. */
    juce::String lastText (const juce::String& kind) const
    {
        // Searches from the end, so when a kind arrived more than once the newest text wins.
        for (auto it = texts.rbegin(); it != texts.rend(); ++it)
            if (it->first == kind)
                return it->second;

        // A notification whose own text was empty gives the same result, so only the size of texts
        // tells the two apart.
        return {};
    }

    void agentStreamReceived (const AgentStreamEvent& e) override { streamEvents.push_back (e); }
    void agentReplyReceived (const AgentReply& r) override { replies.push_back (r); }
};
} // namespace testsupport
