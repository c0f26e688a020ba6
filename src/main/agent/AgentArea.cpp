/*
 * Carries requests from the prompt panel to the backend and replies back to the panels, and
 * applies or undoes the agent's edits to the project. An edit changes the project first; then the
 * time line, transport bar, genre, effect chains and views are brought into line with it, by the
 * same helpers whether the edit was made, undone or redone. Requests leave only while the backend
 * is connected, and replies for a panel that does not exist are dropped.
 */
#include "main/agent/AgentArea.h"

#include "agent/AgentActionBatch.h"
#include "agent/AgentProjectSnapshot.h"
#include "backend/GenerationResult.h"
#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "main/BackendLink.h"
#include "project/Identifiers.h"
#include "project/Track.h"
#include "state/SongTimeline.h"
#include "state/AppState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/prompt/GenreSelector.h"
#include "ui/transport/TransportComponent.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// The agent's traffic with the backend, and its DAW actions: applied as one undo step, and
// undone only as that step.

AgentArea::AgentArea (AreaContext& c)
    : context (c), appState (c.appState), frame (c.frame), panels (c.panels)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* prompt = panels.prompt;
    // The prompt panel and the workspace have to exist by now and stay alive until the destructor
    // has removed this listener from both; the other panels may be null.
    prompt->addListener (this);
    panels.workspace->addListener (this);

    // The prompt panel keeps the callbacks below and the destructor does not clear them, so they
    // hold a weak reference and do nothing once this area is gone.
    juce::WeakReference<AgentArea> weakThis (this);

    prompt->onRepairHighlightedSections = [weakThis] (const ProducerFeedbackPayload& payload)
    {
        if (auto* self = weakThis.get())
            self->runTargetedSectionRepair (payload);
    };
    prompt->onPreferenceFeedback = [weakThis] (const ProducerFeedbackPayload& payload)
    {
        if (auto* self = weakThis.get())
            self->recordManualEditFeedback (payload);
    };
    prompt->onRepairRequested = [weakThis] (const juce::String& reportJson)
    {
        if (auto* self = weakThis.get())
            self->dispatchVerifierRepair (reportJson);
    };
}

AgentArea::~AgentArea()
{
    panels.prompt->removeListener (this);
    panels.workspace->removeListener (this);
}

void AgentArea::requestAgentChat (const AgentChatRequest& request)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Without a connection the request is dropped here, with no status text and no reply to the
    // caller.
    if (! frame.isBackendConnected() || context.backend.getBridge() == nullptr)
        return;

    // The gaps are filled in a copy, and only where the caller left a field empty or a tempo at 0
    // or below, so what the caller gave wins.
    auto copy = request;
    const auto genre = context.areas.generation->getGenerationGenreId();

    if (copy.genre.isEmpty())
        copy.genre = genre;

    if (copy.bpm <= 0)
        copy.bpm = appState.getBpm();

    // Inside this block "context" is the request's session context and hides the member of the
    // same name; the member is meant again from the closing brace on. A context that is not
    // attached is sent as it is.
    if (auto& context = copy.sessionContext; context.attached)
    {
        if (context.genre.isEmpty())
            context.genre = genre;

        if (context.bpm <= 0)
            context.bpm = appState.getBpm();

        if (context.key.isEmpty())
            context.key = appState.getKey();

        // The names come from the mixer's track nodes in their order there; buses and other
        // children are left out.
        if (context.tracks.isEmpty())
            for (const auto& node : appState.getProjectState().getMixerNode())
                if (node.hasType (Project::IDs::TRACK))
                    context.tracks.add (Project::Track (node).getName());

        // The agent addresses tracks, buses and units as this snapshot names them.
        if (context.dawState.isVoid())
            context.dawState = buildAgentProjectSnapshot (appState);
    }

    // An id the caller chose is kept, as cancelling a chat also goes by request id; otherwise a
    // new random one of 32 hexadecimal digits is made.
    if (copy.requestId.isEmpty())
        copy.requestId = juce::Uuid().toString().removeCharacters ("-");

    context.backend.getBridge()->sendAgentChat (copy);
}

namespace
{
juce::String appliedStatus (const AgentApplyOutcome& outcome)
{
    // A batch whose one applied action goes with a sandbox script gets its own text, without the
    // undo hint.
    if (outcome.appliedCount == 1 && outcome.sandboxRequested)
        return "Dispatched sandbox script -> " + outcome.sandboxTitle;

    // Three actions with a changed mastering preset "Warm" read "Applied 3 DAW actions (Ctrl+Z to
    // undo) | Mastering: Warm".
    auto text = "Applied " + juce::String (outcome.appliedCount)
                + (outcome.appliedCount == 1 ? " DAW action" : " DAW actions") + " (Ctrl+Z to undo)";

    if (outcome.masteringChanged && outcome.masteringPreset.isNotEmpty())
        text << " | Mastering: " << outcome.masteringPreset;

    if (outcome.sandboxRequested && outcome.sandboxTitle.isNotEmpty())
        text << " | Sandbox: " << outcome.sandboxTitle;

    return text;
}
} // namespace

AgentApplyOutcome AgentArea::applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                    const juce::String& undoName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (actions.empty())
        return {};

    // The project is changed here, under the given undo name. The rest of the method only makes
    // the time line, panels and status follow what the outcome reports.
    const auto outcome = applyAgentActions (appState, actions, undoName);

    // Nothing was applied, so nothing has to follow. The status shows just the first reason; the
    // caller finds the others in the returned outcome.
    if (outcome.appliedCount < 1)
    {
        if (! outcome.skippedReasons.isEmpty())
            frame.setStatusText ("DAW actions skipped: " + outcome.skippedReasons[0]);

        return outcome;
    }

    // A tempo outside 40 to 240 is not passed on: 120 reaches the time line and the transport bar,
    // 250 reaches neither.
    if (outcome.tempoChanged && outcome.tempo >= 40 && outcome.tempo <= 240)
    {
        context.timeline.applyTempo (outcome.tempo, true);

        if (panels.transport != nullptr)
            panels.transport->setBpm (outcome.tempo);
    }

    if (outcome.genreChanged && outcome.genre.isNotEmpty())
        followGenre (outcome.genre);

    // Called even when both flags are false, because the workspace has to reload for other changes
    // as well.
    followProjectAfterAgentChange (outcome.fxChanged, outcome.notesChanged);

    if (auto* workspace = panels.workspace; outcome.sandboxRequested && workspace != nullptr)
    {
        // The browser is brought up before it is asked for, and the script is run only if the
        // workspace then has one.
        context.areas.toolWindows->showStudioBrowser();

        if (auto* browser = workspace->getStudioBrowser())
            browser->runSandboxScript (outcome.sandboxTitle, outcome.sandboxScript, outcome.sandboxTimeoutSeconds);
    }

    frame.setStatusText (appliedStatus (outcome));
    return outcome;
}

bool AgentArea::undoAgentActions()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();

    // Only an agent change: a user's own edit or a generation on top of it stays. The chat's
    // Undo asks only after it saw that the last step is the agent's batch or tempo and genre change.
    if (! undoLastAgentBatch (project.getUndoManager(), true))
    {
        frame.setStatusText ("Last edit is not an agent action - use Undo");
        return false;
    }

    // The undo has moved the project back, but the time line, genre and panels still show the
    // undone values until this call.
    followProjectAfterAgentUndo();
    frame.setStatusText ("Undid last Orvane Agent action");
    return true;
}

// Called after the step has moved, so nothing is undone here. Undo and redo need no distinction,
// since both branches read the project as it now stands. Steps with other names need no follow-up.
void AgentArea::undoStepMoved (const juce::String& stepName)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (isAgentUndoName (stepName))
        followProjectAfterAgentUndo();
    else if (stepName == "Update FX Chain") // the engine and the chain editor follow the project themselves
        sendWhileConnected ([this] (OSCBridge& bridge)
                            { bridge.sendFxChain (util::parseJson (appState.getProjectState().getFxChains().fxChainsToJson())); });
}

void AgentArea::followProjectAfterAgentUndo()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();
    // Comes first, because the tempo and genre below fall back on the app state where the project
    // holds no value.
    appState.syncFromProject();

    // Here a tempo out of range is pulled to the nearest limit instead of being ignored: 260
    // becomes 240 and 30 becomes 40.
    const int tempo =
        juce::jlimit (40,
                      240,
                      juce::roundToInt (project.getGeneration().getBpm ((double) appState.getBpm())));
    context.timeline.applyTempo (tempo, true);

    if (panels.transport != nullptr)
        panels.transport->setBpm (tempo);

    // A genre the project holds no value of (an undo removed it) is the one the state went back to.
    const auto genre = project.getTree().getChildWithName (Project::IDs::GENERATION)
                           .getProperty (Project::IDs::genre, appState.getGenre()).toString();

    // With no genre in the project or the app state, the current choice and theme stay as they
    // are.
    if (genre.isNotEmpty())
        followGenre (genre);

    // Only the step's name is known here, not what it touched, so both the chains and the notes
    // are treated as changed.
    followProjectAfterAgentChange (true, true);
    frame.repaintFrame();
}

// Brings the panels, and for effects the backend, into line with a project that has already
// changed. The flags select the extra work for chains and notes.
void AgentArea::followProjectAfterAgentChange (bool fxChanged, bool notesChanged)
{
    if (fxChanged)
    {
        // The engine follows the project's chains on its own.
        if (panels.fxChain != nullptr)
            panels.fxChain->reloadChainsFromProject();

        // The backend gets all chains as they now stand, not just the changed one, so the message
        // does not depend on what it held before.
        sendWhileConnected ([this] (OSCBridge& bridge)
                            { bridge.sendFxChain (util::parseJson (appState.getProjectState().getFxChains().fxChainsToJson())); });
    }

    // Mute, solo, volume, pan and the notes reach the engine through the project tree's own road;
    // the views follow the project.
    if (notesChanged && panels.workspace != nullptr)
        panels.workspace->getArrangementView()->repaint();

    // Runs whatever the flags say, since the views also show things neither flag covers, such as
    // mute, volume and pan.
    if (panels.workspace != nullptr)
        panels.workspace->reloadFromProject();
}

void AgentArea::applyChatTempoAndGenre (int bpm, const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The app state takes tempo and genre together, so an empty genre is replaced by the current
    // one to keep it unchanged.
    const auto chosenGenre = genre.isNotEmpty() ? genre : context.areas.generation->getGenerationGenreId();
    const bool tempoInRange = bpm >= 40 && bpm <= 240;

    appState.setBpmAndGenre (bpm, chosenGenre);

    // The time line and the transport bar follow only a tempo in range: 120 reaches both, 0 or 300
    // neither.
    if (tempoInRange)
    {
        context.timeline.applyTempo (bpm, false);

        if (panels.transport != nullptr)
            panels.transport->setBpm (bpm);
    }

    // Tests the argument rather than chosenGenre, so a change of tempo alone does not choose the
    // genre again.
    if (genre.isNotEmpty())
        context.areas.generation->chooseGenre (genre);
}

void AgentArea::followGenre (const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The generation area's choice and the workspace's theme are set together, so that what is
    // generated next and what is shown agree.
    context.areas.generation->chooseGenre (genre);

    if (panels.workspace != nullptr)
        panels.workspace->setGenreTheme (genre);
}

//==============================================================================
// The agent settings dialog's requests, sent while the backend is connected.

void AgentArea::agentCancelRequested (const juce::String& requestId)
{
    // The lambda holds a reference to the argument, so sendWhileConnected() has to run it before
    // returning and must not store it. The same holds for the requests below that pass an argument
    // on.
    sendWhileConnected ([&requestId] (OSCBridge& bridge) { bridge.cancelAgentChat (requestId); });
}

void AgentArea::agentSettingsRequested()
{
    sendWhileConnected ([] (OSCBridge& bridge) { bridge.requestAgentSettings(); });
}

void AgentArea::agentSettingsUpdateRequested (const juce::String& settingsJson)
{
    sendWhileConnected ([&settingsJson] (OSCBridge& bridge) { bridge.updateAgentSettings (settingsJson); });
}

void AgentArea::agentUsageRequested()
{
    sendWhileConnected ([] (OSCBridge& bridge) { bridge.requestAgentUsage(); });
}

void AgentArea::agentUsageResetRequested (const juce::String& hostId)
{
    sendWhileConnected ([&hostId] (OSCBridge& bridge) { bridge.resetAgentUsage (hostId); });
}

void AgentArea::agentMemoryRequested (const juce::String& projectId)
{
    sendWhileConnected ([&projectId] (OSCBridge& bridge) { bridge.requestAgentMemory (projectId); });
}

void AgentArea::agentMemoryFeedbackSent (const juce::String& feedbackJson)
{
    sendWhileConnected ([&feedbackJson] (OSCBridge& bridge) { bridge.sendMemoryFeedback (feedbackJson); });
}

void AgentArea::providerProbeRequested (const juce::String& providerId)
{
    sendWhileConnected ([&providerId] (OSCBridge& bridge) { bridge.probeProvider (providerId); });
}

void AgentArea::providerLoginRequested (const juce::String& providerId, const juce::String& methodId)
{
    sendWhileConnected ([&] (OSCBridge& bridge) { bridge.loginProvider (providerId, methodId); });
}

void AgentArea::providerKeySetRequested (const juce::String& providerId, const juce::String& key)
{
    // A bridge that found another user's program on the backend port stays in Error, so the key
    // never reaches it.
    bool refused = false;
    // The flag is set only when the key was not accepted and the bridge also reports a problem
    // with its peer. With no connection the lambda does not run, and another kind of failure
    // leaves the flag false, so neither shows the message below.
    sendWhileConnected ([&] (OSCBridge& bridge)
                        { refused = ! bridge.setProviderKey (providerId, key) && bridge.getPeerProblem().isNotEmpty(); });

    // Read straight after the send, which relies on the lambda having run by then. The text names
    // the cause but does not repeat the key.
    if (refused && panels.prompt != nullptr)
        panels.prompt->getAgentSettings().showStatus ("API key not sent: backend port is held by another user", true);
}

void AgentArea::providerKeyDeleteRequested (const juce::String& providerId)
{
    sendWhileConnected ([&providerId] (OSCBridge& bridge) { bridge.deleteProviderKey (providerId); });
}

void AgentArea::registryRequested()
{
    sendWhileConnected ([] (OSCBridge& bridge) { bridge.requestAgentRegistry(); });
}

//==============================================================================
// The backend's replies and turns go to the prompt panel, which keeps the settings for its dialog.

void AgentArea::agentReplyReceived (const AgentReply& reply)
{
    // Without a prompt panel the reply is dropped, not queued; the handlers below treat their
    // messages the same way.
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->runAgentTurnAsync (reply);
}

void AgentArea::agentStreamReceived (const AgentStreamEvent& event)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->handleAgentStreamEventAsync (event);
}

void AgentArea::agentProvidersReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The provider list goes to the prompt panel itself, whereas settings, usage, memories, probe
    // and login results and the registry go to its settings host.
    if (panels.prompt != nullptr)
        panels.prompt->handleAgentProviders (json);
}

void AgentArea::agentSettingsReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->getAgentSettings().handleSettings (json);
}

void AgentArea::agentUsageReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->getAgentSettings().handleUsage (json);
}

void AgentArea::agentMemoryReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->getAgentSettings().handleMemories (json);
}

void AgentArea::agentProviderProbeReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->getAgentSettings().handleProbeResult (json);
}

void AgentArea::agentProviderLoginReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->getAgentSettings().handleLoginResult (json);
}

void AgentArea::agentRegistryReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt != nullptr)
        panels.prompt->getAgentSettings().handleRegistry (json);
}

void AgentArea::agentBrowserInfoReceived (const juce::String& json)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The one reply meant for the studio browser instead of the prompt panel. If the browser does
    // not exist yet the information is dropped, and this area asks for it again when the link next
    // comes up.
    if (panels.workspace != nullptr)
        if (auto* browser = panels.workspace->getStudioBrowser())
            browser->applyBrowserInfo (json);
}

//==============================================================================
void AgentArea::resultApplied (const GenerationResult& result, const AppliedGeneration&)
{
    // The sections are read from the time line at this moment, so the chat describes the song as
    // it stands after the result was applied.
    showResultInChat (result, context.timeline.getSongSections());
}

// Asks for the agent's whole state each time the link comes up, so the panels do not keep what an
// earlier connection reported. The answers arrive later through the handlers above. A link going
// down sends nothing and leaves the panels as they are.
void AgentArea::backendLinkChanged (bool up)
{
    auto* bridge = context.backend.getBridge();

    if (! up || bridge == nullptr)
        return;

    // The project's id is its file's name without the extension.
    const auto& path = appState.currentFile;
    // juce::File expects an absolute path, so an empty or relative one becomes an empty File,
    // whose name and therefore id are empty. A project file named "demo" plus an extension gives
    // the id "demo".
    const auto projectFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    bridge->requestAgentProviders();
    bridge->requestAgentSettings();
    bridge->requestAgentUsage();
    bridge->requestAgentMemory (projectFile.getFileNameWithoutExtension());
    bridge->requestAgentRegistry();
    bridge->requestAgentBrowserInfo();
}
