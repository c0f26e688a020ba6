#include "main/MainComponent.h"

#include "util/Json.h"

// What the chat learns from the rest of the window: an applied result's song sections for the
// feedback chips, its verifier report and audio audit, the proposals waiting for review, and the
// studio browser page that goes with agent turns.

void MainComponent::activeBrowserPageChanged (bool active, const juce::String& address)
{
    if (promptPanel != nullptr)
        promptPanel->setActiveBrowserUrl (active ? address : juce::String());
}

// Ask Agent and the sandbox page's questions prefill the composer; nothing is sent until the user does.
void MainComponent::referencePageOpened (const juce::String& address, const juce::String& question)
{
    if (promptPanel != nullptr)
        promptPanel->useReferencePage (question, address);
}

void MainComponent::showResultInChat (const GenerationResult& result)
{
    if (promptPanel == nullptr)
        return;

    std::vector<ChatSongSection> sections;

    for (const auto& s : arrangementSections)
        sections.push_back ({ s.name, s.startBar, s.endBar, s.type });

    promptPanel->setHighlightedSections (sections);

    auto report = result.verifierDiagnosticJson.trim();

    if (report.isEmpty() && result.hasVerifierDiagnostic)
        report = util::toJson (writeDiagnosticsReport (result.verifierDiagnostic), true);

    if (report.isNotEmpty() || result.audioAudit.trim().isNotEmpty())
    {
        // After the panel's own "Generation Complete" card, which reaches it through a post too.
        juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<PromptPanel> (promptPanel.get()), report,
                                          audit = result.audioAudit]
                                         {
                                             if (panel != nullptr)
                                                 panel->showGenerationAudit (report, audit);
                                         });
    }

    if (backendConnected)
        promptPanel->listRsiProposals ({}, "pending");
}
