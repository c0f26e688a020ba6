/*
 * Runs the card against a real backend process with a simulated local GPU, from the first probe to
 * a stopped server. Each test starts the backend, points a client at its endpoint, puts the card
 * in a real window and then works it by its buttons. Replies arrive later, so each step waits with
 * runUntil for the text or state it leads to before the next step begins. The steps build on each
 * other: offload needs a warm server, and the busy warning needs one that is still loading.
 */
#include "SettingsTestHost.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "ui/agentsettings/NeuralStemsCard.h"

#include <gtest/gtest.h>

namespace
{
// The stand-in answers at once; on a loaded machine the answer and its paint can still take a minute.
constexpr int answerBoundMs = 120000;

// The card at the width the providers page gives it, inside a real window on the display.
struct CardWindow
{
    // Puts the card 10 pixels inside a holder 660 wide, which leaves it its 640. The holder's
    // height of 330 has room for the card at its tallest, 314 plus the margin.
    explicit CardWindow (SettingsCardHostPtr host) : card (std::move (host))
    {
        window.setUsingNativeTitleBar (false);
        // The holder is a member of this struct, so the window must not take ownership and delete
        // it.
        window.setContentNonOwned (&holder, false);
        holder.addAndMakeVisible (card);
        holder.setSize (660, 330);
        card.setBounds (10, 10, 640, card.getPageHeight());
        window.setSize (660, 360);
        window.setVisible (true);
        window.addToDesktop();
    }

    // Members are destroyed in reverse order: the card goes first, then the holder it sits in,
    // then the window.
    juce::DocumentWindow window { "Neural Stems", juce::Colour (0xff1e1e1e), 0 };
    juce::Component holder;
    NeuralStemsCard card;
};
} // namespace

TEST (NeuralStemsCardLive, EnableStartsTheLocalServerWhichWarmsAndStops)
{
    // Stems start out disabled while a local GPU is reported, which is the pair of conditions that
    // makes the card offer its enable button.
    testsupport::HarmobackProcess backend (testsupport::freeUdpPort(),
                                           { "--no-fluidsynth", "--simulate-local-gpu", "--stems-backend", "disabled" });
    ASSERT_TRUE (backend.start()) << backend.getLog();

    JsonRpcClient client (backend.getEndpoint());
    testsupport::SettingsTestHost host;
    host.host->rpcClient = &client;
    CardWindow w (host.host);
    auto& card = w.card;
    // The card does not resize itself; its owner has to follow the page height when the enable row
    // comes or goes.
    card.onLayoutChanged = [&] { card.setSize (640, card.getPageHeight()); };

    card.probe (false);
    ASSERT_TRUE (testsupport::runUntil ([&] { return card.enableLocalButton.isVisible(); }, answerBoundMs)) << backend.getLog();
    // The page is 282 high, plus 32 for the row with the enable button.
    EXPECT_EQ (card.getHeight(), 314);
    EXPECT_EQ (card.statusLabel.getText(), "Unavailable: Neural Stems disabled");
    EXPECT_EQ (card.serverStateLabel.getText(), "Stopped (Local GPU detected)");
    testsupport::writeSnapshot (w.window, "neural_stems_card_local_install");

    testsupport::clickAndWait (card.enableLocalButton);
    EXPECT_FALSE (card.enableLocalButton.isVisible());
    EXPECT_EQ (card.getHeight(), 282);
    EXPECT_EQ (card.backendCombo.getText(), "Local GPU (ACE-Step)");

    juce::StringArray seen;
    // The wait calls this again and again, so besides testing for the end state it collects each
    // different state text on the way. The checks for the loading texts below depend on that list.
    const auto warm = [&]
    {
        seen.addIfNotAlreadyThere (card.serverStateLabel.getText());
        return card.serverStateLabel.getText().startsWith ("Warm | 5120 MB VRAM | offload in ");
    };
    ASSERT_TRUE (testsupport::runUntil (warm, answerBoundMs)) << seen.joinIntoString (" / ");
    EXPECT_EQ (card.serverStateLabel.findColour (juce::Label::textColourId).getARGB(), 0xff4caf50u);
    const auto loading = seen.indexOf ("Starting...") >= 0;
    EXPECT_TRUE (loading) << seen.joinIntoString (" / ");
    // At least one text must have carried a percentage, such as "Starting... (42%) - Loading
    // weights"; a plain "Starting..." is not enough.
    bool sawProgress = false;
    for (const auto& text : seen)
        sawProgress = sawProgress || (text.startsWith ("Starting... (") && text.endsWith ("%) - Loading weights"));
    EXPECT_TRUE (sawProgress) << seen.joinIntoString (" / ");
    // The label counts down, so it may have moved on since the host was told. Either the exact
    // line is in the history or the latest status has the same beginning.
    EXPECT_TRUE (host.statusHistory.contains ("Local GPU Stem Server: " + card.serverStateLabel.getText())
                 || host.statusText.startsWith ("Local GPU Stem Server: Warm | 5120 MB VRAM | offload in "))
        << host.statusHistory.joinIntoString (" / ");
    // Once the server is warm the card stops asking for its state.
    EXPECT_FALSE (card.isPolling());
    // The connection line comes from a probe and not from the server state, so it can lag behind
    // and gets its own wait.
    ASSERT_TRUE (testsupport::runUntil ([&] { return card.statusLabel.getText().startsWith ("Connected: "); }, answerBoundMs));
    testsupport::writeSnapshot (w.window, "neural_stems_card_warm");

    // Item 2 is the 15 minute choice; the text awaited here comes with the server's answer.
    card.idleCombo.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText == "VRAM idle offload set to 15 min."; }, answerBoundMs));
    testsupport::clickAndWait (card.extendButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText == "Extended GPU VRAM warmth by +10 min."; }, answerBoundMs));

    testsupport::clickAndWait (card.freeVramButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText == "GPU VRAM offloaded (0 MB VRAM)."; }, answerBoundMs));
    EXPECT_EQ (card.serverStateLabel.getText(), "Offloaded (0 MB VRAM)");

    testsupport::clickAndWait (card.stopButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText == "Local GPU Stem Server stopped."; }, answerBoundMs));
    // The install is still detected after a stop, so the line goes back to its first text.
    EXPECT_EQ (card.serverStateLabel.getText(), "Stopped (Local GPU detected)");
    testsupport::writeSnapshot (w.window, "neural_stems_card_stopped");
}

TEST (NeuralStemsCardLive, FreeVramWhileLoadingIsABusyWarning)
{
    testsupport::HarmobackProcess backend (testsupport::freeUdpPort(), { "--no-fluidsynth", "--simulate-local-gpu" });
    ASSERT_TRUE (backend.start()) << backend.getLog();

    JsonRpcClient client (backend.getEndpoint());
    testsupport::SettingsTestHost host;
    host.host->rpcClient = &client;
    CardWindow w (host.host);

    testsupport::clickAndWait (w.card.startButton);
    // Polling means that the start reply has come in and the server is still loading, which is the
    // moment the next click needs.
    ASSERT_TRUE (testsupport::runUntil ([&] { return w.card.isPolling(); }, answerBoundMs)) << backend.getLog();
    // The text is cut after the dots, because a percentage and a stage may already follow them.
    EXPECT_EQ (host.statusText.upToFirstOccurrenceOf ("...", true, false), "Local GPU Stem Server: Starting...");
    testsupport::clickAndWait (w.card.freeVramButton);
    ASSERT_TRUE (testsupport::runUntil ([&] { return host.statusText.startsWith ("Free VRAM"); }, answerBoundMs));
    EXPECT_EQ (host.statusText,
               "Free VRAM warning: GPU server is currently busy (loading weights or generating); wait or click Stop.");

    // Hiding the card ends the polling.
    w.card.setVisible (false);
    EXPECT_FALSE (w.card.isPolling());
}
