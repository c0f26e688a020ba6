#pragma once

#include "ui/agentsettings/AgentSettingsContent.h"

#include <functional>

/** The window of the agent settings; it owns its content. Closing hides it and calls onClose,
    after which the owner deletes the window (from a posted call, never inside onClose). */
class AgentSettingsDialogWindow : public juce::DialogWindow
{
public:
    AgentSettingsDialogWindow();

    std::function<void()> onClose;

    AgentSettingsContent& getContent() noexcept { return *content; }

    void closeButtonPressed() override;
    bool escapeKeyPressed() override;
    void visibilityChanged() override;

private:
    AgentSettingsContent* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentSettingsDialogWindow)
};
