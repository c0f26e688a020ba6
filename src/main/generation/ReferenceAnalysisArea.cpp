/*
 * Sends a reference file or address to the backend and routes the outcome to where the request
 * began. The analysisFromMastering flag carries that origin from the request to the completion or
 * failure handler, which reads and clears it in one step. Ordinary requests end in a dialog or a
 * warning box, mastering requests in the mastering panel. A successful result with a known source
 * is recorded as the reference at once, but tempo, key and genre change only when the user picks
 * Apply. Dialogs and panel updates are posted to the message queue behind a weak reference.
 */
#include "main/generation/ReferenceAnalysisArea.h"

#include "backend/OSCBridge.h"
#include "main/BackendLink.h"
#include "main/generation/GenerationWorkflow.h"
#include "main/generation/ReferenceAnalysis.h"
#include "project/Identifiers.h"
#include "state/SongTimeline.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "ui/prompt/GenreSelector.h"
#include "ui/window/BoxShowing.h"
#include "util/ThreadChecks.h"

// Reference analysis: a file goes to "/analyze", and the findings come back as a dialog that
// offers to apply them, or as hints on the mastering suite's reference tab.

namespace
{
namespace IDs = Project::IDs;

// On a system that separates folders with "/", the whole of "C:\Loops\beat.wav" counts as the file
// name, and the cut leaves "beat.wav". A name without a backslash is returned whole.
juce::String displayFileName (const juce::File& file)
{
    // Paths from Windows peers split at the backslash too.
    return file.getFileName().fromLastOccurrenceOf ("\\", false, false);
}
} // namespace

// Registers with the prompt and workspace panels, and the destructor takes both registrations back
// so that neither calls a destroyed listener. Both pointers are used without a test, so both
// panels must exist for this object's whole life.
ReferenceAnalysisArea::ReferenceAnalysisArea (AreaContext& c, GenerationWorkflow& workflow)
    : context (c), appState (c.appState), frame (c.frame), panels (c.panels), generation (workflow)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    panels.prompt->addListener (this);
    panels.workspace->addListener (this);
}

ReferenceAnalysisArea::~ReferenceAnalysisArea()
{
    panels.prompt->removeListener (this);
    panels.workspace->removeListener (this);
}

void ReferenceAnalysisArea::analyzeUrlRequested (const juce::String& url)
{
    // Cleared before the connection test, so a flag left by an earlier mastering request cannot
    // send this result to the mastering panel.
    analysisFromMastering = false;

    if (! generation.getConnection().ensureBackendConnected ("Analyze URL"))
        return;

    frame.setStatusText ("Analyzing URL...");

    // An empty address sends nothing.
    if (auto* bridge = context.backend.getBridge(); bridge != nullptr && url.trim().isNotEmpty())
        bridge->analyzeReferenceUrl (url.trim());

    frame.repaintFrame();
}

void ReferenceAnalysisArea::startReferenceAnalysis (const juce::File& audioFile)
{
    analysisFromMastering = false;

    if (! generation.getConnection().ensureBackendConnected ("Analyze"))
        return;

    frame.setStatusText ("Analyzing: " + displayFileName (audioFile));

    if (auto* bridge = context.backend.getBridge())
        bridge->analyzeReference (audioFile.getFullPathName());

    frame.repaintFrame();
}

void ReferenceAnalysisArea::analyzeReferenceForMastering (const juce::File& audioFile)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The flag stays false until the connection is confirmed. If it were set earlier, the return
    // below would leave it standing for a later, ordinary result.
    analysisFromMastering = false;

    if (! generation.getConnection().ensureBackendConnected ("Analyze reference"))
    {
        // The panel is told directly here, because no request goes out and so no completion or
        // failure would follow.
        if (auto* masteringPanel = findMasteringPanel())
            masteringPanel->setReferenceAnalyzeFailed ("Backend unavailable. Reference Analyze needs the server connection.");

        return;
    }

    analysisFromMastering = true;
    const auto name = displayFileName (audioFile);

    if (auto* masteringPanel = findMasteringPanel())
        masteringPanel->setReferenceAnalyzing (name);

    frame.setStatusText ("Analyzing reference hints: " + name);

    if (auto* bridge = context.backend.getBridge())
        bridge->analyzeReference (audioFile.getFullPathName());

    frame.repaintFrame();
}

// Stores the result, records its source if there is one, then reports by origin: an ordinary
// success opens the dialog, an ordinary failure goes on to analysisFailed, and a mastering result
// reaches its panel either way.
void ReferenceAnalysisArea::analysisCompleted (const AnalysisResult& result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Reading and clearing in one step makes the flag count for one result only.
    const bool fromMastering = std::exchange (analysisFromMastering, false);
    lastAnalysisResult = result;
    const auto source = referenceSourceOf (result);

    // This does not wait for the dialog, so the reference is recorded even if the user then
    // chooses Close, and for mastering requests as well. A failed result, or one that names no
    // source, leaves the stored reference as it was.
    if (result.success && source.isNotEmpty())
        appState.setReference (source, referenceBpmOf (result), referenceKeyOf (result), result.estimatedGenre);

    juce::WeakReference<ReferenceAnalysisArea> weak (this);

    if (! fromMastering)
    {
        // A result that reports failure is an error, not findings to apply.
        if (! result.success)
        {
            // The flag has already been cleared above, so analysisFailed takes its ordinary path
            // and shows the warning box.
            analysisFailed (0, "Analysis returned no usable result");
            return;
        }

        frame.setStatusText ("Analysis complete");
        // The dialog opens from a later message, after this handler has returned. The lambda
        // therefore holds its own copy of the result instead of the caller's reference.
        juce::MessageManager::callAsync ([weak, result]
                                         {
                                             if (auto* self = weak.get())
                                                 self->showAnalyzeResultDialog (result);
                                         });
        frame.repaintFrame();
        return;
    }

    frame.setStatusText (result.success ? "Reference hints ready (not auto-applied)" : "Reference analyze failed");
    // Both texts are built now and captured by value, so the posted message needs nothing from the
    // result.
    const auto summary = buildReferenceSummary (result);
    const auto hints = buildReferenceHintText (result);
    juce::MessageManager::callAsync ([weak, success = result.success, summary, hints]
                                     {
                                         auto* self = weak.get();

                                         if (self == nullptr)
                                             return;

                                         // The panel is looked up when the message runs, since it
                                         // may have been closed or opened after the result came.
                                         if (auto* masteringPanel = self->findMasteringPanel())
                                         {
                                             if (success)
                                                 masteringPanel->setReferenceHints (summary, hints);
                                             else
                                                 masteringPanel->setReferenceAnalyzeFailed (
                                                     "Analyze returned no usable reference hints.");
                                         }

                                         self->frame.repaintFrame();
                                     });
    frame.repaintFrame();
}

// Reports a failure where the request began; the numeric code is ignored. A mastering failure goes
// to its panel without a box, and its status text then replaces "Analyze error". An ordinary one
// keeps that status and adds a warning box.
void ReferenceAnalysisArea::analysisFailed (int, const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool fromMastering = std::exchange (analysisFromMastering, false);
    frame.setStatusText ("Analyze error");
    juce::WeakReference<ReferenceAnalysisArea> weak (this);

    juce::MessageManager::callAsync ([weak, fromMastering, message]
                                     {
                                         auto* self = weak.get();

                                         if (self == nullptr)
                                             return;

                                         if (fromMastering)
                                         {
                                             if (auto* masteringPanel = self->findMasteringPanel())
                                                 masteringPanel->setReferenceAnalyzeFailed (message);

                                             self->frame.setStatusText ("Reference analyze failed");
                                         }
                                         else
                                         {
                                             self->frame.showWarning ("Analyze Error", message);
                                         }

                                         self->frame.repaintFrame();
                                     });
    frame.repaintFrame();
}

// Offers the result for applying. A box still open is closed with 0, the same value as its Close
// button, so its callback applies nothing.
void ReferenceAnalysisArea::showAnalyzeResultDialog (const AnalysisResult& result)
{
    // A newer result replaces the box still open; it deletes itself once dismissed.
    if (analyzeResultDialog != nullptr)
        analyzeResultDialog->exitModalState (0);

    const auto message = buildAnalyzeResultMessage (result);
    auto* dialog = UI::makeBox ("Analyze Result", message, juce::MessageBoxIconType::InfoIcon,
                                         &frame.getFrameComponent());
    dialog->getProperties().set ("message", message); // the box keeps no way to read it back
    // The value 1 is what the callback below tests for; any other way of closing the box leaves
    // the session unchanged.
    dialog->addButton ("Apply", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Close", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    analyzeResultDialog = dialog;

    juce::WeakReference<ReferenceAnalysisArea> weak (this);
    // The callback keeps the result this box describes, so Apply uses the values the user read
    // even if lastAnalysisResult has been replaced since.
    UI::showBox (*dialog, juce::ModalCallbackFunction::create ([weak, result] (int choice)
                                                                        {
                                                                            if (auto* self = weak.get(); self != nullptr && choice == 1)
                                                                                self->applyAnalysisResult (result);
                                                                        }),
                             true);
    frame.repaintFrame();
}

// Applies each finding on its own, so a weak tempo does not hold back a confident key. Tempo and
// key need a confidence of at least 0.5 and the genre 0.6. The hints, the card and the stored
// record have no such threshold.
void ReferenceAnalysisArea::applyAnalysisResult (const AnalysisResult& analysis)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The tempo is rounded, then held between 40 and 240: 127.5 becomes 128, 20 becomes 40 and 300
    // becomes 240. The cap of 1.0e6 comes before the cast to keep a huge or infinite value within
    // the range of int.
    if (analysis.bpm > 0.0f && analysis.bpmConfidence >= 0.5f)
    {
        // Halves round up, as the analysis texts show them.
        const int bpm = juce::jlimit (40, 240, (int) juce::jmin (1.0e6, (double) analysis.bpm + 0.5));
        appState.setBpm (bpm);
        context.timeline.applyTempo (bpm, false);
    }

    // The key is set with its mode written out, as in "A minor", unlike the short "Am" stored with
    // the reference.
    if (analysis.key.isNotEmpty() && analysis.keyConfidence >= 0.5f)
        appState.setKey (analysis.mode.isNotEmpty() ? analysis.key + " " + analysis.mode : analysis.key);

    // Genre names are turned into lower case with underscores before the selector gets them, so
    // "Hip Hop" is looked up as "hip_hop".
    if (analysis.estimatedGenre.isNotEmpty() && analysis.genreConfidence >= 0.6f && panels.genreSelector != nullptr)
        panels.genreSelector->selectGenre (analysis.estimatedGenre.toLowerCase().replace (" ", "_"));

    if (auto* promptPanel = panels.prompt)
    {
        if (analysis.promptHints.isNotEmpty())
            promptPanel->appendToComposer (analysis.promptHints);

        // The card is posted even when there are no hints to append; its summary falls back to a
        // fixed sentence if the result holds nothing.
        promptPanel->postReferenceAnalysisCard (buildReferenceSummary (analysis), analysis.promptHints);
    }

    // A ValueTree is a handle to shared data, so changes made through root reach the project
    // itself. The LastAnalysis child is created once and then reused, which leaves one record
    // holding the latest applied result.
    auto root = appState.getProjectState().getTree();
    auto last = root.getChildWithName (IDs::LastAnalysis);

    if (! last.isValid())
    {
        last = juce::ValueTree (IDs::LastAnalysis);
        root.appendChild (last, nullptr);
    }

    // The record takes the values as analysed, not as applied: a tempo of 300 is stored as 300
    // although the session got 240, and findings below the thresholds are kept too. Passing
    // nullptr as the undo manager keeps these writes out of the undo history.
    last.setProperty (IDs::bpm, (double) analysis.bpm, nullptr);
    last.setProperty (IDs::bpmConfidence, (double) analysis.bpmConfidence, nullptr);
    last.setProperty (IDs::key, analysis.key, nullptr);
    last.setProperty (IDs::mode, analysis.mode, nullptr);
    last.setProperty (IDs::keyConfidence, (double) analysis.keyConfidence, nullptr);
    last.setProperty (IDs::estimatedGenre, analysis.estimatedGenre, nullptr);
    last.setProperty (IDs::genreConfidence, (double) analysis.genreConfidence, nullptr);
    last.setProperty (IDs::promptHints, analysis.promptHints, nullptr);

    frame.setStatusText ("Analysis applied");
}
