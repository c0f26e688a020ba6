#include "backend/AgentApprovalMode.h"

AgentApprovalMode parseApprovalMode (const juce::String& text)
{
    auto word = text.trim().toLowerCase().replaceCharacter ('-', '_');

    if (word == "ask" || word == "confirm")
        return AgentApprovalMode::Confirm;

    if (word == "auto" || word == "autopilot")
        return AgentApprovalMode::Auto;

    return AgentApprovalMode::OneClick;
}

juce::String approvalModeToText (AgentApprovalMode mode)
{
    switch (mode)
    {
        case AgentApprovalMode::Confirm: return "ask";
        case AgentApprovalMode::Auto:    return "auto";
        case AgentApprovalMode::OneClick:
        default:                         return "one_click";
    }
}
