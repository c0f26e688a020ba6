/*
 * Exercises the skills and knowledgebase, tools, usage and memory pages without a backend. Each
 * test hands a page a JSON snapshot, reads the rows and widgets built from it, then clicks and
 * compares the JSON strings the test host recorded. Those strings are compared whole, so key order
 * and spacing are part of what is checked. Two rules run through the pages: applying a snapshot
 * sends nothing, and a click sends a message but leaves the list alone until the next snapshot.
 * Row pointers taken from a list therefore hold only until that snapshot.
 */
#include "SettingsTestHost.h"
#include "support/TestSupport.h"
#include "ui/agentsettings/MemoryTab.h"
#include "ui/agentsettings/RemovableToggleRow.h"
#include "ui/agentsettings/SkillsKbTab.h"
#include "ui/agentsettings/ToolsTab.h"
#include "ui/agentsettings/UsagePrivacyTab.h"
#include "util/Json.h"

#include <gtest/gtest.h>

namespace
{
juce::var json (const juce::String& text)
{
    return util::parseJson (text);
}
} // namespace

TEST (SkillsKbTab, IdsKindsAndTheUpdatesOfBothForms)
{
    // Letters become lower case, spaces become underscores, and characters outside a-z, 0-9 and
    // underscore are dropped. "Vocal - Coach" loses its hyphen but keeps both spaces, hence the
    // double underscore, and "Café Mix" loses the é.
    const std::pair<const char*, const char*> ids[] = {
        { "Vocal Stack Coach", "vocal_stack_coach" }, { "Vocal - Coach", "vocal__coach" }, { "Café Mix", "caf_mix" },
        { "x_Y 9", "x_y_9" }
    };
    for (const auto& [name, id] : ids)
        EXPECT_EQ (SkillsKbTab::makeIdFromName (name, "skill_"), id) << name;

    // A name with no usable character falls back to the prefix and six hex digits: 6 + 6 = 12
    // characters for "skill_", 3 + 6 = 9 for "kb_".
    const auto a = SkillsKbTab::makeIdFromName ("!!!", "skill_");
    const auto b = SkillsKbTab::makeIdFromName ("!!!", "kb_");
    EXPECT_TRUE (a.startsWith ("skill_") && a.length() == 12 && a.substring (6).containsOnly ("0123456789abcdef")) << a;
    EXPECT_TRUE (b.startsWith ("kb_") && b.length() == 9) << b;
    // The same name asked for twice must give different digits, or two such entries would share
    // one id.
    EXPECT_NE (a.substring (6), SkillsKbTab::makeIdFromName ("!!!", "skill_").substring (6));

    // The kind follows from the ending of the text alone: ".md" in either case is a Markdown file
    // and everything else is a folder, even "mix.txt". "mdfile" shows that the letters without the
    // dot at the end don't count.
    const std::pair<const char*, const char*> kinds[] = {
        { "/notes/Mix.MD", "markdown_file" }, { "/notes/mix.md", "markdown_file" }, { "/notes", "local_folder" },
        { "/notes/mix.txt", "local_folder" }, { "/notes/mdfile", "local_folder" }
    };
    for (const auto& [path, kind] : kinds)
        EXPECT_EQ (SkillsKbTab::kindForPath (path), kind) << path;

    testsupport::SettingsTestHost host;
    SkillsKbTab tab (host.host);
    // The tab needs a size before the clicks, which go to the place where a button is laid out.
    tab.setSize (656, 480);
    tab.skillNameEditor.setText ("  Vocal Stack Coach ");
    testsupport::clickAndWait (tab.addSkillButton); // no instruction: nothing
    EXPECT_TRUE (host.updates.isEmpty());
    // A refused add leaves the typed text as it was, spaces included, so the user can complete it.
    EXPECT_EQ (tab.skillNameEditor.getText(), "  Vocal Stack Coach ");
    tab.instructionEditor.setText ("Leave 1-3 kHz pocket ");
    testsupport::clickAndWait (tab.addSkillButton);
    tab.kbNameEditor.setText ("Studio Notes");
    tab.pathEditor.setText (" /home/me/notes.MD ");
    testsupport::clickAndWait (tab.addKbButton);
    // Asserted, since the next checks index both entries. The click refused above must not have
    // added a third.
    ASSERT_EQ (host.updates.size(), 2);
    // Name, instruction and path are trimmed before they are sent, and the id is made from the
    // name. The path keeps its own case: "notes.MD" stays so, while its kind is still recognised
    // as Markdown.
    EXPECT_EQ (host.updates[0], R"({"upsert_skill": {"skill_id": "vocal_stack_coach", "name": "Vocal Stack Coach", )"
                                R"("description": "Custom user skill", "enabled": true, "prompt_instructions": "Leave 1-3 kHz pocket"}})");
    EXPECT_EQ (host.updates[1], R"({"upsert_kb": {"kb_id": "studio_notes", "name": "Studio Notes", "description": )"
                                R"("User-added local knowledgebase", "enabled": true, "kind": "markdown_file", "path_or_uri": "/home/me/notes.MD"}})");
    EXPECT_TRUE (tab.skillNameEditor.isEmpty() && tab.instructionEditor.isEmpty() && tab.kbNameEditor.isEmpty()
                 && tab.pathEditor.isEmpty());
}

TEST (SkillsKbTab, RowsComeFromEachSnapshotWithTheirToggleAndRemove)
{
    testsupport::SettingsTestHost host;
    SkillsKbTab tab (host.host);
    tab.setSize (656, 480);
    // The bare 3 is no object and gets no row. The second skill has no "builtin" and an empty
    // description, and the knowledgebase has no description at all.
    tab.setSettings (json (R"({"skills": [
            {"skill_id": "arrangement_coach", "name": "Arrangement coach", "description": "Suggests", "enabled": true, "builtin": true},
            {"skill_id": "vocal_stack_coach", "name": "Vocal Stack Coach", "description": "", "enabled": false}, 3],
        "knowledgebases": [{"kb_id": "mix_notes", "name": "Mix notes", "enabled": true}]})"));

    ASSERT_EQ (tab.listItems.size(), 5); // two headings, three rows
    EXPECT_EQ (dynamic_cast<juce::Label*> (tab.listItems[0])->getText(), "Skills");
    EXPECT_EQ (dynamic_cast<juce::Label*> (tab.listItems[3])->getText(), "Knowledgebases");
    auto* builtin = dynamic_cast<RemovableToggleRow*> (tab.listItems[1]);
    auto* custom = dynamic_cast<RemovableToggleRow*> (tab.listItems[2]);
    auto* kb = dynamic_cast<RemovableToggleRow*> (tab.listItems[4]);
    ASSERT_TRUE (builtin != nullptr && custom != nullptr && kb != nullptr);
    // The description is joined to the name with a dash, and an empty one leaves the name alone
    // with no dash behind it.
    EXPECT_EQ (builtin->getToggle().getButtonText(), "Arrangement coach - Suggests");
    // A builtin skill can be switched but not removed. An entry without the flag counts as the
    // user's own and keeps its button.
    EXPECT_FALSE (builtin->getRemoveButton().isVisible());
    EXPECT_EQ (custom->getToggle().getButtonText(), "Vocal Stack Coach");
    EXPECT_TRUE (custom->getRemoveButton().isVisible());
    // For a tab 656 wide the row comes to 610.
    EXPECT_EQ (tab.listItems[1]->getBounds(), juce::Rectangle<int> (4, 29, 656 - 20 - 18 - 8, 26));

    // Each toggle sends the state it has after the click: the custom skill came in disabled and
    // sends true, the knowledgebase came in enabled and sends false. The remove clicks leave the
    // rows in place, so the pointers still hold.
    testsupport::clickAndWait (custom->getToggle());
    testsupport::clickAndWait (custom->getRemoveButton());
    testsupport::clickAndWait (kb->getToggle());
    testsupport::clickAndWait (kb->getRemoveButton());
    EXPECT_EQ (host.updates.joinIntoString ("\n"),
               "{\"toggle_skill\": {\"skill_id\": \"vocal_stack_coach\", \"enabled\": true}}\n"
               "{\"remove_skill\": \"vocal_stack_coach\"}\n"
               "{\"toggle_kb\": {\"kb_id\": \"mix_notes\", \"enabled\": false}}\n"
               "{\"remove_kb\": \"mix_notes\"}");

    // An object without lists keeps the two headings, while a snapshot that is no object empties
    // the list, headings included.
    tab.setSettings (json ("{}"));
    EXPECT_EQ (tab.listItems.size(), 2);
    tab.setSettings (json ("[]"));
    EXPECT_EQ (tab.listItems.size(), 0);

    // In a row this narrow the remove button takes all 50 pixels and the toggle gets 0 rather than
    // a negative width. The callbacks can stay empty because nothing is clicked.
    RemovableToggleRow narrow ("x", false, true, {}, {});
    narrow.setSize (50, 26);
    EXPECT_EQ (narrow.getRemoveButton().getWidth(), 50);
    EXPECT_EQ (narrow.getToggle().getWidth(), 0);
}

TEST (ToolsTab, PoliciesReadAndWriteAndEachRowChangeSendsItsWholeState)
{
    // Only the exact lower-case "allow" and "deny" select items 1 and 3. Anything else, such as
    // "Allow", "maybe" or an empty text, falls to item 2, Ask, so an unknown policy never reads as
    // permission.
    const std::pair<const char*, int> reads[] = { { "allow", 1 }, { "deny", 3 }, { "ask", 2 }, { "ASK", 2 },
                                                  { "maybe", 2 }, { "Allow", 2 }, { "", 2 } };
    for (const auto& [policy, item] : reads)
        EXPECT_EQ (ToolsTab::ToolRowComponent::policyItemFor (policy), item) << policy;

    testsupport::SettingsTestHost host;
    ToolsTab tab (host.host);
    tab.setSize (656, 480);
    tab.refreshFromSettings (json (R"({"tools": [{"tool_id": "set_bpm", "name": "Set tempo", "enabled": true, "permission_policy": "ASK"},
        {"tool_id": "add_notes", "enabled": false, "permission_policy": "deny"}, "x"]})"));
    // The heading and two rows; the entry "x" is no object and is skipped.
    ASSERT_EQ (tab.children.size(), 3);
    // Setting the toggles and combos from the snapshot must not look like a user's change and send
    // it back.
    EXPECT_TRUE (host.updates.isEmpty());
    auto* tempo = dynamic_cast<ToolsTab::ToolRowComponent*> (tab.children[1]);
    auto* notes = dynamic_cast<ToolsTab::ToolRowComponent*> (tab.children[2]);
    ASSERT_TRUE (tempo != nullptr && notes != nullptr);
    EXPECT_EQ (tempo->policyCombo.getText(), "Ask");
    // A tool without a name shows an empty text; its id is not put in its place.
    EXPECT_EQ (notes->toggle.getButtonText(), "");
    EXPECT_EQ (tempo->getBounds(), juce::Rectangle<int> (4, 29, 656 - 20 - 18 - 8, 28));
    // The combo sits at the right edge, at 610 - 84 = 526, with 2 pixels above and below its 24 in
    // a row of 28.
    EXPECT_EQ (tempo->policyCombo.getBounds(), juce::Rectangle<int> (tempo->getWidth() - 84, 2, 84, 24));

    testsupport::clickAndWait (tempo->toggle);
    // The synchronous notification runs the handler before the call returns, so the updates arrive
    // in the order of these lines.
    tempo->policyCombo.setSelectedId (3, juce::sendNotificationSync);
    notes->policyCombo.setSelectedId (1, juce::sendNotificationSync);
    // Every message carries the row's toggle and policy together. The second one repeats the false
    // set by the click before it, and the "ASK" of the snapshot goes out as "ask" because the text
    // is made from the selected item.
    EXPECT_EQ (host.updates.joinIntoString ("\n"),
               "{\"update_tool\": {\"tool_id\": \"set_bpm\", \"enabled\": false, \"permission_policy\": \"ask\"}}\n"
               "{\"update_tool\": {\"tool_id\": \"set_bpm\", \"enabled\": false, \"permission_policy\": \"deny\"}}\n"
               "{\"update_tool\": {\"tool_id\": \"add_notes\", \"enabled\": false, \"permission_policy\": \"allow\"}}");

    tab.refreshFromSettings (json (R"({"tools": []})"));
    EXPECT_EQ (tab.children.size(), 1);
}

TEST (UsagePrivacyTab, TheReportInItsFixedLayout)
{
    // A missing host list and an empty one differ: without the key only the export line appears,
    // after a blank line, while an empty array also says that no turns are recorded.
    EXPECT_EQ (UsagePrivacyTab::formatReport (json ("{}")), "\nExternal Telemetry Export: DISABLED (local-only)");
    EXPECT_EQ (UsagePrivacyTab::formatReport (json (R"({"hosts": [], "external_telemetry_opt_in": true})")),
               "No per-ACP-host turns recorded yet.\n\nExternal Telemetry Export: OPTED IN (strictly numeric, zero user data)");

    // Counts and latencies are cut, not rounded: 1500.9 tokens show as 1500 and 41.7 ms as 41. The
    // model entry 4 and the host entry 5 are no objects and give no line, and fields missing from
    // the second host show as 0. Short names are padded to their column, but a long one is printed
    // whole and pushes the rest of its line to the right.
    const auto report = UsagePrivacyTab::formatReport (json (R"({
        "totals": {"turn_count": 3, "total_tokens": 1500.9, "input_tokens": 1000, "output_tokens": 500, "cached_tokens": 20,
                   "estimated_cost_usd": 0.01234},
        "hosts": [{"acp_host_id": "local_planner", "turn_count": 3, "total_tokens": 1500, "input_tokens": 1000,
                   "output_tokens": 500, "tool_call_count": 2, "avg_latency_ms": 41.7,
                   "models": {"standin-planner-1": {"turns": 3, "total_tokens": 1500, "input_tokens": 1000, "output_tokens": 500},
                              "skipped": 4}},
                  {"acp_host_id": "a_very_long_host_identifier", "turn_count": 1}, 5]})"));
    const auto expected = juce::String ("TOTALS  |  Turns: 3  |  Tokens: 1500 (1000 in / 500 out / 20 cached)  |  Est. Cost: $0.0123\n")
                          + juce::String::repeatedString ("-", 70) + "\n"
                          + "local_planner      | turns=3    | total=1500    | in=1000   | out=500    | tools=2 | avg=41ms\n"
                          + "    - standin-planner-1        turns=3 total=1500 (in=1000 / out=500)\n"
                          + "a_very_long_host_identifier | turns=1    | total=0       | in=0      | out=0      | tools=0 | avg=0ms\n"
                          + "\nExternal Telemetry Export: DISABLED (local-only)";
    EXPECT_EQ (report, expected);

    // Costs are rounded to four places with halves going up. 0.03125 is exact in binary and so a
    // true tie: rounding to even would give 0.0312, where 0.0313 is expected.
    const std::pair<double, const char*> costs[] = { { 0.00005, "0.0001" }, { 0.03125, "0.0313" }, { 2.5, "2.5000" }, { 0, "0.0000" } };
    // Six decimals write each of these costs into the JSON without loss. The line break in the
    // searched text makes sure no further digit follows the fourth.
    for (const auto& [cost, text] : costs)
        EXPECT_TRUE (UsagePrivacyTab::formatReport (json ("{\"totals\": {\"estimated_cost_usd\": " + juce::String (cost, 6) + "}}"))
                         .contains (juce::String ("Est. Cost: $") + text + "\n"))
            << cost;
}

TEST (UsagePrivacyTab, TogglesSendBothStatesAndSnapshotsSendNothing)
{
    testsupport::SettingsTestHost host;
    UsagePrivacyTab tab (host.host);
    tab.setSize (656, 480);
    tab.applySettings (json (R"({"telemetry": {"external_telemetry_opt_in": true}})"));
    // The telemetry object is there but lacks the tracking key, which reads as off.
    EXPECT_FALSE (tab.trackingToggle.getToggleState());
    EXPECT_TRUE (tab.telemetryToggle.getToggleState());
    tab.applySettings (json (R"({"other": 1})"));
    // A snapshot without a telemetry object leaves the toggles as they were.
    EXPECT_TRUE (tab.telemetryToggle.getToggleState());
    EXPECT_TRUE (host.updates.isEmpty());

    testsupport::clickAndWait (tab.trackingToggle);
    // One click sends the whole telemetry object: the new tracking state, the untouched export
    // toggle, and the prompt content flag as false.
    EXPECT_EQ (host.updates[0], R"({"telemetry": {"usage_tracking_local_enabled": true, "external_telemetry_opt_in": true, "include_prompt_content": false}})");
    testsupport::clickAndWait (tab.refreshButton);
    testsupport::clickAndWait (tab.resetButton);
    EXPECT_EQ (host.refreshes, 1);
    ASSERT_EQ (host.resets.size(), 1);
    EXPECT_EQ (host.resets[0], "");

    const auto before = tab.report.getText();
    // A reply that is no object is ignored, so the report shown before stays.
    tab.showUsage (json ("[1]"));
    EXPECT_EQ (tab.report.getText(), before);
    EXPECT_EQ (tab.resetButton.getBounds(), juce::Rectangle<int> (108, 480 - 38, 130, 28)) << "wide enough for its text";
}

TEST (MemoryTab, RowsFeedbackAndTheLearningSwitch)
{
    // The confidence becomes a whole percentage with halves rounded up: 0.875 is 87.5 and shows
    // 88, 0.005 is 0.5 and shows 1, 0.004 is 0.4 and shows 0.
    const std::tuple<double, const char*> percents[] = { { 0.875, "88%]" }, { 0.005, "1%]" }, { 0.004, "0%]" }, { 1.0, "100%]" } };
    for (const auto& [confidence, end] : percents)
        EXPECT_TRUE (MemoryTab::rowText ("v", "s", confidence).endsWith (end)) << confidence;
    EXPECT_EQ (MemoryTab::rowText ("Always leave -6 dB headroom", "explicit", 0.875), "Always leave -6 dB headroom  [explicit | 88%]");

    testsupport::SettingsTestHost host;
    MemoryTab tab (host.host);
    tab.setSize (656, 480);
    tab.setMemories (json (R"({"memories": [{"memory_id": "m1", "value": "Always leave -6 dB headroom", "source": "explicit",
        "confidence": 0.875}, {"value": "No vocals", "source": "learned"}, 4]})"));
    // This list has no heading, so the children are the rows themselves. The entry 4 is no object
    // and gets none.
    ASSERT_EQ (tab.children.size(), 2);
    auto* first = dynamic_cast<MemoryTab::MemoryRowComponent*> (tab.children[0]);
    auto* second = dynamic_cast<MemoryTab::MemoryRowComponent*> (tab.children[1]);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_EQ (first->label.getText(), "Always leave -6 dB headroom  [explicit | 88%]");
    // A missing confidence reads as 0.
    EXPECT_EQ (second->label.getText(), "No vocals  [learned | 0%]");
    EXPECT_EQ (second->getY(), 33);

    testsupport::clickAndWait (first->forgetButton);
    // This memory came without an id, and its row still sends the request, with an empty one.
    testsupport::clickAndWait (second->forgetButton);
    tab.ruleEditor.setText ("   ");
    testsupport::clickAndWait (tab.rememberButton);
    // A rule of spaces alone is not sent and stays in the editor; only a rule that was sent clears
    // it.
    EXPECT_EQ (tab.ruleEditor.getText(), "   ");
    tab.ruleEditor.setText (" Always leave -6 dB headroom ");
    testsupport::clickAndWait (tab.rememberButton);
    EXPECT_TRUE (tab.ruleEditor.isEmpty());
    testsupport::clickAndWait (tab.clearAllButton);
    // Five clicks give four messages, as the blank rule sent none. The accepted rule goes out
    // trimmed.
    EXPECT_EQ (host.feedback.joinIntoString ("\n"),
               "{\"action\": \"forget\", \"memory_id\": \"m1\"}\n"
               "{\"action\": \"forget\", \"memory_id\": \"\"}\n"
               "{\"action\": \"remember\", \"value\": \"Always leave -6 dB headroom\", \"category\": \"workflow_rule\"}\n"
               "{\"action\": \"clear\"}");
    EXPECT_EQ (tab.children.size(), 2); // the list changes only with the next reply

    // An empty list shows one label with a hint in place of rows, while a reply without the list
    // shows nothing at all.
    tab.setMemories (json (R"({"memories": []})"));
    ASSERT_EQ (tab.children.size(), 1);
    EXPECT_EQ (dynamic_cast<juce::Label*> (tab.children[0])->getText(),
               "No memories stored yet. Orvane learns progressively as you produce, or add a rule below.");
    tab.setMemories (json ("{}"));
    EXPECT_EQ (tab.children.size(), 0);

    tab.applySettings (json ("{}"));
    // A missing key reads as off, and setting the switch from a snapshot sends nothing. The click
    // after it sends this one key alone.
    EXPECT_FALSE (tab.learningToggle.getToggleState());
    EXPECT_TRUE (host.updates.isEmpty());
    testsupport::clickAndWait (tab.learningToggle);
    EXPECT_EQ (host.updates[0], R"({"progressive_learning_enabled": true})");
}
