/*
 * Chooses the three buttons of a turn card as plain data, without touching any UI or agent state.
 * The checks run from the most pressing fact to the least: a sign-in or key problem first, then a
 * stem proposal, then carried actions, then the bare prompt. The first match returns, so later
 * facts are not looked at.
 */
#include "agent/AgentTurnButtons.h"

namespace
{
using A = AgentTurnAction;

// A false condition gives an empty label with the action none, so the slot stays in the array and
// its neighbours keep their positions.
AgentTurnButton when (bool condition, const juce::String& label, AgentTurnAction action)
{
    return condition ? AgentTurnButton { label, action } : AgentTurnButton {};
}

juce::String count (int n, const char* one, const char* many)
{
    // Both words bring their own leading space: 1 gives "1 DAW Action", 3 gives "3 DAW Actions".
    return juce::String (n) + (n == 1 ? one : many);
}
} // namespace

std::array<AgentTurnButton, 3> planAgentTurnButtons (const AgentTurnFacts& f)
{
    const AgentTurnButton prompt = when (f.hasPrompt, f.approvalMode == 1 ? "Confirm & Generate" : "Generate This",
                                         A::generate);
    const AgentTurnButton edit = when (f.hasPrompt, "Edit Prompt", A::editPrompt);
    const int n = f.actionCount;

    if (f.status == "auth_required")
        return { AgentTurnButton { "Sign In", A::signIn }, AgentTurnButton { "Open Settings", A::openSettings }, prompt };

    if (f.status == "missing_key")
        return { AgentTurnButton { "Open Settings", A::openSettings }, prompt, edit };

    if (f.stemProposal)
        return { AgentTurnButton { "Replace Stem", A::replaceStem }, AgentTurnButton { "New Stem Track", A::newStemTrack },
                 AgentTurnButton { "Edit Prompt", A::editPrompt } };

    if (n > 0 && f.approvalMode == 1)
        return { AgentTurnButton { "Confirm & Apply (" + juce::String (n) + ")", A::confirmApply }, prompt, edit };

    if (n > 0 && f.approvalMode == 3)
        return { AgentTurnButton { "Undo Auto", A::undo }, prompt, edit };

    // Modes 1 and 3 have already returned, so every other mode value lands here.
    if (n > 0)
        return { AgentTurnButton { "Apply " + count (n, " DAW Action", " DAW Actions"), A::applyActions },
                 AgentTurnButton { "Undo", A::undo }, prompt };

    // Undoing automatic parameters takes the slot ahead of an offered tempo.
    const AgentTurnButton third = f.autoParametersApplied ? AgentTurnButton { "Undo Auto", A::undo }
                                                          : when (f.tempoLabel.isNotEmpty(), f.tempoLabel, A::keepTempo);
    return { prompt, edit, third };
}

std::array<AgentTurnButton, 3> appliedAgentTurnButtons (int actionCount, bool hasPrompt)
{
    // "Applied (N)" reads as a state: it applies nothing again.
    return { AgentTurnButton { "Applied (" + juce::String (actionCount) + ")", A::none },
             AgentTurnButton { "Undo", A::undo }, when (hasPrompt, "Confirm & Generate", A::generate) };
}
