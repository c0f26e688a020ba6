/*
 * Sends agent chat requests to the backend bridge and applies batches of agent actions to the
 * project. After a batch, the tempo, genre, FX chains, notes and views are each brought in line
 * with what changed; an undo or redo cannot tell what changed, so it re-reads the project and
 * refreshes everything. followProjectAfterAgentChange is the shared last stage of both paths, and
 * followGenre the shared genre step. Panels and the workspace may be null, so they are tested
 * before use.
 */
#include "main/MainComponent.h"

#include "agent/AgentActionBatch.h"
#include "agent/AgentProjectSnapshot.h"
#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/Track.h"
#include "ui/arrangement/ArrangementView.h"
#include "util/Json.h"

// The agent's traffic with the backend, and its DAW actions: applied as one undo step, and
// undone only as that step.

void MainComponent::agentChatRequested (const AgentChatRequest& request) { requestAgentChat (request); }

// Fills in only what the caller left empty, so a genre, tempo, key or id that is already set goes
// out unchanged. Without a connection or a bridge the request is dropped without a status message.
void MainComponent::requestAgentChat (const AgentChatRequest& request)
{
    if (! backendConnected || backend->getBridge() == nullptr)
        return;

    auto copy = request;
    const auto genre = generation->getGenreId();

    if (copy.genre.isEmpty())
        copy.genre = genre;

    if (copy.bpm <= 0)
        copy.bpm = appState.getBpm();

    // The session context is filled only when the caller attached one; otherwise the request goes
    // out with just its own genre and tempo completed.
    if (auto& context = copy.sessionContext; context.attached)
    {
        if (context.genre.isEmpty())
            context.genre = genre;

        if (context.bpm <= 0)
            context.bpm = appState.getBpm();

        if (context.key.isEmpty())
            context.key = appState.getKey();

        // The mixer node can hold children other than tracks, hence the type test. A list the
        // caller brought is kept whole and not merged with the project's names.
        if (context.tracks.isEmpty())
            for (const auto& node : appState.getProjectState().getMixerNode())
                if (node.hasType (Project::IDs::TRACK))
                    context.tracks.add (Project::Track (node).getName());

        // The agent addresses tracks, buses and units as this snapshot names them.
        if (context.dawState.isVoid())
            context.dawState = buildAgentProjectSnapshot (appState);
    }

    // An id chosen by the caller is kept; only an empty one is replaced with a fresh random one.
    if (copy.requestId.isEmpty())
        copy.requestId = juce::Uuid().toString().removeCharacters ("-");

    backend->getBridge()->sendAgentChat (copy);
}

AgentApplyOutcome MainComponent::agentActionsRequested (const std::vector<AgentAction>& actions,
                                                        const juce::String& undoName)
{
    return applyAgentActionBatch (actions, undoName);
}

void MainComponent::agentUndoRequested() { undoAgentActions(); }

namespace
{
// Builds the status line from the outcome. Three applied actions with a mastering change to a
// preset "Warm" give "Applied 3 DAW actions (Ctrl+Z to undo) | Mastering: Warm".
juce::String appliedStatus (const AgentApplyOutcome& outcome)
{
    // A batch that was nothing but a sandbox script gets its own wording, without the undo hint.
    if (outcome.appliedCount == 1 && outcome.sandboxRequested)
        return "Dispatched sandbox script -> " + outcome.sandboxTitle;

    auto text = "Applied " + juce::String (outcome.appliedCount)
                + (outcome.appliedCount == 1 ? " DAW action" : " DAW actions") + " (Ctrl+Z to undo)";

    if (outcome.masteringChanged && outcome.masteringPreset.isNotEmpty())
        text << " | Mastering: " << outcome.masteringPreset;

    if (outcome.sandboxRequested && outcome.sandboxTitle.isNotEmpty())
        text << " | Sandbox: " << outcome.sandboxTitle;

    return text;
}
} // namespace

// Applies the batch to the project first and then lets the window follow, guided by the change
// flags in the outcome. The outcome is returned in full, so a caller can read the skipped reasons
// too.
AgentApplyOutcome MainComponent::applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                                        const juce::String& undoName)
{
    if (actions.empty())
        return {};

    const auto outcome = applyAgentActions (appState, actions, undoName);

    // With nothing applied there is nothing to follow. Only the first skipped reason fits the
    // status line; with no reasons the old status stays.
    if (outcome.appliedCount < 1)
    {
        if (! outcome.skippedReasons.isEmpty())
            setStatusText ("DAW actions skipped: " + outcome.skippedReasons[0]);

        return outcome;
    }

    // Only a tempo from 40 to 240 is passed on. A value of 300 skips both the tempo change and the
    // transport display, while the rest of the batch still goes through.
    if (outcome.tempoChanged && outcome.tempo >= 40 && outcome.tempo <= 240)
    {
        applyTempo (outcome.tempo, true);

        if (transportBar != nullptr)
            transportBar->setBpm (outcome.tempo);
    }

    if (outcome.genreChanged && outcome.genre.isNotEmpty())
        followGenre (outcome.genre);

    followProjectAfterAgentChange (outcome.fxChanged, outcome.notesChanged);

    // The script runs in the studio browser, so that is brought into view first: its own window if
    // it floats, otherwise the workspace's view.
    if (outcome.sandboxRequested && workspace != nullptr)
    {
        if (workspace->isStudioBrowserFloating() && getStudioBrowserWindow() != nullptr)
            getStudioBrowserWindow()->toFront (true);
        else
            workspace->setViewMode (5);

        if (auto* browser = workspace->getStudioBrowser())
            browser->runSandboxScript (outcome.sandboxTitle, outcome.sandboxScript, outcome.sandboxTimeoutSeconds);
    }

    // Set last, so that it replaces any status text left by the steps above.
    setStatusText (appliedStatus (outcome));
    return outcome;
}

// Returns true only if an agent batch was taken back. A refusal changes nothing but the status
// line.
bool MainComponent::undoAgentActions()
{
    auto& project = appState.getProjectState();

    // Only an agent change: a user's own edit or a generation on top of it stays. The chat's
    // Undo asks only after it saw that the last step is the agent's batch or tempo and genre change.
    if (! undoLastAgentBatch (project.getUndoManager(), true))
    {
        setStatusText ("Last edit is not an agent action - use Undo");
        return false;
    }

    followProjectAfterAgentUndo();
    setStatusText ("Undid last Orvane Agent action");
    return true;
}

// Reacts to the name of the step that moved. Agent steps need the full refresh, a chain edit needs
// only the FX part, and any other name is ignored here.
void MainComponent::undoStepMoved (const juce::String& stepName)
{
    if (isAgentUndoName (stepName))
        followProjectAfterAgentUndo();
    else if (stepName == "Update FX Chain")
        followProjectAfterAgentChange (true, false); // the chains play and show what the project holds again
}

void MainComponent::followProjectAfterAgentUndo()
{
    auto& project = appState.getProjectState();
    // Must come first: the tempo and genre reads below pass appState's values to the project
    // lookups, and these have to be the ones from after the undo.
    appState.syncFromProject();

    // Rounded first, then held to the range: 119.6 becomes 120, and 250.4 becomes 250 and then
    // 240. Unlike a batch, an undo therefore always passes on a tempo.
    const int tempo = juce::jlimit (40, 240, juce::roundToInt (project.getBpm ((double) appState.getBpm())));
    applyTempo (tempo, true);

    if (transportBar != nullptr)
        transportBar->setBpm (tempo);

    // A genre the project holds no value of (an undo removed it) is the one the state went back to.
    const auto genre = project.getTree().getChildWithName (Project::IDs::GENERATION)
                           .getProperty (Project::IDs::genre, appState.getGenre()).toString();

    if (genre.isNotEmpty())
        followGenre (genre);

    // The step's name does not say what it touched, so both FX and notes are treated as changed.
    followProjectAfterAgentChange (true, true);
    repaint();
}

// The flags guard only the costly FX and note parts. Track sync and the workspace reload run on
// every call, as a batch may have changed mixer values without setting either flag.
void MainComponent::followProjectAfterAgentChange (bool fxChanged, bool notesChanged)
{
    if (fxChanged)
    {
        if (fxChainPanel != nullptr)
            fxChainPanel->reloadChainsFromProject();

        // The engine and the backend each get the chains on their own: the engine through the
        // session sync, the backend as parsed JSON over the bridge.
        generation->getSessionSync().pushFxChainsToEngine();
        sendWhileConnected ([this] (OSCBridge& bridge)
                            { bridge.sendFxChain (util::parseJson (appState.getProjectState().fxChainsToJson())); });
    }

    if (notesChanged)
    {
        scheduleEngineMidiRefresh();

        if (workspace != nullptr)
            workspace->getArrangementView()->repaint();
    }

    // Mute, solo, volume, pan and width reach the track slots; the views follow the project.
    generation->syncTracksToEngine();

    if (workspace != nullptr)
        workspace->reloadFromProject();
}

void MainComponent::tempoGenreChangeRequested (int bpm, const juce::String& genre)
{
    applyChatTempoAndGenre (bpm, genre);
}

// Takes a tempo and a genre from the chat. With an empty genre the current one is stored beside
// the new tempo, and the selector and library filter are left alone.
void MainComponent::applyChatTempoAndGenre (int bpm, const juce::String& genre)
{
    const auto chosenGenre = genre.isNotEmpty() ? genre : generation->getGenreId();
    const bool tempoInRange = bpm >= 40 && bpm <= 240;

    appState.setBpmAndGenre (bpm, chosenGenre);

    if (tempoInRange)
    {
        applyTempo (bpm, false);

        if (transportBar != nullptr)
            transportBar->setBpm (bpm);
    }

    if (genre.isNotEmpty())
    {
        currentGenreId = genre;
        generation->setGenreId (genre);
        syncLibraryGenreFilter();

        if (genreSelector != nullptr)
            genreSelector->selectGenre (genre);
    }
}

// Moves each holder of the genre together: the window's own id, the generation area, the library
// filter, the selector and the workspace theme. Leaving one out would let them show different
// genres.
void MainComponent::followGenre (const juce::String& genre)
{
    currentGenreId = genre;
    generation->setGenreId (genre);
    syncLibraryGenreFilter();

    if (genreSelector != nullptr)
        genreSelector->selectGenre (genre);

    if (workspace != nullptr)
        workspace->setGenreTheme (genre);
}

//==============================================================================
// Replies for the agent's settings go to the prompt panel, which keeps them for its dialog.

void MainComponent::agentProvidersReceived (const juce::String& json)
{
    if (promptPanel != nullptr)
        promptPanel->handleAgentProviders (json);
}

void MainComponent::agentSettingsReceived (const juce::String& json)
{
    if (promptPanel != nullptr)
        promptPanel->handleAgentSettings (json);
}

void MainComponent::agentUsageReceived (const juce::String& json)
{
    if (promptPanel != nullptr)
        promptPanel->handleAgentUsage (json);
}

void MainComponent::agentMemoryReceived (const juce::String& json)
{
    if (promptPanel != nullptr)
        promptPanel->handleAgentMemories (json);
}

void MainComponent::agentProviderProbeReceived (const juce::String& json)
{
    if (promptPanel != nullptr)
        promptPanel->handleProviderProbeResult (json);
}

void MainComponent::agentProviderLoginReceived (const juce::String& json)
{
    if (promptPanel != nullptr)
        promptPanel->handleProviderLoginResult (json);
}

void MainComponent::agentRegistryReceived (const juce::String& json)
{
    if (promptPanel != nullptr)
        promptPanel->handleProviderRegistry (json);
}

void MainComponent::agentBrowserInfoReceived (const juce::String& json)
{
    // Unlike the replies above, this one goes to the studio browser and not to the prompt panel.
    if (workspace != nullptr)
        if (auto* browser = workspace->getStudioBrowser())
            browser->applyBrowserInfo (json);
}
