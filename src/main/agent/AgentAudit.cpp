#include "main/agent/AgentArea.h"

#include "ui/prompt/GenrePackProposals.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// What the chat learns from the rest of the window: an applied result's song sections for the
// feedback chips, its verifier report and audio audit, the proposals waiting for review, and the
// studio browser page that goes with agent turns.

void AgentArea::activeBrowserPageChanged (bool active, const juce::String& address)
{
    if (panels.prompt != nullptr)
        panels.prompt->setActiveBrowserUrl (active ? address : juce::String());
}

// Ask Agent and the sandbox page's questions prefill the composer; nothing is sent until the user does.
void AgentArea::referencePageOpened (const juce::String& address, const juce::String& question)
{
    if (panels.prompt != nullptr)
        panels.prompt->useReferencePage (question, address);
}

void AgentArea::showResultInChat (const GenerationResult& result, const std::vector<ArrangementSection>& songSections)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panels.prompt == nullptr)
        return;

    std::vector<ChatSongSection> sections;

    for (const auto& s : songSections)
        sections.push_back ({ s.name, s.startBar, s.endBar, s.type });

    panels.prompt->setHighlightedSections (sections);

    auto report = result.verifierDiagnosticJson.trim();

    if (report.isEmpty() && result.hasVerifierDiagnostic)
        report = util::toJson (writeDiagnosticsReport (result.verifierDiagnostic), true);

    if (report.isNotEmpty() || result.audioAudit.trim().isNotEmpty())
    {
        // After the panel's own "Generation Complete" card, which reaches it through a post too.
        juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<PromptPanel> (panels.prompt), report,
                                          audit = result.audioAudit]
                                         {
                                             if (panel != nullptr)
                                                 panel->showGenerationAudit (report, audit);
                                         });
    }

    if (frame.isBackendConnected())
        panels.prompt->getProposals().listRsiProposals ({}, "pending");
}
