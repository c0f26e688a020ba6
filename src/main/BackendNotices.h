/*
 * Declares the one object that stands between the OSC bridge and MainComponent. BackendLink does
 * not keep the listener: its owner passes the pointer with each tick, and it is added to a bridge
 * when that bridge is made, before connecting. The object holds no state beyond a reference to the
 * window, so replacing a bridge needs no reset here.
 */
#pragma once

#include "backend/OSCBridge.h"

/* A forward declaration is enough for a reference, and spares users of this header the window's
   own includes. */
class MainComponent;

/** The main window's listener on the backend bridge: hands each notice to the window's entry point
    for it, which passes it to its area. The bridge is replaced on reconnect; this stays. Message
    thread only. */
class BackendNotices final : public OSCBridge::Listener
{
public:
    /* Only binds the reference and calls nothing on the window, so it can run while the window is
       still being constructed. */
    explicit BackendNotices (MainComponent& window) noexcept : main (window) {}

    /* With override, a changed signature in OSCBridge::Listener fails to compile instead of
       leaving a notice unheard. */
    void backendConnectionChanged (bool connected) override;
    void generationProgressReceived (float percent, const juce::String& step, const juce::String& message) override;
    void generationAcknowledged (const juce::String& requestId, const juce::String& taskId) override;
    void generationCompleted (const GenerationResult& result) override;
    void backendErrorReceived (int code, const juce::String& message) override;
    void schemaVersionWarning (int clientVersion, int serverVersion, const juce::String& message) override;
    void genresReceived (const juce::String& json) override;
    void instrumentsLoaded (const juce::String& json) override;
    void expansionListReceived (const juce::String& json) override;
    void expansionInstrumentsReceived (const juce::String& json) override;
    void expansionResolveReceived (const juce::String& json) override;
    void analysisCompleted (const AnalysisResult& result) override;
    void analysisFailed (int code, const juce::String& message) override;
    void takesAvailable (const juce::String& json) override;
    void takeSelected (const juce::String& track, const juce::String& takeId) override;
    void takeRendered (const juce::String& track, const juce::String& outputPath) override;
    void agentStreamReceived (const AgentStreamEvent& event) override;
    void agentReplyReceived (const AgentReply& reply) override;
    void agentProvidersReceived (const juce::String& json) override;
    void agentSettingsReceived (const juce::String& json) override;
    void agentUsageReceived (const juce::String& json) override;
    void agentMemoryReceived (const juce::String& json) override;
    void agentProviderProbeReceived (const juce::String& json) override;
    void agentProviderLoginReceived (const juce::String& json) override;
    void agentRegistryReceived (const juce::String& json) override;
    void agentBrowserInfoReceived (const juce::String& json) override;

private:
    /* Not owned; the window must outlive every notice, including those a bridge sends while it is
       being destroyed. */
    MainComponent& main;

    JUCE_DECLARE_NON_COPYABLE (BackendNotices)
};
