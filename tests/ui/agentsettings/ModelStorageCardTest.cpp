/*
 * Checks the model storage card through its public controls and the updates and status texts that
 * reach a test host. Snapshots go in as parsed JSON through setSettings, and the tests read back
 * labels, tiers, layout and saved fields. A save shows up in the host's list of updates as JSON
 * text, so no backend has to answer.
 */
#include "SettingsTestHost.h"
#include "support/TestSupport.h"
#include "ui/agentsettings/ModelStorageCard.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace
{
juce::var json (const juce::String& text)
{
    return util::parseJson (text);
}

// The client is a member, so it is built before the constructor body stores its address in the
// host. Tests declare this struct before the card, so host and client outlive it.
struct ConnectedHost : testsupport::SettingsTestHost
{
    ConnectedHost() { host->rpcClient = &client; }
    JsonRpcClient client { "http://127.0.0.1:9/" };
};
} // namespace

TEST (ModelStorageCard, SnapshotFillsTheCardAndItsReport)
{
    ConnectedHost host;
    ModelStorageCard card (host.host);
    card.setSize (640, 134);
    EXPECT_EQ (card.hardwareLabel.getText(), "GPU VRAM: Unknown | Local GGUFs: 0.0 GB");
    EXPECT_EQ (card.discoveredLabel.getText(), "Discovered GGUFs: None in folder");
    EXPECT_EQ (card.tierCombo.getText(), "Local Standard (E4B ~5 GB)");

    // Sizes are divided by 1024: 24576 MB gives 24.0 GB, 17000 gives 16.6 and 5017.6 gives 4.9,
    // while 1023.5 stays in MB because it is below one GB. A model without a filename is named by
    // the last part of its path, with either kind of slash. The entry with an empty path and the
    // bare 7 are left out, and the spaces around the tier are trimmed.
    card.setSettings (json (R"({"models_dir": "/models", "active_tier": " local_26b ", "vram_hint_mb": 24576,
        "total_local_models_mb": 17000, "discovered_models": [
            {"filename": "a.gguf", "size_mb": 5017.6, "active": true}, {"path": "D:\\m\\b.gguf", "size_mb": 512},
            {"path": "/srv/c.gguf", "size_mb": 1023.5}, {"path": "", "size_mb": 3}, 7, {"filename": "d.gguf", "size_mb": 1024}]})"));
    EXPECT_EQ (card.hardwareLabel.getText(), "GPU VRAM: 24.0 GB | Local GGUFs: 16.6 GB");
    EXPECT_EQ (card.discoveredLabel.getText(),
               "Discovered GGUFs: a.gguf (4.9 GB, active) | b.gguf (512 MB) | c.gguf (1023.5 MB) | d.gguf (1.0 GB)");
    EXPECT_EQ (card.selectedTierId(), "local_26b");
    EXPECT_EQ (card.folderEditor.getText(), "/models");

    // A snapshot without tiers keeps the list but applies the tier; an unknown tier selects the first.
    card.setSettings (json (R"({"active_tier": "remote_http", "tiers": [{"tier_id": "", "label": "x"}]})"));
    EXPECT_EQ (card.tierCombo.getNumItems(), 3);
    EXPECT_EQ (card.selectedTierId(), "remote_http");
    EXPECT_EQ (card.hardwareLabel.getText(), "GPU VRAM: Unknown | Local GGUFs: 0.0 GB");
    card.setSettings (json (R"({"active_tier": "cloud_9"})"));
    EXPECT_EQ (card.selectedTierId(), "local_e4b");

    // A blank label falls back to the built-in text when the id is known, and to the id itself
    // when it is not, as for custom_x. A label that has text, such as Big, replaces the built-in
    // one.
    card.setSettings (json (R"({"tiers": [{"tier_id": "local_e4b", "label": ""}, {"tier_id": "remote_http"},
        {"tier_id": "custom_x", "label": " "}, {"tier_id": "local_26b", "label": "Big"}]})"));
    juce::StringArray labels;
    for (int i = 0; i < card.tierCombo.getNumItems(); ++i)
        labels.add (card.tierCombo.getItemText (i));
    EXPECT_EQ (labels.joinIntoString ("|"), "Local Standard (E4B ~5 GB)|Remote 26B HTTP (0 GB local)|custom_x|Big");

    // A snapshot that is not an object changes nothing, so the four tiers from the step before
    // remain.
    card.setSettings (json ("[1, 2]"));
    EXPECT_EQ (card.tierCombo.getNumItems(), 4);
}

TEST (ModelStorageCard, RemoteTierShowsItsRowAndSaveSendsTrimmedFields)
{
    ConnectedHost host;
    ModelStorageCard card (host.host);
    card.setSize (640, 134);
    card.setSettings (json (R"({"remote_endpoint": " http://127.0.0.1:8080/v1 ", "remote_model_id": " gemma "})"));
    EXPECT_FALSE (card.endpointEditor.isVisible());
    EXPECT_EQ (card.getPageHeight(), 134);

    card.folderEditor.setText ("  /home/me/models  ");
    card.saveModelStorage();
    ASSERT_EQ (host.updates.size(), 1);
    // The remote fields are sent, trimmed, even though their row is hidden for a local tier.
    EXPECT_EQ (host.updates[0], R"({"update_model_storage": {"models_dir": "/home/me/models", "active_tier": "local_e4b", )"
                                R"("remote_endpoint": "http://127.0.0.1:8080/v1", "remote_model_id": "gemma"}})");
    EXPECT_EQ (host.statusText, "Saved model storage settings (tier: local_e4b).");
    EXPECT_EQ (host.statusColour.getARGB(), 0xff4caf50u);

    int layouts = 0;
    card.onLayoutChanged = [&layouts] { ++layouts; };
    // Item 3 is the remote tier. Its row adds 30 pixels: the page grows from 134 to 164, and the
    // row at 68 pushes the Save button to 98.
    card.tierCombo.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (card.endpointEditor.isVisible() && card.modelIdEditor.isVisible() && card.remoteLabel.isVisible());
    EXPECT_EQ (card.getPageHeight(), 164);
    EXPECT_EQ (layouts, 1);
    // The callback above just counts, so the test has to apply the new height itself before it
    // reads positions.
    card.setSize (640, 164);
    EXPECT_EQ (card.endpointEditor.getY(), 68);
    EXPECT_EQ (card.saveButton.getY(), 98);
    card.tierCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (card.endpointEditor.isVisible());
    EXPECT_EQ (card.getPageHeight(), 134);

    // Offline, the update cannot leave and no confirmation says it did.
    host.client.networkEnabled = false;
    card.saveModelStorage();
    // The one update is still the one from the first save.
    EXPECT_EQ (host.updates.size(), 1);
    EXPECT_EQ (host.statusText, "Backend offline - not sent");
}

TEST (ModelStorageCard, AChosenFolderFillsTheFieldOnlyWhenItExists)
{
    testsupport::TempFolder temp;
    ConnectedHost host;
    ModelStorageCard card (host.host);
    card.folderEditor.setText ("/before", juce::dontSendNotification);

    // A folder that does not exist and an empty File, as from a cancelled chooser, both leave the
    // field and the status text alone.
    card.applyChosenFolder (temp.getChildFile ("missing"));
    card.applyChosenFolder ({});
    EXPECT_EQ (card.folderEditor.getText(), "/before");
    EXPECT_TRUE (host.statusText.isEmpty());

    card.applyChosenFolder (temp.getFolder());
    EXPECT_EQ (card.folderEditor.getText(), temp.getFolder().getFullPathName());
    EXPECT_EQ (host.statusText, "Selected external models folder: " + temp.getFolder().getFullPathName());
    EXPECT_EQ (host.statusColour.getARGB(), 0xffa6a6b2u);
    // Choosing a folder fills in the field but sends nothing; that takes a save.
    EXPECT_TRUE (host.updates.isEmpty());
}
