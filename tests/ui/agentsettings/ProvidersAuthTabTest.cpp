/*
 * Drives the providers page of the real settings dialog from both sides. Backend messages go in as
 * JSON through the content's onAgentSettings... methods, and simulated clicks and typing go in
 * through the controls. What the page would send is caught by callbacks on the link and stored in
 * string arrays, which the tests compare together with labels, colours and the status line. A
 * snapshot rebuilds the rows, so rows are looked up by id again after one instead of being held.
 * Most tests start by loading the shared snapshot and then act on its rows.
 */
#include "ui/agentsettings/AcpProviderRow.h"
#include "ui/agentsettings/AgentSettingsDialogWindow.h"
#include "ui/agentsettings/ByokProviderRow.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/PostedMessages.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;
using Tab = AgentSettingsContent::ProvidersAuthTab;

namespace
{
// Yields three BYOK rows (x, kept, free) and two ACP rows (h, off). Both orvane_local entries are
// left out, whatever the letter case of their driver kind, as are the unknown kind and the plain
// string. "acp_hosts" is there to show that it is ignored once "provider_instances" exists.
// Changing an entry shifts the counts and row indexes that the tests below rely on.
const char* const snapshot = R"({
  "provider_instances": [
    {"provider_id": "orvane_local", "driver_kind": "orvane_local", "display_name": "Local"},
    {"provider_id": "hidden", "driver_kind": "ORVANE_LOCAL"},
    {"provider_id": "x", "driver_kind": "byok_http", "display_name": "X Cloud", "model_id": "m1"},
    {"provider_id": "kept", "driver_kind": "BYOK_HTTP", "display_name": "Kept", "has_api_key": true, "custom": true},
    {"provider_id": "free", "driver_kind": "byok_http", "requires_api_key": false, "enabled": true},
    {"provider_id": "h", "driver_kind": "acp_stdio", "display_name": "Host", "command": "host-cli",
     "auth_status": "AUTH_REQUIRED", "auth_methods": [{"id": " "}, {"id": "browser"}]},
    {"provider_id": "off", "driver_kind": "acp_stdio", "auth_status": "ready", "enabled": false},
    {"provider_id": "odd", "driver_kind": "something_else"},
    "not an object"
  ],
  "acp_hosts": [{"host_id": "ignored"}]
})";

/** The settings dialog on the desktop, its link recording what would go to the backend. */
class ProvidersAuthTabTest : public ::testing::Test
{
protected:
    // The link is wired before the dialog is shown, and messages posted by showing it are run
    // here, so a test begins with nothing from the opening still queued.
    void SetUp() override
    {
        auto& link = content().getLink();
        link.rpcClient = &client;
        link.onSettingsUpdate = [this] (const juce::String& json) { updates.add (json); };
        link.onProviderProbe = [this] (const juce::String& id) { probes.add (id); };
        link.onProviderLogin = [this] (const juce::String& id, const juce::String& method) { logins.add (id + "/" + method); };
        // Saved and deleted keys share one list, "x=k" and "kept deleted", so their relative order
        // can be checked too.
        link.onProviderKeySet = [this] (const juce::String& id, const juce::String& key) { keys.add (id + "=" + key); };
        link.onProviderKeyDelete = [this] (const juce::String& id) { keys.add (id + " deleted"); };
        dialog.setVisible (true);
        testsupport::runMessagesPostedSoFar();
    }

    AgentSettingsContent& content() { return dialog.getContent(); }
    Tab& tab() { return *content().getProvidersTab(); }
    // The id must belong to a row on the page, since the pointer is dereferenced unchecked. The
    // reference is good until the next snapshot. Tests that expect no row call findByokRow or
    // findAcpRow directly.
    Tab::ByokProviderRow& byok (const char* id) { return *tab().findByokRow (id); }
    Tab::AcpProviderRow& acp (const char* id) { return *tab().findAcpRow (id); }
    juce::String status() { return tab().getStatusLine().getText(); }
    juce::Colour statusColour() { return tab().getStatusLine().findColour (juce::Label::textColourId); }

    void scrollTo (juce::Component& c)
    {
        // Uses the Y of the control's parent, so it is right where that parent lies directly in
        // the scrolled page. With the parent at 300 the view starts at 280, and jmax stops it
        // going above the top.
        tab().getViewport().setViewPosition (0, juce::jmax (0, c.getParentComponent()->getY() - 20));
        testsupport::runMessagesPostedSoFar();
    }

    /** A click into the field, as a hand gives it, then the text after what it held. */
    void typeInto (juce::TextEditor& editor, const juce::String& text)
    {
        // A click lands on what is shown at its place: bring the field into the page's view first.
        auto& viewport = tab().getViewport();
        // The field's bounds are converted to the coordinates of the scrolled page, the same ones
        // getViewArea uses. A field that is partly cut off fails the contains test and is scrolled
        // into view as well.
        const auto area = viewport.getViewedComponent()->getLocalArea (&editor, editor.getLocalBounds());
        if (! viewport.getViewArea().contains (area))
        {
            viewport.setViewPosition (0, juce::jmax (0, area.getY() - 20));
            testsupport::runMessagesPostedSoFar();
        }
        // A failed ASSERT leaves just this helper, and the calling test carries on with its next
        // line.
        ASSERT_TRUE (UserInput::clickToFocus (editor));
        const auto before = editor.getText();
        UserInput::type (editor, text);
        // Text is added to what the field holds, so a caller that wants fresh content clears the
        // field first.
        ASSERT_EQ (editor.getText(), before + text);
    }

    // Declared before the dialog and therefore destroyed after it, because the dialog's link keeps
    // a raw pointer to this client. Tests go offline by clearing its networkEnabled flag.
    AgentBridgeClient client{ "http://127.0.0.1:1" };
    AgentSettingsDialogWindow dialog;
    juce::StringArray updates, probes, logins, keys;
};
/** Typing needs the display's keyboard focus, which windows of tests running beside it could take. */
class ProvidersAuthTabTypingOnItsOwnDisplay : public ProvidersAuthTabTest
{
};
} // namespace

TEST_F (ProvidersAuthTabTest, SnapshotRowsShowTheirConfiguredState)
{
    content().onAgentSettingsSnapshot (snapshot);
    ASSERT_EQ (tab().getNumByokRows(), 3);
    ASSERT_EQ (tab().getNumAcpRows(), 2);
    EXPECT_EQ (tab().findByokRow ("orvane_local"), nullptr);
    EXPECT_EQ (tab().findByokRow ("hidden"), nullptr);
    EXPECT_EQ (tab().findAcpRow ("ignored"), nullptr);

    struct Expect
    {
        // Points into a live row, so the table must be used up before the next snapshot replaces
        // the rows.
        juce::Label* label;
        const char* text;
        juce::uint32 colour;
    };
    // x does not say whether it needs a key, which counts as needing one. "AUTH_REQUIRED" is
    // matched in any letter case. For "off", being disabled outranks its "ready" status.
    const Expect expected[] = {
        { &byok ("x").getStatusLabel(), "[Missing Key]", 0xffffc107 },
        { &byok ("kept").getStatusLabel(), "[Key Saved]", 0xff4caf50 },
        { &byok ("free").getStatusLabel(), "[Key Optional]", 0xff4caf50 },
        { &acp ("h").getStatusLabel(), "[Sign In]", 0xffffc107 },
        { &acp ("off").getStatusLabel(), "[Disabled]", 0xffa6a6b2 },
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.text);
        EXPECT_EQ (e.label->getText(), e.text);
        EXPECT_EQ (e.label->findColour (juce::Label::textColourId), juce::Colour (e.colour));
    }

    // The model id follows the name in brackets when there is one. "free" has neither name nor
    // model, so its bare id is shown.
    EXPECT_EQ (byok ("x").getToggle().getButtonText(), "X Cloud (m1)");
    // x has no "enabled" entry, and a missing one counts as on.
    EXPECT_TRUE (byok ("x").getToggle().getToggleState());
    EXPECT_EQ (byok ("free").getToggle().getButtonText(), "free");
    EXPECT_EQ (acp ("h").getToggle().getButtonText(), "Host  [host-cli]");
    EXPECT_FALSE (acp ("off").getToggle().getToggleState());
    // Clearing a key requires a stored one, and removal is offered for custom entries: "kept" has
    // both, x neither.
    EXPECT_FALSE (byok ("x").getClearKeyButton().isEnabled());
    EXPECT_TRUE (byok ("kept").getClearKeyButton().isEnabled());
    EXPECT_EQ (byok ("x").getKeyField().getTextToShowWhenEmpty(), "Paste API key (stored in OS Credential Manager)");
    EXPECT_EQ (byok ("kept").getKeyField().getTextToShowWhenEmpty(), "Key saved in OS Credential Manager (enter new to replace)");
    EXPECT_FALSE (byok ("x").getRemoveButton().isVisible());
    EXPECT_TRUE (byok ("kept").getRemoveButton().isVisible());
    // The first auth method of h has a blank id and is skipped.
    EXPECT_EQ (tab().authMethodFor ("h"), "browser");

    // Rows stack under their headings in display order at their heights.
    const auto& rows = tab().getDynamicRows();
    // Headings are part of the list: index 0 is the BYOK heading, 1 to 3 its rows, 4 the ACP
    // heading, 5 and 6 its rows, which makes seven.
    ASSERT_EQ (rows.size(), 7);
    EXPECT_EQ (rows[1], &byok ("x"));
    EXPECT_EQ (rows[1]->getHeight(), 62);
    EXPECT_EQ (rows[5]->getHeight(), 32);
    // The gap between neighbours is 4 pixels, here measured from the ACP heading to its first row.
    EXPECT_EQ (rows[5]->getY(), rows[4]->getBottom() + 4);
    testsupport::writeSnapshot (dialog, "agent_settings_providers_rows");

    // An empty list shows both empty states and ignores the older host list.
    content().onAgentSettingsSnapshot (R"({"provider_instances": [], "acp_hosts": [{"host_id": "a"}]})");
    // Two headings, each followed by a label with its empty text, so the texts sit at 1 and 3.
    ASSERT_EQ (tab().getDynamicRows().size(), 4);
    EXPECT_EQ (dynamic_cast<juce::Label*> (tab().getDynamicRows()[1])->getText(),
               "No BYOK HTTP providers configured yet. Add one below or from the Registry.");
    EXPECT_EQ (dynamic_cast<juce::Label*> (tab().getDynamicRows()[3])->getText(),
               "No ACP CLI hosts configured. Add from Registry or define a custom ACP CLI below.");
    EXPECT_EQ (tab().getNumAcpRows(), 0);
}

TEST_F (ProvidersAuthTabTest, TheKeyWordingFollowsWhereTheBackendSaysItKeepsKeys)
{
    struct Case
    {
        const char* storage; // nullptr: the snapshot does not say
        const char* empty;
        const char* kept;
        const char* statusStart;
    };
    // A backend that does not name its storage gets the same wording as "os_credential_store".
    const Case cases[] = {
        { nullptr, "Paste API key (stored in OS Credential Manager)",
          "Key saved in OS Credential Manager (enter new to replace)", "API keys are stored in OS Credential Manager" },
        { "os_credential_store", "Paste API key (stored in OS Credential Manager)",
          "Key saved in OS Credential Manager (enter new to replace)", "API keys are stored in OS Credential Manager" },
        { "memory", "Paste API key (kept until the backend stops)",
          "Key kept until the backend stops (enter new to replace)", "API keys are kept in the backend's memory until it stops" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storage != nullptr ? c.storage : "(not said)");
        // Parsed anew on each pass, so the storage set for one case cannot leak into the next.
        auto settings = util::parseJson (snapshot);

        if (c.storage != nullptr)
            settings.getDynamicObject()->setProperty ("api_key_storage", c.storage);

        content().onAgentSettingsSnapshot (util::toJson (settings, false));
        EXPECT_EQ (byok ("x").getKeyField().getTextToShowWhenEmpty(), c.empty);
        EXPECT_EQ (byok ("kept").getKeyField().getTextToShowWhenEmpty(), c.kept);
        // Just the start is pinned. All cases run in one dialog, so the last one also shows that a
        // snapshot may replace the page's own storage notice.
        EXPECT_TRUE (status().startsWith (c.statusStart)) << status();
    }

    // A status the user was shown is not overwritten by a snapshot.
    tab().setStatusText ("Probe x [ready]", juce::Colours::green);
    content().onAgentSettingsSnapshot (snapshot);
    EXPECT_EQ (status(), "Probe x [ready]");
}

TEST_F (ProvidersAuthTabTest, TogglesAndRemovalsSendOneActionEach)
{
    // Without "provider_instances" the older "acp_hosts" list is read. An entry that has just a
    // host_id is a legacy row. One with a provider_id is a normal instance and its host_id is not
    // used.
    content().onAgentSettingsSnapshot (R"({"acp_hosts": [{"host_id": "legacy", "custom": true},
                                                         {"provider_id": "modern", "host_id": "ignored", "custom": true}]})");
    ASSERT_TRUE (acp ("legacy").isLegacy());
    ASSERT_FALSE (acp ("modern").isLegacy());
    EXPECT_EQ (acp ("legacy").getStatusLabel().getText(), "[Setup]");

    // Both rows start enabled, so the first click sends false. Legacy rows use the acp_host
    // actions with a host_id, the others the provider_instance actions with a provider_id.
    UserInput::click (acp ("legacy").getToggle());
    UserInput::click (acp ("modern").getToggle());
    UserInput::click (acp ("legacy").getRemoveButton());
    UserInput::click (acp ("modern").getRemoveButton());
    EXPECT_EQ (updates, juce::StringArray ({ R"({"toggle_acp_host": {"host_id": "legacy", "enabled": false}})",
                                              R"({"toggle_provider_instance": {"provider_id": "modern", "enabled": false}})",
                                              R"({"remove_acp_host": "legacy"})",
                                              R"({"remove_provider_instance": "modern"})" }));

    // The label waits for the next snapshot.
    EXPECT_EQ (acp ("legacy").getStatusLabel().getText(), "[Setup]");

    // The new snapshot replaces the ACP-only rows, and the recorded actions are dropped so that
    // the BYOK toggle is compared alone.
    content().onAgentSettingsSnapshot (snapshot);
    updates.clear();
    UserInput::click (byok ("x").getToggle());
    EXPECT_EQ (updates, juce::StringArray ({ R"({"toggle_provider_instance": {"provider_id": "x", "enabled": false}})" }));

    // Offline, the change does not leave and the status line says so.
    client.networkEnabled = false;
    UserInput::click (byok ("kept").getRemoveButton());
    // The one entry is still the toggle sent before going offline.
    EXPECT_EQ (updates.size(), 1);
    EXPECT_EQ (status(), "Backend offline - not sent");
    EXPECT_EQ (statusColour(), juce::Colour (0xfff44336));
}

TEST_F (ProvidersAuthTabTypingOnItsOwnDisplay, SaveKeySendsTheTrimmedKeyOnceAndEmptiesTheField)
{
    content().onAgentSettingsSnapshot (snapshot);
    auto& field = byok ("x").getKeyField();

    // Blanks only: nothing happens and the blanks stay.
    typeInto (field, "   ");
    // The key is trimmed before it is judged, so three blanks count as no key and the save stops
    // before the field is emptied.
    UserInput::click (byok ("x").getSaveKeyButton());
    EXPECT_TRUE (keys.isEmpty());
    EXPECT_EQ (field.getText(), "   ");

    field.clear();
    typeInto (field, "  k  ");
    // The field itself keeps the blanks, so the "k" recorded below was trimmed by the save, not
    // while typing.
    EXPECT_EQ (field.getText(), "  k  ");
    UserInput::click (byok ("x").getSaveKeyButton());
    EXPECT_EQ (keys, juce::StringArray ({ "x=k" }));
    // The field is emptied right after sending, without waiting for a reply.
    EXPECT_TRUE (field.isEmpty());
    EXPECT_EQ (status(), "Saving API key for X Cloud...");
    EXPECT_EQ (statusColour(), juce::Colour (0xffa6a6b2));

    UserInput::click (byok ("kept").getClearKeyButton());
    // StringArray gives an empty string for an index past its end, so a missing deletion fails
    // this comparison instead of crashing.
    EXPECT_EQ (keys[1], "kept deleted");
    EXPECT_EQ (status(), "Clearing API key for Kept...");
}

TEST_F (ProvidersAuthTabTest, ProbeRepliesShowInTheStatusLineAndTheRow)
{
    content().onAgentSettingsSnapshot (snapshot);

    struct Case
    {
        const char* reply;
        const char* text;
        juce::uint32 colour;
    };
    // The status is shown in lower case, and the latency is added when the reply has one. An
    // unavailable provider shows its detail in red instead, and a reply without an id is worded as
    // "provider". A status the page does not know, such as "busy", gets the neutral text colour.
    const Case cases[] = {
        { R"({"provider_id": "x", "available": true, "auth_status": "READY", "latency_ms": 120})", "Probe x [ready] (120ms)", 0xff4caf50 },
        { R"({"available": false, "status_detail": "nobody"})", "Probe provider: nobody", 0xfff44336 },
        { R"({"provider_id": "h", "available": true, "auth_status": "auth_required"})", "Probe h [auth_required]", 0xffffc107 },
        { R"({"provider_id": "q", "available": true, "auth_status": "busy"})", "Probe q [busy]", 0xffe6e6ec },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        content().onAgentSettingsProbeResult (c.reply);
        EXPECT_EQ (status(), c.text);
        EXPECT_EQ (statusColour(), juce::Colour (c.colour));
    }
    // The later replies named other ids, so x still shows the outcome of the first.
    EXPECT_EQ (byok ("x").getStatusLabel().getText(), "[Ready]");
    EXPECT_EQ (acp ("h").getStatusLabel().getText(), "[Sign In]");

    // "ready" without availability and unknown statuses leave the row's label.
    content().onAgentSettingsProbeResult (R"({"provider_id": "kept", "available": false, "auth_status": "ready"})");
    EXPECT_EQ (byok ("kept").getStatusLabel().getText(), "[Key Saved]");
    content().onAgentSettingsProbeResult (R"({"provider_id": "kept", "available": true, "auth_status": "ready"})");
    // Because a key is stored for "kept", readiness is joined to that fact. x, which has none,
    // showed a plain "[Ready]".
    EXPECT_EQ (byok ("kept").getStatusLabel().getText(), "[Key Saved | Ready]");
    // The same status reads differently by kind of row: "[Auth Failed]" on a BYOK row, "[Sign In]"
    // on an ACP row. No "available" entry is needed for it.
    content().onAgentSettingsProbeResult (R"({"provider_id": "x", "auth_status": "auth_required"})");
    EXPECT_EQ (byok ("x").getStatusLabel().getText(), "[Auth Failed]");
    content().onAgentSettingsProbeResult (R"({"provider_id": "off", "auth_status": "not_installed"})");
    // A missing program replaces even the "[Disabled]" label this row had from the snapshot.
    EXPECT_EQ (acp ("off").getStatusLabel().getText(), "[Not Installed]");

    // Sign-in replies: status line colours and the button restored.
    UserInput::click (acp ("h").getSignInButton());
    // The method sent with the login is the one picked from the snapshot, "browser".
    EXPECT_EQ (logins, juce::StringArray ({ "h/browser" }));
    EXPECT_EQ (acp ("h").getSignInButton().getButtonText(), "Opening...");
    EXPECT_EQ (status(), "Launching Sign In for Host...");
    // While the button reads "Opening..." another click sends no second login.
    UserInput::click (acp ("h").getSignInButton());
    EXPECT_EQ (logins.size(), 1);
    // The reply's id selects the row whose button is freed again. The status is put in lower case,
    // and its message follows a colon.
    content().onAgentSettingsLoginResult (R"({"provider_id": "h", "status": "Authenticated", "message": "done"})");
    EXPECT_EQ (status(), "Login h [authenticated]: done");
    EXPECT_EQ (statusColour(), juce::Colour (0xff4caf50));
    EXPECT_TRUE (acp ("h").getSignInButton().isEnabled());
    EXPECT_EQ (acp ("h").getSignInButton().getButtonText(), "Sign In");
    // With no id and no message the line falls back to "provider" and ends after the status.
    content().onAgentSettingsLoginResult (R"({"status": "needs_api_key"})");
    EXPECT_EQ (status(), "Login provider [needs_api_key]");
    EXPECT_EQ (statusColour(), juce::Colour (0xffffc107));
}

TEST_F (ProvidersAuthTabTest, ATestStaysBusyUntilItsReplyOrItsDeadline)
{
    content().onAgentSettingsSnapshot (snapshot);
    // Held as a pointer so that it can be aimed at the rebuilt row further down; the old button
    // must not be touched after the second snapshot.
    auto* test = &byok ("x").getTestButton();
    UserInput::click (*test);
    EXPECT_EQ (status(), "Testing X Cloud...");
    EXPECT_EQ (test->getButtonText(), "Testing...");
    EXPECT_FALSE (test->isEnabled());

    // A second click finds the probe pending, also on a row rebuilt by a new snapshot.
    UserInput::click (*test);
    content().onAgentSettingsSnapshot (snapshot);
    test = &byok ("x").getTestButton();
    // The pending state is kept by provider id outside the row, which is how the new button comes
    // up busy.
    EXPECT_EQ (test->getButtonText(), "Testing...");
    UserInput::click (*test); // read by the time the click returns
    // Three clicks in all, one probe sent.
    EXPECT_EQ (probes, juce::StringArray ({ "x" }));

    UserInput::click (acp ("h").getTestButton());
    EXPECT_EQ (status(), "Probing Host...");
    // A reply settles just the provider it names: h is free again while x stays pending, which the
    // deadline check below depends on.
    content().onAgentSettingsProbeResult (R"({"provider_id": "h", "available": true, "auth_status": "ready"})");
    EXPECT_EQ (acp ("h").getTestButton().getButtonText(), "Test");

    // Nothing answers x: after its 25 s the button is free again, with no message.
    const auto before = status();
    // The limit has to outlast the 25 s deadline. The row is looked up on each turn of the loop
    // instead of using the old pointer.
    ASSERT_TRUE (runUntil ([&] { return byok ("x").getTestButton().isEnabled(); }, 60000));
    EXPECT_EQ (byok ("x").getTestButton().getButtonText(), "Test");
    EXPECT_FALSE (tab().isProbePending ("x"));
    // The line still holds the result for h, so running out of time wrote nothing over it.
    EXPECT_EQ (status(), before);
}

TEST_F (ProvidersAuthTabTest, RegistryEntriesFillTheComboAndAddFromIt)
{
    // Before the registry arrives the button does nothing.
    scrollTo (tab().getAddRegistryButton());
    // The combo is still empty here, so there is no entry to add and no update is recorded.
    UserInput::click (tab().getAddRegistryButton());
    EXPECT_TRUE (updates.isEmpty());
    EXPECT_EQ (tab().getRegistryBox().getTextWhenNothingSelected(), "Loading ACP / BYOK Registry...");

    content().onAgentSettingsRegistry (R"({"entries": [
        {"registry_id": "", "display_name": "Nameless"},
        {"registry_id": "a", "display_name": "A", "driver_kind": "byok_http", "provider_preset": "openai_api",
         "installed": true, "base_url": "https://a.invalid/v1", "default_model": "m"},
        {"registry_id": "g", "driver_kind": "acp_stdio", "command": "gem", "args": ["--acp", 2]},
        {"registry_id": "c", "display_name": "C", "driver_kind": "byok_http", "provider_preset": "openai_compatible"}]})");
    auto& box = tab().getRegistryBox();
    // The entry with an empty registry_id is left out, which makes three of four.
    ASSERT_EQ (box.getNumItems(), 3);
    // Item indexes start at 0 but the ids at 1, so the entry at index 0 has id 1, and that one is
    // selected on arrival. "(Added)" marks an installed entry, yet it can still be added again
    // below.
    EXPECT_EQ (box.getItemText (0), "A [BYOK] (Added)");
    EXPECT_EQ (box.getItemText (1), "g [ACP]");
    EXPECT_EQ (box.getSelectedId(), 1);

    UserInput::click (tab().getAddRegistryButton());
    // No change notification is needed, because the click reads the current selection itself.
    box.setSelectedId (2, juce::dontSendNotification);
    UserInput::click (tab().getAddRegistryButton());
    box.setSelectedId (3, juce::dontSendNotification);
    UserInput::click (tab().getAddRegistryButton());
    ASSERT_EQ (updates.size(), 3);
    // Fields the entry does not have are still sent, here "command" as an empty string and "args"
    // as an empty list.
    EXPECT_EQ (updates[0],
               R"({"upsert_provider_instance": {"provider_id": "a", "display_name": "A", "driver_kind": "byok_http", )"
               R"("provider_preset": "openai_api", "command": "", "args": [], "base_url": "https://a.invalid/v1", )"
               R"("model_id": "m", "requires_api_key": true, "enabled": true, "custom": true}})");
    // The numeric argument 2 is sent as a string.
    EXPECT_TRUE (updates[1].contains (R"("args": ["--acp", "2"])")) << updates[1];
    // Here the key need comes from kind and preset: false for an ACP entry and for
    // "openai_compatible", true for "openai_api" above.
    EXPECT_TRUE (updates[1].contains (R"("requires_api_key": false)"));
    EXPECT_TRUE (updates[2].contains (R"("requires_api_key": false)"));
    EXPECT_EQ (status(), "Added from Registry: C");
    // Adding leaves the selection where it was.
    EXPECT_EQ (box.getSelectedId(), 3);

    // A registry that arrived empty is told apart from one still loading by the placeholder text.
    content().onAgentSettingsRegistry (R"({"entries": []})");
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No registry entries available");
}

TEST_F (ProvidersAuthTabTypingOnItsOwnDisplay, TheAddFormsBuildInstancesFromWhatIsTyped)
{
    auto& t = tab();
    scrollTo (t.getAddByokButton());
    // Before anything is chosen, the hints are already those of the initial preset.
    EXPECT_EQ (t.getModelIdEditor().getTextToShowWhenEmpty(), "Model ID (default: gemini-2.5-flash)");

    // No name: nothing is sent or shown.
    UserInput::click (t.getAddByokButton());
    EXPECT_TRUE (updates.isEmpty());

    typeInto (t.getInstanceNameEditor(), "My Remote 26B");
    typeInto (t.getModelIdEditor(), "typed");
    // The synchronous notification runs the preset's change handler before the next line, so the
    // hints can be checked at once.
    t.getPresetBox().setSelectedId (4, juce::sendNotificationSync);
    // Another preset changes the hints, never the typed text.
    EXPECT_EQ (t.getModelIdEditor().getText(), "typed");
    EXPECT_EQ (t.getBaseUrlEditor().getTextToShowWhenEmpty(), "Base URL (e.g. http://127.0.0.1:8080/v1)");
    // Emptied so that the preset's default model is what gets sent; otherwise "typed" would be
    // used.
    t.getModelIdEditor().clear();
    UserInput::click (t.getAddByokButton());
    ASSERT_EQ (updates.size(), 1);
    EXPECT_EQ (updates[0],
               R"({"upsert_provider_instance": {"provider_id": "my_remote_26b", "display_name": "My Remote 26B", )"
               R"("driver_kind": "byok_http", "provider_preset": "openai_compatible", "base_url": "http://127.0.0.1:8080/v1", )"
               R"("model_id": "gemma-4-26b-it", "requires_api_key": false, "enabled": true, "custom": true}})");
    EXPECT_EQ (status(), "Added BYOK provider instance: My Remote 26B");
    EXPECT_EQ (statusColour(), juce::Colour (0xff4caf50));
    // After a successful add the name is cleared but the chosen preset stays, ready for another
    // instance of the same kind.
    EXPECT_TRUE (t.getInstanceNameEditor().isEmpty());
    EXPECT_EQ (t.getPresetBox().getSelectedId(), 4);

    scrollTo (t.getAddAcpButton());
    typeInto (t.getCustomNameEditor(), "Gem Host");
    UserInput::click (t.getAddAcpButton()); // no command yet
    // A name without a command is not enough; the count is still that of the BYOK add.
    EXPECT_EQ (updates.size(), 1);
    typeInto (t.getCommandEditor(), "x --acp -e none");
    typeInto (t.getEnvEditor(), "A=1");
    UserInput::click (t.getAddAcpButton());
    ASSERT_EQ (updates.size(), 2);
    // The update is parsed and checked field by field, which leaves property order out of this
    // comparison.
    const auto sent = util::parseJson (updates[1])["upsert_provider_instance"];
    EXPECT_EQ (sent["provider_id"].toString(), "gem_host");
    EXPECT_EQ (sent["command"].toString(), "x");
    EXPECT_EQ (util::toJson (sent["args"], true), R"(["--acp", "-e", "none"])");
    EXPECT_EQ (sent["env_overrides"]["A"].toString(), "1");
    EXPECT_EQ (status(), "Added custom ACP host: Gem Host");
    EXPECT_TRUE (t.getCommandEditor().isEmpty());
    testsupport::writeSnapshot (dialog, "agent_settings_providers_forms");

    // Offline: no confirmation and the fields keep what was typed.
    client.networkEnabled = false;
    typeInto (t.getInstanceNameEditor(), "Later");
    UserInput::click (t.getAddByokButton());
    // The count does not move, and the name field is not cleared because clearing follows a
    // successful send.
    EXPECT_EQ (updates.size(), 2);
    EXPECT_EQ (status(), "Backend offline - not sent");
    EXPECT_EQ (t.getInstanceNameEditor().getText(), "Later");
}

TEST_F (ProvidersAuthTabTest, TheHighlightPinsTheStemsSectionUntilTheUserScrolls)
{
    content().onAgentSettingsSnapshot (snapshot);
    auto& t = tab();
    auto& viewport = t.getViewport();
    const int pinned = t.getNeuralStemsHeading().getY() - 8;
    // A pinned position of 0 would equal the top of the page, and the checks below could not tell
    // a scroll from none.
    ASSERT_GT (pinned, 0);

    content().highlightProvidersSection();
    EXPECT_EQ (viewport.getViewPositionY(), pinned);
    EXPECT_TRUE (t.isHighlightActive());

    // A relayout while highlighted (a snapshot) scrolls back to the section.
    viewport.setViewPositionQuietly (0, 0);
    // The quiet move to the top does not count as the user's scroll, so the highlight is still
    // active when this relayout happens. The same snapshot gives the same layout, which keeps the
    // pinned value valid.
    content().onAgentSettingsSnapshot (snapshot);
    EXPECT_EQ (viewport.getViewPositionY(), pinned);

    // The user's scroll ends the highlight; relayouts keep the user's place.
    viewport.setViewPosition (0, 40);
    // setViewPosition, unlike the quiet call, is taken as the user's own scroll.
    EXPECT_FALSE (t.isHighlightActive());
    content().onAgentSettingsSnapshot (snapshot);
    // Checked before and again after the posted messages run, since a relayout scrolls both at
    // once and through a message.
    EXPECT_EQ (viewport.getViewPositionY(), 40);
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar()); // the posted re-scroll finds no highlight
    EXPECT_EQ (viewport.getViewPositionY(), 40);
}

TEST (AgentSettingsStatus, ColoursFollowTheTextAndTheErrorFlag)
{
    // Text ending in "..." means work in progress and is grey, with trailing blanks ignored; other
    // text is green. The error flag wins over both, so "Saving..." with the flag set is red.
    const std::tuple<const char*, bool, juce::uint32> cases[] = {
        { "Saving...", false, 0xffa6a6b2 }, { "Saving...  ", false, 0xffa6a6b2 }, { "Saved", false, 0xff4caf50 },
        { "Saving...", true, 0xfff44336 },  { "Failed", true, 0xfff44336 },
    };
    for (const auto& [text, isError, colour] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (AgentSettingsContent::statusColourFor (text, isError), juce::Colour (colour));
    }
}
