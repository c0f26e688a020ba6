/*
 * Checks the settings dialog from outside: first its window, tabs and closing, then how replies
 * reach the pages. In the second test recording cards are put on the providers page, so the JSON
 * handed to the content can be followed to the card that gets it. Handlers added to the link note
 * their turn in one list, which shows the order of delivery as well as the number of calls.
 */
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/agentsettings/ProvidersAuthTab.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
/** A card that records what the page hands it. */
struct RecordingCard : ProvidersPageCard
{
    // The height is the card's answer to the page's layout, so giving each card a different one
    // shows which card was placed where.
    explicit RecordingCard (int h) : height (h) {}
    int getPageHeight() const override { return height; }
    void setSettings (const juce::var& s) override { settings.add (s); }
    void setModelStatus (const juce::var& s) override { statuses.add (s); }
    void stopPolling() override { ++stops; }
    void probe() override { ++probes; }
    void requestServerStatus() override { ++serverStatusRequests; }
    int height;
    juce::Array<juce::var> settings, statuses;
    int stops = 0, probes = 0, serverStatusRequests = 0;
};
} // namespace

TEST (AgentSettingsDialog, OpensAsOneTitledWindowWithItsFiveTabs)
{
    AgentSettingsDialogWindow dialog;
    EXPECT_EQ (dialog.getName(), "Orvane Producer Agent Settings");
    // Building the dialog puts it on the desktop but leaves it hidden until setVisible.
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialog.isOnDesktop());
    EXPECT_EQ (dialog.getBackgroundColour(), juce::Colour (0xff1e1e1e));
    EXPECT_EQ (dialog.getWidth(), 680);
    EXPECT_EQ (dialog.getHeight(), 560);
    EXPECT_EQ (dialog.getContentComponent(), &dialog.getContent());
    EXPECT_TRUE (dialog.isResizable());

    auto& tabs = dialog.getContent().getTabs();
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Providers & Auth", "Skills & KB", "Tools", "Usage & Privacy", "Memory" }));
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    EXPECT_NE (dialog.getContent().getProvidersTab(), nullptr);

    // Every tab holds its page and the providers page its three cards.
    for (int i = 1; i < AgentSettingsContent::numTabs; ++i)
        EXPECT_NE (dialog.getContent().getTabPage (i), nullptr) << i;
    EXPECT_NE (dialog.getContent().getProvidersTab()->getNeuralStemsCard(), nullptr);
    EXPECT_NE (dialog.getContent().getProvidersTab()->getModelStorageCard(), nullptr);
    EXPECT_NE (dialog.getContent().getProvidersTab()->getRsiCard(), nullptr);

    // Escape closes through the same road as the close button.
    int closes = 0;
    dialog.onClose = [&closes] { ++closes; };
    dialog.setVisible (true);
    EXPECT_TRUE (dialog.escapeKeyPressed());
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (closes, 1);
}

TEST (AgentSettingsDialog, PagesAndCardsSlotInAndHearTheirReplies)
{
    AgentSettingsDialogWindow dialog;
    auto& content = dialog.getContent();
    auto* tab = content.getProvidersTab();

    auto storage = std::make_unique<RecordingCard> (164);
    auto rsi = std::make_unique<RecordingCard> (238);
    auto stems = std::make_unique<RecordingCard> (314);
    // The tab takes ownership of the cards below, so these raw pointers are taken first; they stay
    // usable while the tab keeps the cards.
    auto* storageCard = storage.get();
    auto* rsiCard = rsi.get();
    auto* stemsCard = stems.get();
    tab->setProvidersCards (std::move (storage), std::move (rsi), std::move (stems));

    auto page = std::make_unique<juce::Label>();
    auto* memoryPage = page.get();
    content.setTabPage (AgentSettingsContent::memoryTab, std::move (page));
    EXPECT_EQ (content.getTabPage (AgentSettingsContent::memoryTab), memoryPage);

    juce::StringArray order;
    content.getLink().addReplyHandler (AgentSettingsLink::Reply::settings, [&] (const juce::var&) { order.add ("memory"); });
    content.getLink().addReplyHandler (AgentSettingsLink::Reply::memories, [&] (const juce::var& m) { order.add (m["project_id"]); });

    // One snapshot feeds several receivers: model_storage goes to the storage card, rsi to the
    // settings of the rsi card and rsi_model_status to its statuses.
    content.onAgentSettingsSnapshot (R"({"provider_instances": [], "model_storage": {"active_tier": "remote_http"},
                                         "rsi": {"rsi_daily_usd_cap": 2.0}, "rsi_model_status": {"active_version": "v1"}})");
    ASSERT_EQ (storageCard->settings.size(), 1);
    EXPECT_EQ (storageCard->settings[0]["active_tier"].toString(), "remote_http");
    ASSERT_EQ (rsiCard->settings.size(), 1);
    ASSERT_EQ (rsiCard->statuses.size(), 1);
    EXPECT_EQ (rsiCard->statuses[0]["active_version"].toString(), "v1");
    EXPECT_EQ (order.joinIntoString ("|"), "memory"); // after the providers page had its turn

    // Without "rsi_model_status" the registry stands in; without either nothing is forwarded.
    content.onAgentSettingsSnapshot (R"({"model_registry": {"active_version": "r"}})");
    // This snapshot has no model_storage, so the storage card stays at 1 and is not handed an
    // empty value.
    EXPECT_EQ (storageCard->settings.size(), 1);
    ASSERT_EQ (rsiCard->statuses.size(), 2);
    EXPECT_EQ (rsiCard->statuses[1]["active_version"].toString(), "r");
    content.onAgentSettingsRsiStatus (R"({"active_version": "rpc"})");
    content.onAgentSettingsRsiStatus ("[]");
    // Two statuses came from the snapshots and the third from the object; the array is dropped.
    ASSERT_EQ (rsiCard->statuses.size(), 3);
    content.onAgentSettingsMemories (R"({"project_id": "song"})");
    // Both snapshots called the settings handler, whatever keys they held, and the memories reply
    // added its project id last.
    EXPECT_EQ (order.joinIntoString ("|"), "memory|memory|song");

    // Each card sits under its heading at the height it asks for.
    tab->resized();
    EXPECT_EQ (storageCard->getHeight(), 164);
    EXPECT_EQ (stemsCard->getHeight(), 314);
    EXPECT_EQ (stemsCard->getY(), tab->getNeuralStemsHeading().getBottom() + 4);

    // Showing the dialog with a route probes the stems service once; hiding it stops the polling.
    AgentBridgeClient client{ "http://127.0.0.1:1" };
    // The route must be set before the dialog shows, as showing it is what starts the probe; the
    // counts below need no answer from the address.
    content.getLink().rpcClient = &client;
    dialog.setVisible (true);
    dialog.setVisible (false);
    dialog.setVisible (true);
    // Still 1 after the second showing, because the content remembers that it has probed.
    EXPECT_EQ (stemsCard->probes, 1);
    EXPECT_EQ (stemsCard->serverStatusRequests, 1);
    EXPECT_TRUE (content.isStemsProbed());
    dialog.setVisible (false);
    // The dialog was hidden twice, and each hiding has to stop the polling; the lower bound leaves
    // room for further stops.
    EXPECT_GE (stemsCard->stops, 2);
}
