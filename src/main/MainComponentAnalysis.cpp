/*
 * Sends a file path or an address to the backend for analysis and routes the reply to where the
 * request came from. The flag analysisFromMastering carries that origin from request to reply: the
 * request methods set or clear it, and analysisCompleted or analysisFailed reads and clears it.
 * Replies store their state at once but post dialogs and panel updates to the message thread,
 * holding the window through a weak reference because it may close before the post runs.
 */
#include "main/MainComponent.h"

#include "main/generation/ReferenceAnalysis.h"

// Reference analysis: a file goes to "/analyze", and the findings come back as a dialog that
// offers to apply them, or as hints on the mastering suite's reference tab.

namespace
{
// For "C:\Beats\loop.wav" on a system that splits at "/", getFileName returns the whole text, and
// the cut at the last backslash leaves "loop.wav". A name without a backslash comes back
// unchanged.
juce::String displayFileName (const juce::File& file)
{
    // Paths from Windows peers split at the backslash too.
    return file.getFileName().fromLastOccurrenceOf ("\\", false, false);
}
} // namespace

void MainComponent::analyzeFileRequested (const juce::File& audioFile) { startReferenceAnalysis (audioFile); }

// The workspace's files panel asks here; it is a prompt-side analysis that ends in the dialog.
void MainComponent::referenceAnalyzeRequested (const juce::File& audioFile) { startReferenceAnalysis (audioFile); }

void MainComponent::masteringReferenceAnalyzeRequested (const juce::File& audioFile)
{
    analyzeReferenceForMastering (audioFile);
}

void MainComponent::analyzeUrlRequested (const juce::String& url)
{
    // Cleared ahead of the connection check, so that even a refused request leaves no mastering
    // origin behind for a later reply.
    analysisFromMastering = false;

    if (! generation->ensureBackendConnected ("Analyze URL"))
        return;

    statusText = "Analyzing URL...";

    // An empty address sends nothing.
    if (auto* bridge = backend->getBridge(); bridge != nullptr && url.trim().isNotEmpty())
        bridge->analyzeReferenceUrl (url.trim());

    repaint();
}

// Starts an analysis whose result ends in the dialog. Only the file's full path is sent, not its
// audio.
void MainComponent::startReferenceAnalysis (const juce::File& audioFile)
{
    analysisFromMastering = false;

    if (! generation->ensureBackendConnected ("Analyze"))
        return;

    statusText = "Analyzing: " + displayFileName (audioFile);

    if (auto* bridge = backend->getBridge())
        bridge->analyzeReference (audioFile.getFullPathName());

    repaint();
}

// The mastering counterpart of startReferenceAnalysis. It sends the same request, but reports
// progress and failure on the mastering panel as well.
void MainComponent::analyzeReferenceForMastering (const juce::File& audioFile)
{
    analysisFromMastering = false;

    if (! generation->ensureBackendConnected ("Analyze reference"))
    {
        if (getMasteringPanel() != nullptr)
            getMasteringPanel()->setReferenceAnalyzeFailed ("Backend unavailable. Reference Analyze needs the server connection.");

        return;
    }

    // Set only once the connection stands. Had it been set earlier, a refused request would leave
    // the flag up and the next prompt-side reply would go to the mastering panel.
    analysisFromMastering = true;
    const auto name = displayFileName (audioFile);

    if (getMasteringPanel() != nullptr)
        getMasteringPanel()->setReferenceAnalyzing (name);

    statusText = "Analyzing reference hints: " + name;

    if (auto* bridge = backend->getBridge())
        bridge->analyzeReference (audioFile.getFullPathName());

    repaint();
}

// Stores the result and then takes one of two ways: the dialog for a prompt-side request, hints on
// the panel for a mastering one.
void MainComponent::analysisCompleted (const AnalysisResult& result)
{
    // Reads and clears the origin in one step, so each request's mark serves a single reply.
    const bool fromMastering = std::exchange (analysisFromMastering, false);
    lastAnalysisResult = result;
    const auto source = referenceSourceOf (result);

    // A failed result or one without a source leaves the stored reference as it was. This happens
    // for both origins; "not auto-applied" below concerns the hints.
    if (result.success && source.isNotEmpty())
        appState.setReference (source, referenceBpmOf (result), referenceKeyOf (result), result.estimatedGenre);

    juce::WeakReference<MainComponent> weak (this);

    if (! fromMastering)
    {
        // A result that reports failure is an error, not findings to apply.
        if (! result.success)
        {
            // The flag is already cleared here, so analysisFailed takes its prompt-side branch and
            // shows the warning box.
            analysisFailed (0, "Analysis returned no usable result");
            return;
        }

        statusText = "Analysis complete";
        // The result is captured by value, because the reference passed in need not live until the
        // posted call runs.
        juce::MessageManager::callAsync ([weak, result]
                                         {
                                             if (auto* self = weak.get())
                                                 self->showAnalyzeResultDialog (result);
                                         });
        repaint();
        return;
    }

    statusText = result.success ? "Reference hints ready (not auto-applied)" : "Reference analyze failed";
    // Both texts are built before posting, so the call carries two strings and a flag instead of
    // the whole result.
    const auto summary = buildReferenceSummary (result);
    const auto hints = buildReferenceHintText (result);
    juce::MessageManager::callAsync ([weak, success = result.success, summary, hints]
                                     {
                                         auto* self = weak.get();

                                         if (self == nullptr)
                                             return;

                                         if (self->getMasteringPanel() != nullptr)
                                         {
                                             if (success)
                                                 self->getMasteringPanel()->setReferenceHints (summary, hints);
                                             else
                                                 self->getMasteringPanel()->setReferenceAnalyzeFailed (
                                                     "Analyze returned no usable reference hints.");
                                         }

                                         self->repaint();
                                     });
    repaint();
}

// The error code is ignored; only the message reaches the user.
void MainComponent::analysisFailed (int, const juce::String& message)
{
    const bool fromMastering = std::exchange (analysisFromMastering, false);
    statusText = "Analyze error";
    juce::WeakReference<MainComponent> weak (this);

    juce::MessageManager::callAsync ([weak, fromMastering, message]
                                     {
                                         auto* self = weak.get();

                                         if (self == nullptr)
                                             return;

                                         // A mastering request reports on its panel without
                                         // opening a box, and its more specific status replaces
                                         // "Analyze error" set above. A prompt-side failure gets
                                         // the box.
                                         if (fromMastering)
                                         {
                                             if (self->getMasteringPanel() != nullptr)
                                                 self->getMasteringPanel()->setReferenceAnalyzeFailed (message);

                                             self->statusText = "Reference analyze failed";
                                         }
                                         else
                                         {
                                             self->showWarningBox ("Analyze Error", message);
                                         }

                                         self->repaint();
                                     });
    repaint();
}

// An open box is closed with 0, the same value as Close, so replacing it does not apply the older
// findings.
void MainComponent::showAnalyzeResultDialog (const AnalysisResult& result)
{
    // A newer result replaces the box still open; it deletes itself once dismissed.
    if (analyzeResultDialog != nullptr)
        analyzeResultDialog->exitModalState (0);

    const auto message = buildAnalyzeResultMessage (result);
    auto* dialog = new juce::AlertWindow ("Analyze Result", message, juce::MessageBoxIconType::InfoIcon, this);
    dialog->getProperties().set ("message", message); // the box keeps no way to read it back
    // The button values are what the callback below receives: 1 applies the findings, 0 closes
    // without a change.
    dialog->addButton ("Apply", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Close", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    analyzeResultDialog = dialog;

    juce::WeakReference<MainComponent> weak (this);
    // The callback keeps its own copy of the result, so Apply uses the findings this box showed
    // even if lastAnalysisResult has moved on.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([weak, result] (int choice)
                                                                        {
                                                                            if (auto* self = weak.get(); self != nullptr && choice == 1)
                                                                                self->applyAnalysisResult (result);
                                                                        }),
                             true);
    repaint();
}
