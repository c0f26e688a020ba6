#include "main/agent/AgentArea.h"

#include "backend/JsonRpcClient.h"
#include "ui/prompt/GenrePackProposals.h"

// A decided genre-pack proposal can leave others for the same genre waiting in the backend's loop;
// they are listed into the chat at once, so the user reviews them while the evidence is in view.
// The decided one is left out: its reply may not have reached the backend yet, and a listing that
// still calls it pending must not turn its card back.

void AgentArea::genrePackProposalResolved (const juce::String& method, const juce::String& proposalId,
                                           const juce::String& genreId)
{
    juce::ignoreUnused (method);

    if (! frame.isBackendConnected() || genreId.isEmpty())
        return;

    juce::Component::SafePointer<PromptPanel> panel (panels.prompt);
    panels.prompt->getRpcClient().listProposals (genreId, "pending",
                                                 [panel, proposalId] (const JsonRpcResponse& response)
                                                 {
                                                     if (panel == nullptr || ! response.ok)
                                                         return;

                                                     for (const auto& p : readGenrePackProposals (response.result))
                                                         if (p.proposalId != proposalId)
                                                             panel->getProposals().showGenrePackProposal (p);
                                                 });
}
