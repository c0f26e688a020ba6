/*
 * Turns generation, backend and project events into what the panel shows. Callbacks such as
 * generationCompleted go through onMessageThread to a matching show method, which changes the
 * components; progressChanged writes through setStatus, which does its own posting. The generating
 * flag is raised by showGenerationStarted and lowered by the finish, error and cancel steps. It
 * decides which of the Generate and Cancel buttons is visible and whether a change of the backend
 * link may write the status line.
 */
#include "ui/prompt/PromptPanel.h"

#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/RegenerationCards.h"
#include "util/ThreadChecks.h"

// The two-line status pill and how the panel follows a generation: the composer lock, progress
// texts, the finished card, errors and the backend link.

namespace
{
/** The part of a path after its last backslash or slash: names from Windows peers split too. */
juce::String fileNameOf (const juce::String& path)
{
    // For "C:\out\take.wav" this gives "take.wav". A text with neither separator comes back whole,
    // as -1 plus 1 starts at 0.
    return path.substring (juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1);
}

bool namesExistingFile (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}
} // namespace

// On the message thread the step runs before this returns, unless alwaysPost is set; then it is
// queued and runs only after the current callback has finished. Callers must not rely on its
// effects being there on return.
void PromptPanel::onMessageThread (std::function<void (PromptPanel&)> step, bool alwaysPost)
{
    if (! alwaysPost && juce::MessageManager::existsAndIsCurrentThread())
    {
        step (*this);
        return;
    }

    // The panel is looked up when the step runs, and a step that outlives the panel is dropped.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<PromptPanel> (this), step = std::move (step)]
                                     {
                                         if (auto* self = weak.get())
                                             step (*self);
                                     });
}

void PromptPanel::setStatus (const juce::String& status, const juce::String& detail)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        statusLine.show (status, detail);
        return;
    }

    // Posted with a safe pointer: another thread may not even read the weak reference's target.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PromptPanel> (this), status, detail]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->statusLine.show (status, detail);
                                     });
}

void PromptPanel::setComposerControlsEnabled (bool enabled)
{
    // The list type is spelled out because the two pointers have different types and no common one
    // would be deduced. The Cancel button is not among them and stays usable during a run.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &composerEditor, &askButton })
        c->setEnabled (enabled);

    exclude.setFieldEnabled (enabled);
    durationControls.setPickingEnabled (enabled);
    takesControls.setPickingEnabled (enabled);
}

// The two buttons take turns on the generating flag, so set the flag before calling this. A
// collapsed sidebar hides both.
void PromptPanel::updateGenerateButton()
{
    generateButton.setVisible (! sidebarCollapsed && ! generating);
    generateButton.setEnabled (! generating);
    generateButton.setButtonText (backendConnected ? "Generate" : "Generate (Offline)");
    cancelButton.setVisible (! sidebarCollapsed && generating);
}

//==============================================================================
void PromptPanel::projectCleared() { resetAgentStateForProject(); }

void PromptPanel::projectLoaded (const juce::File&) { resetAgentStateForProject(); }

void PromptPanel::generationStarted()
{
    onMessageThread ([] (PromptPanel& self) { self.showGenerationStarted(); }, true);
}

void PromptPanel::progressChanged (const GenerationProgressInfo& info)
{
    lastProgress = info;

    // The first update of a run reads "Active" with its message alone; later ones show stage and
    // percentage. showGenerationStarted resets the flag for the next run.
    if (! progressSeen)
    {
        progressSeen = true;
        setStatus ("Active", info.message.isNotEmpty() ? info.message : juce::String ("Generation started"));
        return;
    }

    auto detail = info.stage;

    // The cast cuts the fraction off: stage "Mixing", progress 0.429 and message "drums" give
    // "Mixing (42%) - drums". At 0 the percentage is left out.
    if (info.progress > 0.0f)
        detail << " (" << (int) (info.progress * 100.0f) << "%)";

    if (info.message.isNotEmpty())
        detail << " - " << info.message;

    setStatus ("Generating", detail);
}

void PromptPanel::generationCompleted (const juce::String& outputFile)
{
    onMessageThread ([outputFile] (PromptPanel& self) { self.showGenerationFinished (outputFile); }, true);
}

void PromptPanel::generationFailed (const juce::String& message)
{
    onMessageThread ([message] (PromptPanel& self) { self.showGenerationError (message); }, false);
}

void PromptPanel::generationCancelled()
{
    onMessageThread ([] (PromptPanel& self) { self.showGenerationCancelled(); }, false);
}

void PromptPanel::backendConnectionChanged (bool connected)
{
    onMessageThread ([connected] (PromptPanel& self) { self.showBackendStatus (connected); }, false);
}

void PromptPanel::stateChanged()
{
    onMessageThread ([] (PromptPanel& self) { self.handleStateChanged(); }, false);
}

void PromptPanel::handleStateChanged() { refreshContextButton(); }

void PromptPanel::bpmChanged (int bpm)
{
    // The options take the new tempo first, because the context built for the button reads the
    // session's seconds from them.
    options.followTempo (bpm);
    handleStateChanged();
}

//==============================================================================
void PromptPanel::resetAgentStateForProject()
{
    // Whether the context is attached is the user's choice and outlasts a change of project. The
    // selected clip, browser address and track list belong to the old project and are dropped.
    const bool attached = sessionContext.attached;
    sessionContext = AgentSessionContext();
    sessionContext.attached = attached;
    threadsFile.holdBackSaving();
    restoreAgentChatState();
}

void PromptPanel::showGenerationStarted()
{
    generating = true;
    progressSeen = false;
    generateButton.setVisible (false);
    cancelButton.setVisible (! sidebarCollapsed);
    setComposerControlsEnabled (false);
    setStatus ("Generating", "Waiting for backend...");
}

void PromptPanel::showGenerationFinished (const juce::String& outputFile)
{
    // Lowered first, since updateGenerateButton reads it to bring Generate back.
    generating = false;

    const auto detail = namesExistingFile (outputFile) ? "Saved: " + fileNameOf (outputFile)
                                                       : juce::String ("Generation finished");
    setStatus ("Complete", detail);
    updateGenerateButton();
    setComposerControlsEnabled (true);

    const auto notice = regenerationCards->takeNotice();
    const bool regeneration = notice.isRegeneration();
    const bool offerRevert = notice.hasBackup;

    // A regeneration uses the notice's title and message where it has them, and otherwise a stock
    // title and the detail from the status line. A new song gets the fixed heading and a hint
    // about follow-ups.
    const auto header = regeneration ? (notice.title.isNotEmpty() ? notice.title : juce::String ("Section Regenerated"))
                                     : juce::String ("Generation Complete (Orvane Music Engine)");
    const auto body = regeneration
                          ? (notice.message.isNotEmpty() ? notice.message : detail)
                          : detail + "\nType a follow-up to refine, or generate another variation.";

    // startGenerationFromPrompt recorded the prompt with tempo 0; the finished song's tempo is
    // filled in here. A regeneration is left out because the last prompt did not produce it.
    if (! regeneration && historyMenu.getLastPrompt().isNotEmpty())
        historyMenu.getStore().setPromptTempo (historyMenu.getLastPrompt(), appState.getBpm());

    // Replaces the "Complete" status written above.
    if (regeneration)
        setStatus ("Regenerated", body);

    if (workspaceMode == 0)
    {
        // A regeneration card carries neither the last prompt nor the "New Variation" label, as
        // both belong to a whole new song.
        addAgentMessageCard (header, body, regeneration ? juce::String() : historyMenu.getLastPrompt(),
                             regeneration ? juce::String() : juce::String ("New Variation"), false);

        // Takes the last card, which is the one just added, to store it if it is a regeneration
        // and to bind the section picker to it.
        if (auto* card = chatCards->getLast())
        {
            if (regeneration)
                regenerationCards->keepRegenerationCard (*card, offerRevert);

            bindSectionPickerToCard (*card, appState.getGenre());
        }

        chatCards->layout (true, nullptr);
    }

    // Cleared only after keepRegenerationCard has run, since the card may need the record. This
    // happens in the other workspace mode too, so that an old record does not carry over to the
    // next run.
    regenerationCards->clearRevertRecord();
    refreshContextButton();
    repaint();
}

void PromptPanel::showGenerationError (const juce::String& errorText)
{
    // As on success, the flag falls before the buttons are updated, and the composer is unlocked
    // so the user can try again.
    generating = false;
    setStatus ("Error", errorText.isNotEmpty() ? errorText : juce::String ("Generation failed or cancelled"));
    updateGenerateButton();
    setComposerControlsEnabled (true);
    repaint();
}

void PromptPanel::showGenerationCancelled()
{
    generating = false;
    setStatus ("Cancelled", "Generation cancelled");
    updateGenerateButton();
    setComposerControlsEnabled (true);
    repaint();
}

void PromptPanel::showBackendStatus (bool connected)
{
    backendConnected = connected;
    // The RPC client follows the link state together with the button text, so both change in the
    // same step.
    rpcClient.networkEnabled = connected;
    generateButton.setEnabled (! generating);
    generateButton.setButtonText (connected ? "Generate" : "Generate (Offline)");

    // During a run the status line belongs to the progress texts, and a change of the link shows
    // only on the Generate button.
    if (! generating)
    {
        if (connected)
            setStatus ("Ready", "Connected to backend");
        else
            setStatus ("Offline", "Server not connected");
    }
}
