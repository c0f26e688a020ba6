/*
 * Gathers the session's genre, tempo, prompt, bar count and project snapshot, sends them as one
 * request through the prompt panel and shows what comes back. Control runs from
 * orchestrateVocalOverdub to the reply callback, then through the message queue to
 * onVocalOverdubResult. The withTake flag is fixed when the request is sent and travels with it,
 * so the wording fits that request even if clips change meanwhile.
 */
#include "main/stems/StemsArea.h"

#include "agent/AgentActionBatch.h"
#include "agent/AgentProjectSnapshot.h"
#include "main/stems/VocalOverdubRequest.h"
#include "state/AppState.h"
#include "ui/arrangement/ArrangementView.h"
#include "util/ThreadChecks.h"

// Vocal overdub: the backend arranges around the newest recorded take, or carves a pocket for a
// vocal still to come, and its DAW actions land as one agent step.

juce::String StemsArea::findLatestRecordedAudioClip() const
{
    const auto& projectFile = context.appState.currentFile;
    juce::File baseFolder;

    // The path must be known to be absolute before a juce::File is built from it. In the other
    // cases baseFolder stays empty, and relative clip paths resolve against the working directory.
    if (projectFile.isNotEmpty() && juce::File::isAbsolutePath (projectFile) && ! juce::File (projectFile).isDirectory())
        baseFolder = juce::File (projectFile).getParentDirectory();

    int selected = -1;

    if (auto* workspace = context.panels.workspace)
    {
        auto* arrangement = workspace->getArrangementView();
        // When there is an arrangement view its selection counts, even if that is no track; the
        // workspace is asked only without one.
        selected = arrangement != nullptr ? arrangement->getSelectedTrack() : workspace->getSelectedTrackIndex();
    }

    // The leading :: is needed, as this member hides the free function of the same name.
    return ::findLatestRecordedAudioClip (context.appState.getProjectState(), selected, baseFolder);
}

void StemsArea::orchestrateVocalOverdub()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* promptPanel = context.panels.prompt;

    if (promptPanel == nullptr)
        return;

    VocalOverdubInputs inputs;
    inputs.wavPath = findLatestRecordedAudioClip();
    inputs.genreId = context.areas.generation->getCurrentGenreId();
    inputs.tempo = context.appState.getBpm();
    const auto& promptAtLastResult = context.areas.generation->getPromptAtLastResult();
    // The prompt matters here because the time signature is inferred from it; the last prompt
    // stands in when no result has recorded one.
    inputs.promptText = promptAtLastResult.isNotEmpty() ? promptAtLastResult : context.areas.generation->getLastPrompt();
    inputs.totalBars = context.appState.getBars();
    inputs.dawState = buildAgentProjectSnapshot (context.appState);
    const auto request = buildVocalOverdubRequest (inputs);
    const bool withTake = request.wavPath.isNotEmpty();

    context.frame.setStatusText (withTake ? "Orchestrating vocal overdub from recorded take..."
                                          : "Orchestrating proactive vocal-ready pocket...");
    promptPanel->setStatus ("Vocal Overdub", withTake ? "Analyzing vocal take..." : "Carving vocal-ready pocket...");

    juce::WeakReference<StemsArea> weakThis (this);
    promptPanel->requestVocalOverdub (request, [weakThis, withTake] (const JsonRpcResponse& reply)
    {
        if (weakThis == nullptr)
            return;

        // The client calls back on the message thread; post anyway, as its other users may not.
        juce::MessageManager::callAsync ([weakThis, withTake, reply]
                                         {
                                             // Checked a second time because the area can be
                                             // deleted between the post and its turn in the queue.
                                             if (weakThis != nullptr)
                                                 weakThis->onVocalOverdubResult (reply, withTake);
                                         });
    });
}

void StemsArea::onVocalOverdubResult (const JsonRpcResponse& reply, bool withTake)
{
    const auto outcome = readVocalOverdubReply (reply, withTake);

    // A success without actions takes the else branch too, so its summary still reaches the status
    // line.
    if (outcome.ok && ! outcome.actions.empty())
        context.areas.agent->applyAgentActionBatch (outcome.actions, "Vocal Overdub Orchestration");
    else
        context.frame.setStatusText (outcome.statusText);

    if (auto* promptPanel = context.panels.prompt)
        promptPanel->setStatus (outcome.panelTitle, outcome.panelText);

    context.frame.repaintFrame();
}
