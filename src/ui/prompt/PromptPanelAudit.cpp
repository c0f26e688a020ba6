/*
 * Attaches audit findings to chat cards, posts analysis results and asks for a URL to analyze. An
 * audit arrives either as JSON text or inside a GenerationResult; each path copies its data into a
 * lambda for onMessageThread, picks or adds a card, and gives it the diagnostics and a repair
 * callback. Both callbacks end in applyRepairPrompt, which fills the composer and passes the
 * report JSON on. Callbacks held by cards or the dialog reach the panel through a SafePointer,
 * because they can run after it is gone.
 */
#include "ui/prompt/PromptPanel.h"

#include "backend/GenerationResult.h"
#include "ui/prompt/ChatCardLabels.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/window/BoxShowing.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// The verifier's report and the audio audit of a generation, shown on its chat card with a
// one-click Repair, and the reference analysis card.

void PromptPanel::showGenerationAudit (const juce::String& reportJson, const juce::String& auditJson)
{
    if (reportJson.trim().isEmpty() && auditJson.trim().isEmpty())
        return;

    onMessageThread ([reportJson, auditJson] (PromptPanel& self) { self.presentGenerationAudit (reportJson, auditJson); },
                     false);
}

PromptPanel::ChatMessageCard& PromptPanel::addAuditCard (const juce::String& body)
{
    return chatCards->add (new ChatMessageCard (2, "Verifier Audit", body, {}, {}, {}, {}));
}

void PromptPanel::presentGenerationAudit (const juce::String& reportJson, const juce::String& auditJson)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Text that does not parse to a JSON object counts as no report, so the audio line can still
    // be shown alone.
    const auto reportText = reportJson.trim();
    const auto parsed = reportText.isNotEmpty() ? util::parseJson (reportText) : juce::var();
    const bool hasReport = parsed.getDynamicObject() != nullptr;
    const auto report = hasReport ? parseDiagnosticsReport (parsed) : DiagnosticsReport();
    const auto audit = formatAudioAuditLine (auditJson);

    // Checked before a card is chosen, so unusable input never leaves an empty audit card in the
    // chat.
    if (! hasReport && audit.isEmpty())
        return;

    auto* target = chatCards->getLast();

    // Only the last card is considered. If the user has sent a message since the generation, the
    // last header is "You" and the audit gets a card of its own.
    if (target == nullptr || ! target->getHeaderText().startsWith ("Generation Complete"))
        target = &addAuditCard ("Generation audit"
                                + (hasReport && report.genreId.isNotEmpty() ? " for " + report.genreId : juce::String()));

    if (hasReport)
    {
        target->setDiagnostics (report);
        target->onRepair = [safeThis = juce::Component::SafePointer<PromptPanel> (this), report, reportJson]
        {
            if (safeThis != nullptr)
                safeThis->applyRepairPrompt (report, reportJson);
        };
    }

    if (audit.isNotEmpty())
        target->setAuditLine (audit);

    // The app's genre is used only when there is no report; a report with an empty genreId still
    // passes that empty id.
    bindSectionPickerToCard (*target, hasReport ? report.genreId : appState.getGenre());
    chatCards->layout (true, nullptr);
}

void PromptPanel::applyRepairPrompt (const DiagnosticsReport& report, const juce::String& reportJson)
{
    // An empty repair prompt leaves the composer's text alone, but onRepairRequested is still
    // called with the JSON.
    if (const auto text = report.makeRepairPrompt(); text.isNotEmpty())
        composerEditor.setText (text, juce::dontSendNotification);

    if (onRepairRequested)
        onRepairRequested (reportJson);
}

// Adds a new card each time, unlike presentGenerationAudit, which may extend the last one.
void PromptPanel::showGenerationResultAudit (const GenerationResult& result)
{
    if (! result.hasVerifierDiagnostic)
        return;

    onMessageThread ([result] (PromptPanel& self)
                     {
                         // Genre "house" with a bpm of 0 gives "Generation audit for house"; with
                         // no genre either, the plain title stays.
                         auto body = juce::String ("Generation audit");

                         if (result.genre.isNotEmpty())
                             body << " for " << result.genre;

                         if (result.bpm > 0)
                             body << " (" << result.bpm << " BPM)";

                         auto& card = self.addAuditCard (body);
                         const auto report = result.verifierDiagnostic;
                         // The report is already parsed here, so it is written back to JSON to
                         // give applyRepairPrompt the text it hands to onRepairRequested.
                         const auto json = util::toJson (writeDiagnosticsReport (report), true);
                         card.setDiagnostics (report);
                         card.onRepair = [safeThis = juce::Component::SafePointer<PromptPanel> (&self), report, json]
                         {
                             if (safeThis != nullptr)
                                 safeThis->applyRepairPrompt (report, json);
                         };
                         self.bindSectionPickerToCard (card, result.genre.isNotEmpty() ? result.genre : report.genreId);
                         self.chatCards->layout (true, nullptr);
                     },
                     false);
}

//==============================================================================
void PromptPanel::postReferenceAnalysisCard (const juce::String& summary, const juce::String& hints)
{
    onMessageThread ([summary, hints] (PromptPanel& self) { self.showReferenceAnalysisCard (summary, hints); }, true);
}

void PromptPanel::showReferenceAnalysisCard (const juce::String& summary, const juce::String& hints)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Stored with the thread as a system message, so it comes back when the thread's cards are
    // rebuilt.
    auto& card = addAgentMessageCard ("Reference Analysis", summary, hints, "Generate From Hints", true);

    // Without hints the button still generates, from what the composer holds.
    if (! card.onPrimaryAction)
        card.onPrimaryAction = [safeThis = juce::Component::SafePointer<PromptPanel> (this)]
        {
            if (safeThis != nullptr)
                safeThis->generateFromPrompt ({});
        };
}

void PromptPanel::showAnalyzeUrlDialog()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* dialog = UI::makeBox ("Analyze URL", "Enter a URL to analyze (YouTube, SoundCloud, etc.)",
                                          juce::MessageBoxIconType::QuestionIcon, this);
    dialog->addTextEditor ("url", {}, "URL:");
    dialog->addButton ("Analyze", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    analyzeUrlDialog = dialog;

    juce::Component::SafePointer<PromptPanel> safeThis (this);
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    // The box answers later through this callback, with 1 for Analyze and 0 for Cancel. The URL is
    // read from the dialog itself, so the dialog must still exist as well as the panel.
    UI::showBox (*dialog, juce::ModalCallbackFunction::create ([safeThis, safeDialog] (int result)
                             {
                                 if (result != 1 || safeThis == nullptr || safeDialog == nullptr)
                                     return;

                                 const auto url = safeDialog->getTextEditorContents ("url").trim();

                                 if (url.isNotEmpty())
                                     safeThis->listeners.call ([&url] (Listener& l) { l.analyzeUrlRequested (url); });
                             }),
                             true);
}
