#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** What a button under a finished agent turn does. */
enum class AgentTurnAction
{
    none,
    signIn,
    openSettings,
    generate,      // generate from the turn's prompt
    editPrompt,    // put the prompt into the composer
    confirmApply,  // ask mode: apply the actions, then show the card as applied
    applyActions,  // one-click mode
    undo,          // undo the agent's last batch
    keepTempo,     // take the offered tempo (and genre)
    replaceStem,   // a stem proposal replaces the stem it refines
    newStemTrack   // a stem proposal becomes a track of its own
};

struct AgentTurnButton
{
    juce::String label;
    AgentTurnAction action = AgentTurnAction::none;
};

/** What the buttons of a finished turn depend on. */
struct AgentTurnFacts
{
    int approvalMode = 2;           // 1 ask, 2 one click, 3 auto
    juce::String status { "ok" };
    int actionCount = 0;            // DAW actions the reply carried
    bool hasPrompt = false;
    bool autoParametersApplied = false;
    bool stemProposal = false;      // the reply proposes one neural stem
    juce::String tempoLabel;        // "Set 96 BPM" when a tempo is offered, else empty
};

/** The three buttons of a turn card (an empty label means no button), by the approval mode. */
std::array<AgentTurnButton, 3> planAgentTurnButtons (const AgentTurnFacts& facts);

/** The buttons of an ask-mode card once its actions were applied. */
std::array<AgentTurnButton, 3> appliedAgentTurnButtons (int actionCount, bool hasPrompt);
