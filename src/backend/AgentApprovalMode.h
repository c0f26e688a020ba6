#pragma once

#include <juce_core/juce_core.h>

/** How the agent's DAW actions are applied. Other values may arrive; they act as OneClick. */
enum class AgentApprovalMode : int
{
    Confirm = 1,
    OneClick = 2,
    Auto = 3
};

/** "ask"/"confirm" give Confirm, "auto"/"autopilot" give Auto, anything else OneClick.
    The text is trimmed, lower-cased and '-' becomes '_' before the comparison. */
AgentApprovalMode parseApprovalMode (const juce::String& text);

/** "ask", "auto", or "one_click" for OneClick and for any other value. */
juce::String approvalModeToText (AgentApprovalMode mode);
