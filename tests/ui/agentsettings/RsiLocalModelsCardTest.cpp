/*
 * Drives the local-models card through its public widgets and checks what it shows and sends. The
 * first two tests feed it JSON snapshots alone and read the widgets back. The last one starts a
 * real backend process and clicks the buttons, so an answer travels from the card over the RPC
 * client to the backend and back into the host's status text. The test host records updates and
 * status lines, and every later check in that test builds on the state the earlier clicks left.
 */
#include "SettingsTestHost.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "ui/agentsettings/RsiLocalModelsCard.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace
{
juce::var json (const juce::String& text)
{
    return util::parseJson (text);
}
} // namespace

TEST (RsiLocalModelsCard, SnapshotsClampIntoTheWidgets)
{
    testsupport::SettingsTestHost host;
    RsiLocalModelsCard card (host.host);
    // These are the values the card shows before any snapshot has reached it.
    EXPECT_EQ (card.statusLabel.getText(), "Model Registry | Active: none | Prev Stable: none | Rolling 25-Turn Fail: 0.0%");
    EXPECT_EQ (card.bestOfNCombo.getSelectedId(), 2);
    EXPECT_EQ (card.usdEditor.getText(), "2.00");

    struct Case
    {
        const char* snapshot;
        int bestOfN;
        const char* usd;
        const char* tokens;
    };
    // Each value is clamped on its own: best-of-n to 1..4 (0 gives 1, 7 gives 4), dollars to
    // 0..1000 (5000 gives 1000.00, -3 gives 0.00), tokens to 0..100000000. The last row lies
    // inside the ranges and passes unchanged, apart from the two decimals added to the dollars.
    const Case cases[] = {
        { R"({"rsi_fast_local_best_of_n": 0, "rsi_daily_usd_cap": 5000, "rsi_daily_token_cap": 999999999})", 1, "1000.00", "100000000" },
        { R"({"rsi_fast_local_best_of_n": 7, "rsi_daily_usd_cap": -3, "rsi_daily_token_cap": -5})", 4, "0.00", "0" },
        { R"({"rsi_fast_local_best_of_n": 3, "rsi_daily_usd_cap": 2, "rsi_daily_token_cap": 250000})", 3, "2.00", "250000" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.snapshot);
        card.setSettings (json (c.snapshot));
        EXPECT_EQ (card.bestOfNCombo.getSelectedId(), c.bestOfN);
        EXPECT_EQ (card.usdEditor.getText(), c.usd);
        EXPECT_EQ (card.tokenEditor.getText(), c.tokens);
    }

    // Switched on without notification, so no handler runs and the updates list checked at the end
    // reflects the snapshots alone. The next snapshot has no allowlist, and the toggles must then
    // keep their state.
    for (auto* t : card.providerToggles)
        t->setToggleState (true, juce::dontSendNotification);
    card.setSettings (json (R"({"rsi_frontier_distill_opt_in": true})"));
    for (auto* t : card.providerToggles)
        EXPECT_TRUE (t->getToggleState());
    // An allowlist that is present decides every provider: an id it leaves out is switched off, so
    // only codex_acp stays on. The opt-in key is missing here, so the distill toggle keeps the
    // value of the snapshot before.
    card.setSettings (json (R"({"rsi_distill_provider_allowlist": {"codex_acp": true}})"));
    for (int i = 0; i < card.providerIds.size(); ++i)
        EXPECT_EQ (card.providerToggles[i]->getToggleState(), card.providerIds[i] == "codex_acp") << card.providerIds[i];
    EXPECT_TRUE (card.distillToggle.getToggleState());
    // Filling the widgets from a snapshot must not count as a user's change, or each snapshot
    // would send an update back.
    EXPECT_TRUE (host.updates.isEmpty());
}

TEST (RsiLocalModelsCard, ModelStatusLine)
{
    testsupport::SettingsTestHost host;
    RsiLocalModelsCard card (host.host);
    // One card takes these in order, so the order matters: v2 from the second reply still shows in
    // the third, which names no version. A window of 0 shows as 1, and 0.1234 becomes 12.3%. Rates
    // are clamped, 1.7 to 100.0% and -1 to 0.0%. The fields may sit at the top or under "result",
    // and the rate inside or beside "watchdog". The (3/20) is failures over recorded turns and is
    // left off when no turns are recorded. A reply that is no object leaves the line as it was.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"watchdog": {"window_size": 0, "turns_recorded": 0}, "rolling_failure_rate": 0.1234})",
          "Model Registry | Active: none | Prev Stable: none | Rolling 1-Turn Fail: 12.3%" },
        { R"({"result": {"active_version": " v2 ", "previous_stable_version": "", "rolling_failure_rate": 1.7,
              "watchdog": {"turns_recorded": 20, "failures_in_window": 3, "window_size": 25}}})",
          "Model Registry | Active: v2 | Prev Stable: none | Rolling 25-Turn Fail: 100.0% (3/20)" },
        { R"({"watchdog": {"rolling_failure_rate": -1, "turns_recorded": -4}})",
          "Model Registry | Active: v2 | Prev Stable: none | Rolling 25-Turn Fail: 0.0%" },
        { "[1]", "Model Registry | Active: v2 | Prev Stable: none | Rolling 25-Turn Fail: 0.0%" },
    };
    for (const auto& [status, text] : cases)
    {
        card.setModelStatus (json (status));
        EXPECT_EQ (card.statusLabel.getText(), text) << status;
    }
}

TEST (RsiLocalModelsCard, SaveSendsParsedCapsAndTogglesCallOnlyTheOptIn)
{
    // The version given here is the one the status line later names as previous stable, and the
    // one the rollback makes active.
    testsupport::HarmobackProcess backend (testsupport::freeUdpPort(),
                                           { "--no-fluidsynth", "--rsi-previous-version", "standin-e4b-0" });
    ASSERT_TRUE (backend.start()) << backend.getLog();
    JsonRpcClient client (backend.getEndpoint());
    testsupport::SettingsTestHost host;
    // The host holds a pointer to a local. The client is declared before host and card, so it is
    // destroyed after both.
    host.host->rpcClient = &client;
    RsiLocalModelsCard card (host.host);
    // The clicks below land where a button really lies, so the card needs its size before the
    // first one.
    card.setSize (640, RsiLocalModelsCard::preferredHeight);

    // The editors take free text and parsing keeps the leading number: " 12.5x " gives 12.5 and
    // "12ab" gives 12, while "abc" gives 0. The clamping follows, so "2000" becomes 1000 and " -5"
    // becomes 0.
    const std::tuple<const char*, const char*, double, int> caps[] = {
        { "abc", "999999999", 0.0, 100000000 }, { " 12.5x ", " -5", 12.5, 0 }, { "2000", "12ab", 1000.0, 12 }
    };
    for (const auto& [usd, tokens, sentUsd, sentTokens] : caps)
    {
        card.usdEditor.setText (usd);
        card.tokenEditor.setText (tokens);
        EXPECT_EQ (card.parseUsdCap(), sentUsd) << usd;
        EXPECT_EQ (card.parseTokenCap(), sentTokens) << tokens;
    }
    // The loop left its last row in the editors. These entries show that the save sends the parsed
    // and clamped numbers, not the typed text.
    card.usdEditor.setText ("abc");
    card.tokenEditor.setText ("999999999");
    testsupport::clickAndWait (card.saveButton);
    ASSERT_EQ (host.updates.size(), 1);
    const auto rsi = util::parseJson (host.updates[0])["rsi"];
    // Compared as one joined string, so a missing key, an extra key or a changed order fails.
    EXPECT_EQ (testsupport::keysOf (rsi).joinIntoString (","),
               "rsi_fast_local_best_of_n,rsi_fast_frontier_hard_gate_only,rsi_daily_usd_cap,rsi_daily_token_cap,"
               "rsi_frontier_distill_opt_in,rsi_distill_provider_allowlist");
    EXPECT_EQ ((double) rsi["rsi_daily_usd_cap"], 0.0);
    EXPECT_EQ ((int) rsi["rsi_daily_token_cap"], 100000000);
    EXPECT_EQ (testsupport::keysOf (rsi["rsi_distill_provider_allowlist"]).joinIntoString (","),
               card.providerIds.joinIntoString (","));
    // Looked up in the history because the opt-in's answer may already have replaced this line in
    // statusText.
    EXPECT_TRUE (host.statusHistory.contains ("Saved RSI fast-loop & distillation settings.")) << host.statusText;
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.startsWith ("Frontier"); }, 20000)) << backend.getLog();
    EXPECT_EQ (host.statusText, "Frontier distillation disabled (local-only mode).");

    testsupport::clickAndWait (card.distillToggle);
    // The longer prefix is needed: the "Frontier distillation disabled" line from the save still
    // stands and would satisfy a wait for "Frontier" at once.
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.startsWith ("Frontier distillation opt-in"); }, 20000));
    host.statusText = {}; // the opt-in's answer may come before the click returns
    testsupport::clickAndWait (*card.providerToggles[1]);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.isNotEmpty(); }, 20000));
    EXPECT_EQ (host.statusText, "Frontier distillation opt-in enabled (per-provider ToS allowlist applied).");
    EXPECT_EQ (host.updates.size(), 1); // the toggles only call the opt-in

    testsupport::clickAndWait (card.refreshButton);
    // The host's callback only counts here, so the versions that appear in the label below came
    // through the RPC client.
    EXPECT_EQ (host.modelStatusRequests, 1);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.startsWith ("Refreshed"); }, 20000));
    EXPECT_TRUE (card.statusLabel.getText().startsWith ("Model Registry | Active: standin-e4b-1 | Prev Stable: standin-e4b-0"))
        << card.statusLabel.getText();
    testsupport::clickAndWait (card.rollbackButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.startsWith ("Rolled back"); }, 20000));
    EXPECT_EQ (host.statusText, "Rolled back local GGUF model checkpoint.");
    // The rollback swaps the two versions, so the one that was active becomes the previous stable.
    EXPECT_TRUE (card.statusLabel.getText().startsWith ("Model Registry | Active: standin-e4b-0 | Prev Stable: standin-e4b-1"))
        << card.statusLabel.getText();
    testsupport::clickAndWait (card.exportButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.startsWith ("Exported"); }, 20000));
    EXPECT_TRUE (host.statusText.startsWith ("Exported distillation bundle -> " + backend.getHome().getFullPathName()))
        << host.statusText;

    // Offline: nothing leaves, and the not-sent line stands until the opt-in's own error replaces it.
    client.networkEnabled = false;
    // Cleared so that index 0 below is the first line shown after going offline.
    host.statusHistory.clear();
    testsupport::clickAndWait (card.saveButton);
    EXPECT_EQ (host.updates.size(), 1);
    EXPECT_EQ (host.statusHistory[0], "Backend offline - not sent");
    // Read without a wait: with the network off, the error must already stand when the click
    // returns.
    EXPECT_TRUE (host.statusText.startsWith ("Distillation opt-in RPC error: ")) << host.statusText;
}
