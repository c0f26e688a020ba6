#include "main/StandInWindow.h"
#include "support/UserInput.h"
#include "support/PostedMessages.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/agentsettings/MemoryTab.h"
#include "ui/agentsettings/ModelStorageCard.h"
#include "ui/agentsettings/NeuralStemsCard.h"
#include "ui/agentsettings/ProvidersAuthTab.h"
#include "ui/agentsettings/RemovableToggleRow.h"
#include "ui/agentsettings/RsiLocalModelsCard.h"
#include "ui/agentsettings/SkillsKbTab.h"
#include "ui/agentsettings/ToolsTab.h"
#include "ui/agentsettings/UsagePrivacyTab.h"
#include "ui/prompt/PromptPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
// The main window with the settings dialog drawn over it where it stands on the screen.
void writeWindowWithDialog (juce::Component& window, juce::DocumentWindow& dialog, const juce::String& name)
{
    dialog.centreAroundComponent (&window, dialog.getWidth(), dialog.getHeight());
    // The dialog is a desktop window of its own, so the main window's snapshot does not contain it
    // and it has to be painted on.
    auto image = window.createComponentSnapshot (window.getLocalBounds());
    {
        // The graphics context ends with this block, so that the drawing is complete before the
        // image is encoded.
        juce::Graphics g (image);
        // Screen positions give the offset within the picture: a dialog at (500, 300) over a
        // window at (100, 50) is drawn at (400, 250).
        const auto at = dialog.getScreenPosition() - window.getScreenPosition();
        g.drawImageAt (dialog.createComponentSnapshot (dialog.getLocalBounds()), at.x, at.y);
    }
    const auto file = testsupport::testOutputFolder().getChildFile (name + ".png");
    // A file output stream appends to an existing file, so a picture left from an earlier run
    // would stay in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

class AgentSettingsPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        window().setSize (1100, 700);
        UserInput::showOnDesktop (window());
        // The endpoint is read after the backend has started, and the connection is awaited here
        // so that a test body begins with a backend that answers.
        panel().getRpcClient().setEndpoint (rig.backend.getEndpoint());
        ASSERT_TRUE (runUntil ([&] { return window().isBackendConnected(); }, 20000)) << rig.backend.getLog();
    }

    void TearDown() override
    {
        // Messages already posted may refer to the window, so they run while it exists. The second
        // call handles what its destruction posted, while the backend is still there.
        testsupport::handlePostedMessages();
        rig.window.reset();
        testsupport::handlePostedMessages();
    }

    MainComponent& window() { return *rig.window; }
    PromptPanel& panel() { return *window().getPromptPanel(); }
    // Valid once openDialog has succeeded, since it goes through the dialog pointer, which is null
    // before that.
    AgentSettingsContent& content() { return panel().getAgentSettingsDialog()->getContent(); }
    AgentSettingsContent::ProvidersAuthTab& providers() { return *content().getProvidersTab(); }

    // Brings the tab to the front so that its controls can be clicked. The index and the page type
    // must belong together, because the cast's result is dereferenced at once.
    template <typename Page>
    Page& page (int index)
    {
        content().getTabs().setCurrentTabIndex (index);
        return *dynamic_cast<Page*> (content().getTabPage (index));
    }

    // Brings a card's part into the providers page's view, as scrolling would.
    void scrollTo (juce::Component& c)
    {
        auto& viewport = providers().getViewport();
        const auto inPage = providers().getPage().getLocalPoint (&c, juce::Point<int>());
        // Leaves 40 pixels above the part: one at y 300 scrolls the page to 260, and one at y 20
        // stays at 0.
        viewport.setViewPosition (0, juce::jmax (0, inPage.y - 40));
    }

    void openDialog()
    {
        auto* settings = testsupport::findButtonByText (panel(), "Settings");
        ASSERT_NE (settings, nullptr);
        ASSERT_TRUE (settings->isEnabled() && settings->isShowing());
        UserInput::click (*settings);
        ASSERT_TRUE (runUntil ([&] { return panel().getAgentSettingsDialog() != nullptr
                                            && panel().getAgentSettingsDialog()->isShowing(); }, 20000));
    }

    // The simulated GPU with a disabled stems backend gives the first test an install it can
    // enable, and the named previous version gives the rollback something to return to.
    testsupport::StandInWindow rig { { "--no-fluidsynth", "--simulate-local-gpu", "--stems-backend", "disabled",
                                       "--rsi-previous-version", "standin-e4b-0" } };
};
} // namespace

TEST_F (AgentSettingsPagesTest, TheProvidersCardsWorkFromTheSettingsButton)
{
    openDialog();
    auto& dialog = *panel().getAgentSettingsDialog();
    auto* stems = dynamic_cast<NeuralStemsCard*> (providers().getNeuralStemsCard());
    auto* storage = dynamic_cast<ModelStorageCard*> (providers().getModelStorageCard());
    auto* rsi = dynamic_cast<RsiLocalModelsCard*> (providers().getRsiCard());
    ASSERT_TRUE (stems != nullptr && storage != nullptr && rsi != nullptr);

    // The quiet probe on opening finds the simulated install while the stem backend is disabled.
    ASSERT_TRUE (runUntil ([&] { return stems->enableLocalButton.isVisible(); }, 20000))
        << stems->statusLabel.getText() << " / " << stems->serverStateLabel.getText() << " / " << rig.backend.getLog();
    // Measured while the enable button is offered; once the server is warm the card is 32 pixels
    // shorter, at 282.
    EXPECT_EQ (stems->getHeight(), 314);
    ASSERT_TRUE (runUntil ([&] { return storage->hardwareLabel.getText().startsWith ("GPU VRAM: 24.0 GB"); }, 20000));
    EXPECT_TRUE (rsi->statusLabel.getText().startsWith ("Model Registry | Active: standin-e4b-1 | Prev Stable: standin-e4b-0"))
        << rsi->statusLabel.getText();
    writeWindowWithDialog (window(), dialog, "agent_settings_providers_1100x700");

    // A click lands at a place on the display, so the card must first be scrolled into the page's
    // view.
    scrollTo (*stems);
    UserInput::click (stems->enableLocalButton);
    ASSERT_TRUE (runUntil ([&] { return stems->serverStateLabel.getText().startsWith ("Warm | 5120 MB VRAM | offload in "); },
                           60000))
        << stems->serverStateLabel.getText() << " / " << rig.backend.getLog();
    // The card's own label and the page's status line are separate texts, so each gets its own
    // wait.
    ASSERT_TRUE (runUntil ([&] { return providers().getStatusLine().getText().startsWith ("Local GPU Stem Server: Warm | "); },
                           20000))
        << providers().getStatusLine().getText();
    EXPECT_EQ (stems->getHeight(), 282);
    writeWindowWithDialog (window(), dialog, "agent_settings_stems_warm_1100x700");

    UserInput::click (stems->stopButton);
    ASSERT_TRUE (runUntil ([&] { return providers().getStatusLine().getText() == "Local GPU Stem Server stopped."; }, 20000));

    // Model storage: the remote tier makes the card taller; Save sends it and the next snapshot keeps it.
    storage->tierCombo.setSelectedId (3, juce::sendNotificationSync);
    // The synchronous notification above has already run the change handler, so the new height can
    // be checked without waiting.
    EXPECT_EQ (storage->getHeight(), 164);
    // Scrolled after the tier change, because the card's new height can move what is laid out in
    // the page.
    scrollTo (*storage);
    storage->endpointEditor.setText ("http://127.0.0.1:8080/v1");
    UserInput::click (storage->saveButton);
    ASSERT_TRUE (runUntil ([&] { return providers().getStatusLine().getText() == "Saved model storage settings (tier: remote_http)."; },
                           20000));

    scrollTo (*rsi);
    UserInput::click (rsi->rollbackButton);
    ASSERT_TRUE (runUntil ([&] { return providers().getStatusLine().getText() == "Rolled back local GGUF model checkpoint."; },
                           20000))
        << providers().getStatusLine().getText();
    // The rollback swaps the two versions: standin-e4b-1 was active with standin-e4b-0 before it,
    // and now it is the other way round.
    EXPECT_TRUE (rsi->statusLabel.getText().startsWith ("Model Registry | Active: standin-e4b-0 | Prev Stable: standin-e4b-1"));

    window().setSize (1920, 1080);
    writeWindowWithDialog (window(), dialog, "agent_settings_providers_1920x1080");
}

TEST_F (AgentSettingsPagesTest, TheOtherTabsSendTheirChangesAndRedrawFromTheRepliesOnItsOwnDisplay)
{
    openDialog();
    auto& dialog = *panel().getAgentSettingsDialog();

    auto& skills = page<SkillsKbTab> (AgentSettingsContent::skillsTab);
    // The list is filled from a backend reply, so the page is not used until it has rows.
    ASSERT_TRUE (runUntil ([&] { return skills.listItems.size() >= 4; }, 20000)) << rig.backend.getLog();
    skills.skillNameEditor.setText ("Vocal Stack Coach");
    skills.instructionEditor.setText ("Leave 1-3 kHz pocket for vocals");
    UserInput::click (skills.addSkillButton);
    // The editors are emptied by the click itself, before the reply, so no wait is needed.
    EXPECT_TRUE (skills.skillNameEditor.isEmpty() && skills.instructionEditor.isEmpty());
    const auto hasRow = [&skills] (const juce::String& text)
    {
        // The list holds other kinds of item too, which the cast skips. It is read afresh on each
        // call, as a reply may replace its rows.
        for (auto* item : skills.listItems)
            if (auto* row = dynamic_cast<RemovableToggleRow*> (item); row != nullptr && row->getToggle().getButtonText() == text)
                return true;
        return false;
    };
    ASSERT_TRUE (runUntil ([&] { return hasRow ("Vocal Stack Coach - Custom user skill"); }, 20000));
    writeWindowWithDialog (window(), dialog, "agent_settings_skills_1100x700");

    auto& tools = page<ToolsTab> (AgentSettingsContent::toolsTab);
    ASSERT_GE (tools.children.size(), 2);
    // The first tool's row is expected at index 1, hence the need for at least two children.
    auto* firstTool = dynamic_cast<ToolsTab::ToolRowComponent*> (tools.children[1]);
    ASSERT_NE (firstTool, nullptr);
    // Copied out of the row, since the row is destroyed when the reply rebuilds the list.
    const auto toolId = firstTool->toolId;
    EXPECT_TRUE (firstTool->toggle.getToggleState());
    // The reply rebuilds the rows: the old row is gone once its safe pointer is null (a new row may
    // well be allocated where the old one was, so comparing addresses cannot tell).
    const juce::Component::SafePointer<ToolsTab::ToolRowComponent> clickedRow (firstTool);
    UserInput::click (firstTool->toggle);
    ASSERT_TRUE (runUntil (
        [&]
        {
            // The list may be short during a rebuild, so its size is tested first. The same tool
            // must be back in that place, switched off, in a new row.
            auto* row = tools.children.size() > 1 ? dynamic_cast<ToolsTab::ToolRowComponent*> (tools.children[1]) : nullptr;
            return clickedRow == nullptr && row != nullptr && row->toolId == toolId && ! row->toggle.getToggleState();
        },
        20000))
        << rig.backend.getLog();
    writeWindowWithDialog (window(), dialog, "agent_settings_tools_1100x700");

    auto& usage = page<UsagePrivacyTab> (AgentSettingsContent::usageTab);
    ASSERT_TRUE (runUntil ([&] { return usage.report.getText().endsWith ("External Telemetry Export: DISABLED (local-only)"); }, 20000));
    UserInput::click (usage.telemetryToggle);
    // The toggle flips with the click, while the report keeps its old text until the statistics
    // are fetched again.
    ASSERT_TRUE (usage.telemetryToggle.getToggleState());
    // The report follows the statistics, which come again with Refresh.
    UserInput::click (usage.refreshButton);
    ASSERT_TRUE (runUntil ([&] { return usage.report.getText().endsWith ("OPTED IN (strictly numeric, zero user data)"); }, 20000))
        << usage.report.getText();
    writeWindowWithDialog (window(), dialog, "agent_settings_usage_1100x700");

    auto& memory = page<MemoryTab> (AgentSettingsContent::memoryTab);
    memory.ruleEditor.setText ("Always leave -6 dB headroom");
    UserInput::click (memory.rememberButton);
    ASSERT_TRUE (runUntil (
        [&]
        {
            // The stored rule comes back with its kind and confidence added to the text, so the
            // match shows a row made from the reply and not from the editor.
            auto* row = memory.children.isEmpty() ? nullptr : dynamic_cast<MemoryTab::MemoryRowComponent*> (memory.children[0]);
            return row != nullptr && row->label.getText() == "Always leave -6 dB headroom  [explicit | 100%]";
        },
        20000));
    ASSERT_TRUE (testsupport::handlePostedMessages()); // an edit's own pending notice must not bring the rule back
    EXPECT_EQ (memory.ruleEditor.getText(), "");
    window().setSize (1920, 1080);
    writeWindowWithDialog (window(), dialog, "agent_settings_memory_1920x1080");
    UserInput::click (memory.clearAllButton);
    // A single child would also fit a list with one rule left; that it is a plain label shows that
    // the rules are gone.
    ASSERT_TRUE (runUntil ([&] { return memory.children.size() == 1 && dynamic_cast<juce::Label*> (memory.children[0]) != nullptr; },
                           20000));
}
