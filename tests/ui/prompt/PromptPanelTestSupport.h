#pragma once

#include "state/AppState.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/prompt/PromptPanelControls.h"

#include <gtest/gtest.h>

namespace testsupport
{
/** Records what the panel tells its owner. */
struct PromptPanelRecorder : PromptPanel::Listener
{
    void generateRequested (const juce::String& prompt) override { prompts.add (prompt); }
    void cancelRequested() override { ++cancels; }
    void analyzeFileRequested (const juce::File& file) override { analysed.add (file.getFullPathName()); }
    void analyzeUrlRequested (const juce::String& url) override { analysed.add (url); }
    void agentChatRequested (const AgentChatRequest& request) override { chats.add (request.message); }
    void agentSidebarToggled (bool collapsed) override { toggles.add (collapsed); }

    juce::StringArray prompts, analysed, chats;
    juce::Array<bool> toggles;
    int cancels = 0;
};

/** A panel at the sidebar's real size over a state whose files live in a temporary folder. */
class PromptPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { makePanel(); }

    void makePanel()
    {
        panel = std::make_unique<PromptPanel> (appState, threadsFile().getFullPathName());
        panel->addListener (&recorder);
        panel->setSize (360, 700);
    }

    /** A hand's click on a control of the panel, on the desktop at its real size; a chat card's
        control is first scrolled into the chat's view, as a user scrolls to it. */
    void click (juce::Component& control)
    {
        // A dialog the panel opened is a window of its own, already on the screen.
        if (auto* top = control.getTopLevelComponent(); ! top->isOnDesktop())
            UserInput::showOnDesktop (*top);

        auto& view = panel->getChatCards().getViewport();

        if (auto* content = view.getViewedComponent(); content != nullptr && content->isParentOf (&control))
        {
            const auto area = content->getLocalArea (&control, control.getLocalBounds());

            if (! view.getViewArea().contains (area))
                view.setViewPosition (0, juce::jmax (0, area.getCentreY() - view.getViewHeight() / 2));
        }

        UserInput::click (control);
    }

    juce::File threadsFile() const { return temp.getChildFile ("threads/agent_threads.json"); }

    /** The names of the visible children, for the texts a user sees. */
    juce::StringArray visibleChildren() const
    {
        juce::StringArray names;

        for (auto* c : panel->getChildren())
            if (c->isVisible())
                names.add (c->getName().isNotEmpty() ? c->getName() : c->getTitle());

        return names;
    }

    TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    PromptPanelRecorder recorder;
    std::unique_ptr<PromptPanel> panel;
};
} // namespace testsupport
