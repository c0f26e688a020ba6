#include "main/StandInWindow.h"
#include "support/PostedMessages.h"
#include "support/UserInput.h"
#include "ui/agentsettings/AcpProviderRow.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/agentsettings/ByokProviderRow.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;
using Tab = AgentSettingsContent::ProvidersAuthTab;

namespace
{
/** What the panel asks the window to send while the dialog is used. */
struct SentRequests : PromptPanel::Listener
{
    void generateRequested (const juce::String&) override {}
    void cancelRequested() override {}
    void analyzeFileRequested (const juce::File&) override {}
    void analyzeUrlRequested (const juce::String&) override {}
    void agentSettingsRequested() override { calls.add ("settings"); }
    void agentUsageRequested() override { calls.add ("usage"); }
    void agentMemoryRequested (const juce::String&) override { calls.add ("memory"); }
    void registryRequested() override { calls.add ("registry"); }
    juce::StringArray calls;
};

/** The whole window against the stand-in, on the desktop at 1100 by 700; the user types and presses
    keys, so it runs on a display of its own. */
class AgentSettingsStandInOnItsOwnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
        panel().getRpcClient().setEndpoint (rig.backend.getEndpoint());
        panel().addListener (&sent);
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); })) << rig.backend.getLog();
    }

    void TearDown() override
    {
        panel().removeListener (&sent);
        window.reset();
        testsupport::handlePostedMessages();
    }

    PromptPanel& panel() const { return *window->getPromptPanel(); }
    AgentSettingsDialogWindow* dialog() const { return panel().getAgentSettingsDialog(); }
    Tab& tab() const { return *dialog()->getContent().getProvidersTab(); }
    juce::String status() const { return tab().getStatusLine().getText(); }

    /** The header's Settings button, as the user clicks it. */
    void clickSettings()
    {
        auto* button = testsupport::findButtonByText (*window, "Settings");
        ASSERT_NE (button, nullptr);
        ASSERT_TRUE (button->isShowing());
        UserInput::click (*button);
    }

    /** A click into the field, as a hand gives it, then the text. */
    void typeInto (juce::TextEditor& editor, const juce::String& text)
    {
        ASSERT_TRUE (UserInput::clickToFocus (editor));
        UserInput::type (editor, text);
        ASSERT_EQ (editor.getText(), text);
    }

    testsupport::StandInWindow rig{ { "--no-fluidsynth", "--acp-installed" } };
    std::unique_ptr<MainComponent>& window = rig.window;
    SentRequests sent;
};
} // namespace

TEST_F (AgentSettingsStandInOnItsOwnDisplay, TheHeaderOpensOneDialogFilledFromTheBackend)
{
    clickSettings();
    ASSERT_NE (dialog(), nullptr);
    EXPECT_TRUE (dialog()->isVisible());
    EXPECT_EQ (dialog()->getName(), "Orvane Producer Agent Settings");
    EXPECT_EQ (dialog()->getBounds().getWidth(), 680);
    EXPECT_EQ (dialog()->getBounds().getHeight(), 560);
    EXPECT_EQ (sent.calls.joinIntoString (","), "settings,usage,memory,registry");

    // The stand-in's snapshot: its demo instances, its local planner without a row.
    ASSERT_TRUE (runUntil ([&] { return tab().findByokRow ("demo_byok") != nullptr && tab().getRegistry().size() > 0; }))
        << rig.backend.getLog();
    EXPECT_EQ (tab().findByokRow ("demo_byok")->getStatusLabel().getText(), "[Missing Key]");
    EXPECT_EQ (tab().findAcpRow ("demo_acp")->getStatusLabel().getText(), "[Sign In]");
    EXPECT_EQ (tab().findByokRow ("orvane_local"), nullptr);
    EXPECT_EQ (tab().findAcpRow ("orvane_local"), nullptr);
    ASSERT_TRUE (runUntil ([&] { return panel().getAgentSettings().getCachedReplies().modelStatus.isNotEmpty(); }));
    EXPECT_TRUE (panel().getAgentSettings().getCachedReplies().modelStatus.contains ("standin-e4b-1"));

    // A second click keeps the one window and asks again. The window opens centred over the main
    // window, over the header's button, so it is moved aside first, as a user would drag it.
    auto* first = dialog();
    auto* settings = testsupport::findButtonByText (*window, "Settings");
    ASSERT_NE (settings, nullptr);
    const auto buttonOnScreen = settings->getScreenBounds();
    first->setTopLeftPosition (first->getX(), buttonOnScreen.getBottom() + 40);
    ASSERT_TRUE (runUntil ([&] { return ! first->getScreenBounds().intersects (buttonOnScreen); }));
    clickSettings();
    EXPECT_EQ (dialog(), first);
    EXPECT_EQ (sent.calls.joinIntoString (","), "settings,usage,memory,registry,settings,usage,memory,registry");

    testsupport::writeSnapshot (*dialog(), "agent_settings_standin_dialog");
    testsupport::writeSnapshot (*window, "agent_settings_standin_window_1100x700");
    window->setSize (1920, 1080);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (*window, "agent_settings_standin_window_1920x1080");

    // Escape closes it; the pointer goes at once, the window a moment later; a new opening builds afresh.
    juce::Component::SafePointer<AgentSettingsDialogWindow> closed (first);
    UserInput::press (*first, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (dialog(), nullptr);
    ASSERT_TRUE (runUntil ([&] { return closed == nullptr; }));
    clickSettings();
    ASSERT_NE (dialog(), nullptr);
    // The cached replies fill the new dialog before the fresh ones arrive.
    EXPECT_NE (tab().findByokRow ("demo_byok"), nullptr);
}

TEST_F (AgentSettingsStandInOnItsOwnDisplay, AKeyGoesToTheBackendOnceAndIsNeverKept)
{
    clickSettings();
    ASSERT_TRUE (runUntil ([&] { return tab().findByokRow ("demo_byok") != nullptr; })) << rig.backend.getLog();

    const juce::String secret ("sk-standin-9f8e7d6c5b4a");
    auto* row = tab().findByokRow ("demo_byok");
    typeInto (row->getKeyField(), "  " + secret + "  ");
    UserInput::click (row->getSaveKeyButton());
    // The backend's snapshot may have rebuilt the rows while the click was handled.
    row = tab().findByokRow ("demo_byok");
    ASSERT_NE (row, nullptr);
    EXPECT_TRUE (row->getKeyField().isEmpty());
    // The backend may have answered already while the click was handled.
    EXPECT_TRUE (status() == "Saving API key for Demo BYOK Endpoint..." || status().startsWith ("Probe demo_byok")) << status();

    // The backend answers with a snapshot and a probe: the key is stored and works.
    ASSERT_TRUE (runUntil ([&] { return status().startsWith ("Probe demo_byok [ready]"); })) << rig.backend.getLog();
    row = tab().findByokRow ("demo_byok");
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getStatusLabel().getText(), "[Key Saved | Ready]");
    EXPECT_TRUE (row->getClearKeyButton().isEnabled());
    EXPECT_TRUE (row->getKeyField().isEmpty());

    // Nothing of ours, nor the backend's log or state, holds the key.
    EXPECT_FALSE (rig.backend.getLog().contains (secret));
    EXPECT_FALSE (panel().getAgentSettings().getCachedReplies().settings.contains (secret));
    rig.appState.flushSettings();
    for (const auto& f : rig.temp.getFolder().findChildFiles (juce::File::findFiles, true))
        EXPECT_FALSE (f.loadFileAsString().contains (secret)) << f.getFullPathName();
    for (const auto& f : rig.backend.getHome().findChildFiles (juce::File::findFiles, true))
        EXPECT_FALSE (f.loadFileAsString().contains (secret)) << f.getFullPathName();

    // Clearing it brings the missing-key state back.
    UserInput::click (row->getClearKeyButton());
    EXPECT_TRUE (status() == "Clearing API key for Demo BYOK Endpoint..." || status().startsWith ("Probe demo_byok")) << status();
    ASSERT_TRUE (runUntil ([&]
                           {
                               auto* r = tab().findByokRow ("demo_byok");
                               return r != nullptr && ! r->getClearKeyButton().isEnabled();
                           }));
}

TEST_F (AgentSettingsStandInOnItsOwnDisplay, ChangesComeBackInTheNextSnapshot)
{
    clickSettings();
    ASSERT_TRUE (runUntil ([&] { return tab().findAcpRow ("demo_acp") != nullptr; })) << rig.backend.getLog();

    // Sign in through the host's first method, then switch it off.
    UserInput::click (tab().findAcpRow ("demo_acp")->getSignInButton());
    ASSERT_TRUE (runUntil ([&] { return status().startsWith ("Login demo_acp [authenticated]"); })) << rig.backend.getLog();
    ASSERT_TRUE (runUntil ([&] { return tab().findAcpRow ("demo_acp")->getStatusLabel().getText() == "[Ready]"; }));
    UserInput::click (tab().findAcpRow ("demo_acp")->getToggle());
    ASSERT_TRUE (runUntil ([&] { return tab().findAcpRow ("demo_acp")->getStatusLabel().getText() == "[Disabled]"; }));

    // A new instance from the form is listed with the next snapshot, removable.
    auto& t = tab();
    t.getViewport().setViewPosition (0, t.getPage().getHeight());
    typeInto (t.getInstanceNameEditor(), "My Remote 26B");
    t.getPresetBox().setSelectedId (4, juce::sendNotificationSync);
    UserInput::click (t.getAddByokButton());
    EXPECT_EQ (status(), "Added BYOK provider instance: My Remote 26B");
    ASSERT_TRUE (runUntil ([&] { return tab().findByokRow ("my_remote_26b") != nullptr; })) << rig.backend.getLog();
    auto* added = tab().findByokRow ("my_remote_26b");
    EXPECT_EQ (added->getStatusLabel().getText(), "[Key Optional]");
    EXPECT_TRUE (added->getRemoveButton().isVisible());
    testsupport::writeSnapshot (*dialog(), "agent_settings_standin_added");

    tab().getViewport().setViewPosition (0, 0);
    ASSERT_TRUE (UserInput::clickWhenShown (added->getRemoveButton()));
    ASSERT_TRUE (runUntil ([&] { return tab().findByokRow ("my_remote_26b") == nullptr; }));
}

TEST_F (AgentSettingsStandInOnItsOwnDisplay, StemSettingsOpenTheProvidersPageAtTheNeuralStems)
{
    ASSERT_TRUE (window->getWorkspace()->onOpenNeuralStemSettings);
    window->getWorkspace()->onOpenNeuralStemSettings();
    ASSERT_NE (dialog(), nullptr);
    EXPECT_EQ (dialog()->getContent().getTabs().getCurrentTabIndex(), AgentSettingsContent::providersTab);
    EXPECT_TRUE (tab().isHighlightActive());
    EXPECT_EQ (tab().getViewport().getViewPositionY(), juce::jmax (0, tab().getNeuralStemsHeading().getY() - 8));

    // The snapshot that arrives meanwhile keeps the section in view.
    ASSERT_TRUE (runUntil ([&] { return tab().findByokRow ("demo_byok") != nullptr; })) << rig.backend.getLog();
    if (tab().isHighlightActive())
    {
        EXPECT_EQ (tab().getViewport().getViewPositionY(), juce::jmax (0, tab().getNeuralStemsHeading().getY() - 8));
    }
    testsupport::writeSnapshot (*dialog(), "agent_settings_standin_stems_highlight");
}
