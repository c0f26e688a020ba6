#include "main/StandInWindow.h"
#include "backend/JsonRpcClient.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/UserInput.h"
#include "ui/agentsettings/AcpProviderRow.h"
#include "ui/prompt/AgentSettingsHost.h"
#include "ui/agentsettings/ByokProviderRow.h"
#include "ui/prompt/ChatCards.h"

#include <gtest/gtest.h>

#include <cstdlib>

using testsupport::runUntil;
using Tab = AgentSettingsContent::ProvidersAuthTab;

namespace
{
const juce::String secret ("sk-standin-keyring-5e4d3c2b1a");

/** The whole window against the stand-in: sign-in from a chat card, and a key saved in the providers
    page that is looked for again after the stand-in and the window restart. */
class ProvidersStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        ASSERT_TRUE (rig.prepare (*rig.window, output)) << rig.backend.getLog();
    }

    void TearDown() override { rig.close(); }

    PromptPanel& panel() const { return *rig.window->getPromptPanel(); }
    Tab& tab() const { return *panel().getAgentSettingsDialog()->getContent().getProvidersTab(); }

    int loginsReceived() const
    {
        const auto log = rig.backend.getLog();
        int count = 0;

        for (int at = log.indexOf ("osc /agent/provider/login"); at >= 0; at = log.indexOf (at + 1, "osc /agent/provider/login"))
            ++count;

        return count;
    }

    /** Sends a chat turn for the chosen provider that needs a sign-in, clicks its card's Sign In
        through the display and checks that the stand-in's demo ACP host was signed in to. */
    void signInFromTheChatCard (const juce::String& chosen, const juce::String& message)
    {
        testsupport::DisplayInput display;
        ASSERT_TRUE (display.isAvailable());
        testsupport::UserInput::showOnDesktop (*rig.window);
        panel().setAgencyMode (2, false);
        ASSERT_TRUE (runUntil ([&] { return panel().selectProvider (chosen); }, 15000)) << rig.backend.getLog();
        panel().getComposerEditor().setText (message, juce::dontSendNotification);
        panel().sendAgentMessage();
        juce::Button* signIn = nullptr;
        ASSERT_TRUE (runUntil ([&]
                               {
                                   for (int i = 0; i < panel().getChatCards().size() && signIn == nullptr; ++i)
                                       for (auto* b : panel().getChatCards().get (i)->getActionButtons())
                                           if (b->getButtonText() == "Sign In" && b->isShowing()
                                               && ! panel().getChatCards().get (i)->isStreamingTurn())
                                               signIn = b;

                                   return signIn != nullptr;
                               },
                               15000))
            << rig.backend.getLog();

        display.click (*signIn);
        ASSERT_TRUE (runUntil ([&] { return loginsReceived() == 1 && panel().getStatusDetail().isNotEmpty()
                                            && panel().getStatusDetail() != "Signing in..."; },
                               15000))
            << rig.backend.getLog();
        EXPECT_EQ (panel().getStatusText(), "Status: Sign In: demo_acp");
        EXPECT_TRUE (panel().getStatusDetail().startsWith ("Signed in to Demo ACP Agent")) << panel().getStatusDetail();
        testsupport::writeSnapshot (*rig.window, "chat_card_sign_in_" + chosen);
    }

    /** The BYOK row of the stand-in's demo instance, once the providers page shows the one the fresh
        settings reply built: a row shown at once from the reply kept earlier is rebuilt when it comes. */
    Tab::ByokProviderRow* openByokRow()
    {
        if (! rig.window->isShowing())
            testsupport::UserInput::showOnDesktop (*rig.window);

        panel().openAgentSettings (true);

        if (auto* replayed = tab().findByokRow ("demo_byok"))
            replayed->getProperties().set ("replayed", true);

        if (! runUntil ([&]
                        {
                            auto* row = tab().findByokRow ("demo_byok");
                            return row != nullptr && ! row->getProperties().contains ("replayed") && row->isShowing();
                        }))
            return nullptr;

        return tab().findByokRow ("demo_byok");
    }

    /** Clicks a button of the demo row through the display once it shows and can be pressed. */
    void clickRowButton (juce::TextButton& (Tab::ByokProviderRow::*button)() noexcept)
    {
        auto* row = tab().findByokRow ("demo_byok");
        ASSERT_NE (row, nullptr);
        auto& target = (row->*button)();
        ASSERT_TRUE (runUntil ([&] { return target.isShowing() && target.isEnabled(); })) << target.getButtonText();
        ASSERT_TRUE (testsupport::UserInput::clickWhenShown (target)) << target.getButtonText();
    }

    void saveKey()
    {
        auto* row = openByokRow();
        ASSERT_NE (row, nullptr) << rig.backend.getLog();
        // Typed as a hand types it, into the field a click gave the keyboard.
        ASSERT_TRUE (testsupport::UserInput::clickToFocus (row->getKeyField()));
        testsupport::UserInput::type (row->getKeyField(), secret);
        ASSERT_TRUE (runUntil ([&] { return row->getKeyField().getText() == secret; })) << rig.backend.getLog();
        ASSERT_EQ (tab().findByokRow ("demo_byok"), row) << "the row was rebuilt while the key was typed";
        ASSERT_NO_FATAL_FAILURE (clickRowButton (&Tab::ByokProviderRow::getSaveKeyButton));
        ASSERT_TRUE (runUntil ([&]
                               {
                                   auto* r = tab().findByokRow ("demo_byok");
                                   return r != nullptr && r->getClearKeyButton().isEnabled();
                               }))
            << rig.backend.getLog();
    }

    /** As quitting and starting the application: the window closes, the stand-in stops, both start again. */
    void restart()
    {
        panel().closeAgentSettings();
        ASSERT_TRUE (rig.closeForRestart());
        restartedState = std::make_unique<AppState> (rig.temp.getChildFile ("settings-after-restart.xml"));
        ASSERT_TRUE (rig.reopen (*restartedState, output)) << rig.backend.getLog();
    }

    /** Nothing of the application's, nor the stand-in's log or files, holds the key. */
    void expectKeyWrittenNowhere()
    {
        EXPECT_FALSE (rig.backend.getLog().contains (secret));

        for (const auto& folder : { rig.temp.getFolder(), rig.backend.getHome() })
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
                EXPECT_FALSE (f.loadFileAsString().contains (secret)) << f.getFullPathName();
    }

    testsupport::StandInWindow rig;
    juce::File output { rig.temp.getChildFile ("output") };
    std::unique_ptr<AppState> restartedState;
};

/** Runs only on the private session bus with an unlocked keyring that ctest starts for it. */
class ProvidersStandInWithAPrivateKeyring : public ProvidersStandIn
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("ORVANE_TEST_PRIVATE_BUS"), nullptr)
            << "run through tests/support/private_keyring.sh, which starts the bus and the keyring";
        ProvidersStandIn::SetUp();
    }
};
} // namespace

TEST_F (ProvidersStandIn, SignInIsSentOnceWithinThreeSecondsEvenWhenTheBackendAnswersAtOnce)
{
    panel().setAgencyMode (2, false);
    panel().getComposerEditor().setText ("#auth make it darker", juce::dontSendNotification);
    panel().sendAgentMessage();
    juce::Button* signIn = nullptr;
    ASSERT_TRUE (runUntil ([&]
                           {
                               for (int i = 0; i < panel().getChatCards().size() && signIn == nullptr; ++i)
                                   for (auto* b : panel().getChatCards().get (i)->getActionButtons())
                                       if (b->getButtonText() == "Sign In" && ! panel().getChatCards().get (i)->isStreamingTurn())
                                           signIn = b;

                               return signIn != nullptr;
                           },
                           15000))
        << rig.backend.getLog();

    testsupport::clickShown (*rig.window, signIn);
    ASSERT_TRUE (runUntil ([&] { return panel().getAgentSettings().getCachedReplies().login.isNotEmpty(); }))
        << rig.backend.getLog();

    // The backend has answered; a second click within the three seconds still sends nothing.
    testsupport::clickShown (*rig.window, signIn);
    // Whatever the click sent has reached the stand-in once no call is on its way.
    ASSERT_TRUE (testsupport::handlePostedMessages());
    ASSERT_TRUE (JsonRpcClient::waitForCallsInFlight (30000));
    ASSERT_TRUE (runUntil ([&] { return loginsReceived() >= 1; })) << rig.backend.getLog();
    EXPECT_EQ (loginsReceived(), 1) << rig.backend.getLog();
}

// The chat card's Sign In after a turn that needed a provider's sign-in signs in to that provider,
// here the one the stand-in's directive acted the turn out for while the local planner was chosen.
TEST_F (ProvidersStandIn, TheChatCardsSignInSignsInToTheProviderADirectiveActedOutMovingThePointer)
{
    signInFromTheChatCard ("orvane_local", "#auth make it brighter");
}

// The providers page's Sign In goes through the chat card's throttle: clicks in quick succession
// send one login, each later click says it was held back, and the chat says how the login went.
TEST_F (ProvidersStandIn, ThePageSignInIsThrottledLikeTheCardsAndSaysWhatHappenedMovingThePointer)
{
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    testsupport::UserInput::showOnDesktop (*rig.window);
    panel().openAgentSettings (true);
    ASSERT_TRUE (runUntil ([&] { return panel().getAgentSettingsDialog() != nullptr && tab().findAcpRow ("demo_acp") != nullptr; },
                           30000))
        << rig.backend.getLog();

    const auto started = juce::Time::getMillisecondCounter();
    constexpr int clicks = 5;

    for (int i = 0; i < clicks; ++i)
    {
        SCOPED_TRACE (i);
        // The row is rebuilt by the settings reply a login brings, so it is looked up for each click.
        ASSERT_TRUE (runUntil ([&]
                               {
                                   auto* row = tab().findAcpRow ("demo_acp");
                                   return row != nullptr && row->getSignInButton().getButtonText() == "Sign In"
                                          && row->getSignInButton().isShowing();
                               },
                               30000));
        display.click (tab().findAcpRow ("demo_acp")->getSignInButton());
        ASSERT_TRUE (runUntil ([&] { return tab().getStatusLine().getText().startsWith ("Login demo_acp"); }, 30000))
            << tab().getStatusLine().getText();

        if (i == 0)
        {
            EXPECT_TRUE (tab().getStatusLine().getText().contains ("[authenticated]")) << tab().getStatusLine().getText();
            EXPECT_EQ (panel().getStatusText(), "Status: Sign In: demo_acp");
            EXPECT_TRUE (panel().getStatusDetail().startsWith ("Signed in to Demo ACP Agent")) << panel().getStatusDetail();
        }

        tab().setStatusText ({}, juce::Colours::transparentBlack);
    }

    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - started);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    ASSERT_TRUE (JsonRpcClient::waitForCallsInFlight (30000));
    EXPECT_LE (loginsReceived(), 1 + elapsed / 3000) << "clicks over " << elapsed << " ms";
    EXPECT_GE (loginsReceived(), 1);
    testsupport::writeSnapshot (panel().getAgentSettingsDialog()->getContent(), "providers_sign_in_throttled");
}

TEST_F (ProvidersStandIn, WithoutASecretServiceTheRowSaysTheKeyLastsUntilTheBackendStops)
{
    auto* row = openByokRow();
    ASSERT_NE (row, nullptr) << rig.backend.getLog();
    EXPECT_EQ (row->getKeyField().getTextToShowWhenEmpty(), "Paste API key (kept until the backend stops)");
    EXPECT_TRUE (tab().getStatusLine().getText().contains ("memory until it stops")) << tab().getStatusLine().getText();

    saveKey();
    row = tab().findByokRow ("demo_byok");
    EXPECT_EQ (row->getKeyField().getTextToShowWhenEmpty(), "Key kept until the backend stops (enter new to replace)");
    EXPECT_TRUE (row->getStatusLabel().getText().startsWith ("[Key Saved")) << row->getStatusLabel().getText();
    testsupport::writeSnapshot (*panel().getAgentSettingsDialog(), "providers_key_in_memory");
    expectKeyWrittenNowhere();

    // And so it is: after a restart the key is gone.
    restart();
    row = openByokRow();
    ASSERT_NE (row, nullptr) << rig.backend.getLog();
    EXPECT_EQ (row->getStatusLabel().getText(), "[Missing Key]");
    EXPECT_FALSE (row->getClearKeyButton().isEnabled());
}

TEST_F (ProvidersStandInWithAPrivateKeyring, AKeySavedInTheSecretServiceIsThereAfterARestart)
{
    auto* row = openByokRow();
    ASSERT_NE (row, nullptr) << rig.backend.getLog();
    EXPECT_EQ (row->getKeyField().getTextToShowWhenEmpty(), "Paste API key (stored in OS Credential Manager)")
        << rig.backend.getLog();

    saveKey();
    row = tab().findByokRow ("demo_byok");
    EXPECT_EQ (row->getKeyField().getTextToShowWhenEmpty(), "Key saved in OS Credential Manager (enter new to replace)");
    expectKeyWrittenNowhere();

    restart();
    row = openByokRow();
    ASSERT_NE (row, nullptr) << rig.backend.getLog();
    EXPECT_TRUE (row->getStatusLabel().getText().startsWith ("[Key Saved")) << row->getStatusLabel().getText();
    EXPECT_TRUE (row->getClearKeyButton().isEnabled());
    testsupport::writeSnapshot (*panel().getAgentSettingsDialog(), "providers_key_in_keyring_after_restart");

    // Test probes the stored key; Clear Key takes it out of the keyring for good.
    ASSERT_NO_FATAL_FAILURE (clickRowButton (&Tab::ByokProviderRow::getTestButton));
    ASSERT_TRUE (runUntil ([&] { return tab().getStatusLine().getText().startsWith ("Probe demo_byok [ready]"); }))
        << tab().getStatusLine().getText();
    ASSERT_NO_FATAL_FAILURE (clickRowButton (&Tab::ByokProviderRow::getClearKeyButton));
    ASSERT_TRUE (runUntil ([&]
                           {
                               auto* r = tab().findByokRow ("demo_byok");
                               return r != nullptr && ! r->getClearKeyButton().isEnabled();
                           }));
    restart();
    row = openByokRow();
    ASSERT_NE (row, nullptr) << rig.backend.getLog();
    EXPECT_EQ (row->getStatusLabel().getText(), "[Missing Key]");
    expectKeyWrittenNowhere();
}

namespace
{
/** Runs a command of the private keyring's session and waits for it; its exit code. */
int runKeyringCommand (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, 0))
        return -1;

    process.waitForProcessToFinish (30000);
    return (int) process.getExitCode();
}
} // namespace

// A keyring locked when the backend starts holds the stored key back: the row says the keyring is
// locked (not that the key is missing), and once it is unlocked the next open of the page finds the key.
TEST_F (ProvidersStandInWithAPrivateKeyring, AKeyInALockedKeyringIsSaidSoAndReadOnceItIsUnlocked)
{
    ASSERT_NE (openByokRow(), nullptr) << rig.backend.getLog();
    saveKey();

    // Quit, lock the keyring as a screen lock does, start again.
    panel().closeAgentSettings();
    ASSERT_TRUE (rig.closeForRestart());
    ASSERT_EQ (runKeyringCommand ({ "gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                                    "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                                    "['/org/freedesktop/secrets/collection/login']" }),
               0);
    restartedState = std::make_unique<AppState> (rig.temp.getChildFile ("settings-after-restart.xml"));
    ASSERT_TRUE (rig.reopen (*restartedState, output)) << rig.backend.getLog();

    auto* row = openByokRow();
    ASSERT_NE (row, nullptr) << rig.backend.getLog();
    EXPECT_EQ (row->getStatusLabel().getText(), "[Keyring Locked]") << rig.backend.getLog();
    EXPECT_TRUE (row->getStatusLabel().getTooltip().contains ("Unlock it")) << row->getStatusLabel().getTooltip();
    EXPECT_FALSE (row->getClearKeyButton().isEnabled());
    testsupport::writeSnapshot (*panel().getAgentSettingsDialog(), "providers_keyring_locked");

    // Unlocked with the keyring's password; the page, opened again, reads the key.
    // The daemon started again in the keyring's own home, as a login does, with its password.
    const auto* keyringHome = std::getenv ("ORVANE_TEST_KEYRING_HOME");
    ASSERT_NE (keyringHome, nullptr);
    ASSERT_EQ (runKeyringCommand ({ "sh", "-c",
                                    "export HOME=\"$1\" XDG_DATA_HOME=\"$1/.local/share\" XDG_RUNTIME_DIR=\"$1/runtime\"; "
                                    "printf %s orvane-test-keyring | gnome-keyring-daemon --replace --unlock "
                                    "--components=secrets >/dev/null",
                                    "unlock", keyringHome }),
               0);
    ASSERT_TRUE (runUntil ([] { return runKeyringCommand ({ "secret-tool", "lookup", "service", "harmoback", "provider_id",
                                                            "demo_byok" }) == 0; },
                           30000));
    panel().closeAgentSettings();
    ASSERT_NE (openByokRow(), nullptr) << rig.backend.getLog();
    ASSERT_TRUE (runUntil ([&]
                           {
                               auto* r = tab().findByokRow ("demo_byok");
                               return r != nullptr && r->getStatusLabel().getText().startsWith ("[Key Saved");
                           },
                           30000))
        << tab().findByokRow ("demo_byok")->getStatusLabel().getText() << "\n" << rig.backend.getLog();
    EXPECT_TRUE (tab().findByokRow ("demo_byok")->getClearKeyButton().isEnabled());
    expectKeyWrittenNowhere();
}
