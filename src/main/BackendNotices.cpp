/*
 * Forwards bridge notices to the main window one for one: each override calls the MainComponent
 * method of the same name with its arguments unchanged and in the same order. Nothing is queued,
 * filtered or stored, so the window's handler runs inside the bridge's call and has finished when
 * the override returns. MainComponent's full definition is needed here, since the header only
 * declares the class.
 */
#include "main/BackendNotices.h"

#include "main/MainComponent.h"

// The main. prefix matters in each forwarder: without it the call would find this same method and
// recurse without end. When BackendLink replaces a bridge, the old one goes before the new one
// gets its listener.
void BackendNotices::backendConnectionChanged (bool connected) { main.backendConnectionChanged (connected); }

void BackendNotices::generationProgressReceived (float percent, const juce::String& step, const juce::String& message)
{
    main.generationProgressReceived (percent, step, message);
}

// Both ids are plain strings, so swapping them would still compile; keep the order request, then
// task.
void BackendNotices::generationAcknowledged (const juce::String& requestId, const juce::String& taskId)
{
    main.generationAcknowledged (requestId, taskId);
}

// The result may come over a later bridge than the one that sent the request, as BackendLink
// carries the awaited request id across.
void BackendNotices::generationCompleted (const GenerationResult& result) { main.generationCompleted (result); }

void BackendNotices::backendErrorReceived (int code, const juce::String& message)
{
    main.backendErrorReceived (code, message);
}

void BackendNotices::schemaVersionWarning (int clientVersion, int serverVersion, const juce::String& message)
{
    main.schemaVersionWarning (clientVersion, serverVersion, message);
}

// The json notices pass on as raw text; nothing here parses them, so empty or malformed text
// reaches the window as it came.
void BackendNotices::genresReceived (const juce::String& json) { main.genresReceived (json); }
void BackendNotices::instrumentsLoaded (const juce::String& json) { main.instrumentsLoaded (json); }
void BackendNotices::expansionListReceived (const juce::String& json) { main.expansionListReceived (json); }
void BackendNotices::expansionInstrumentsReceived (const juce::String& json) { main.expansionInstrumentsReceived (json); }
void BackendNotices::expansionResolveReceived (const juce::String& json) { main.expansionResolveReceived (json); }
void BackendNotices::analysisCompleted (const AnalysisResult& result) { main.analysisCompleted (result); }
void BackendNotices::analysisFailed (int code, const juce::String& message) { main.analysisFailed (code, message); }
void BackendNotices::takesAvailable (const juce::String& json) { main.takesAvailable (json); }

void BackendNotices::takeSelected (const juce::String& track, const juce::String& takeId)
{
    main.takeSelected (track, takeId);
}

void BackendNotices::takeRendered (const juce::String& track, const juce::String& outputPath)
{
    main.takeRendered (track, outputPath);
}

void BackendNotices::agentStreamReceived (const AgentStreamEvent& event) { main.agentStreamReceived (event); }
void BackendNotices::agentReplyReceived (const AgentReply& reply) { main.agentReplyReceived (reply); }
void BackendNotices::agentProvidersReceived (const juce::String& json) { main.agentProvidersReceived (json); }
void BackendNotices::agentSettingsReceived (const juce::String& json) { main.agentSettingsReceived (json); }
void BackendNotices::agentUsageReceived (const juce::String& json) { main.agentUsageReceived (json); }
void BackendNotices::agentMemoryReceived (const juce::String& json) { main.agentMemoryReceived (json); }
void BackendNotices::agentProviderProbeReceived (const juce::String& json) { main.agentProviderProbeReceived (json); }
void BackendNotices::agentProviderLoginReceived (const juce::String& json) { main.agentProviderLoginReceived (json); }
void BackendNotices::agentRegistryReceived (const juce::String& json) { main.agentRegistryReceived (json); }
void BackendNotices::agentBrowserInfoReceived (const juce::String& json) { main.agentBrowserInfoReceived (json); }
