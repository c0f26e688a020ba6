/*
 * Shows skills and knowledge bases as rows in a scrolling list, with two entry forms below it.
 * Data comes in through setSettings, which throws the old rows away and builds new ones from the
 * snapshot. User actions go the other way: a row callback or an Add button builds a small JSON
 * object under one command key, and send hands its text to the host. The tab keeps no model of its
 * own, so an added or removed entry shows in the list once a later snapshot reflects it.
 */
#include "ui/agentsettings/SkillsKbTab.h"

#include "backend/JsonFields.h"
#include "ui/agentsettings/AgentSettingsLook.h"
#include "ui/agentsettings/RemovableToggleRow.h"

// hostPtr must stay declared before host in the class: members are initialised in declaration
// order, and host is bound to what hostPtr already holds. The pointer must not be null, since it
// is dereferenced here.
SkillsKbTab::SkillsKbTab (SettingsCardHostPtr hostToUse) : hostPtr (std::move (hostToUse)), host (*hostPtr)
{
    // The false keeps the viewport from deleting the page, which is a member of this tab.
    listViewport.setViewedComponent (&listPage, false);
    listViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (listViewport);

    styleSettingsLabel (skillHeading, "Add Custom Skill", 12.0f, true, SettingsColours::text);
    styleSettingsLabel (kbHeading, "Add Local Markdown Knowledgebase", 12.0f, true, SettingsColours::text);
    styleSettingsTextEditor (skillNameEditor, "Skill name (e.g. Vocal Stack Coach)");
    styleSettingsTextEditor (instructionEditor, "Instruction (e.g. Leave 1-3 kHz pocket for vocals)");
    styleSettingsButton (addSkillButton, true);
    styleSettingsTextEditor (kbNameEditor, "KB name (e.g. Studio Mix Notes)");
    styleSettingsTextEditor (pathEditor, "Path to .md file or folder");
    styleSettingsButton (addKbButton, false);

    // The element type is spelled out because the pointers have different types, so a plain braced
    // list could not deduce one.
    for (auto* c : std::initializer_list<juce::Component*> { &skillHeading, &skillNameEditor, &instructionEditor,
                                                            &addSkillButton, &kbHeading, &kbNameEditor, &pathEditor,
                                                            &addKbButton })
        addAndMakeVisible (c);

    addSkillButton.onClick = [this] { addSkill(); };
    addKbButton.onClick = [this] { addKnowledgebase(); };
}

juce::String SkillsKbTab::makeIdFromName (const juce::String& name, const juce::String& prefix)
{
    // Lower-casing comes first, or the filter would drop capitals. Spaces pass the filter and then
    // become underscores: "Mix Notes 2!" gives "mix_notes_2". The same name gives the same id
    // again, so adding it twice sends two upserts for one id.
    const auto id = name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789_ ").replaceCharacter (' ', '_');

    if (id.isNotEmpty())
        return id;

    // Reached by a name such as "!!!"; the prefix is used in this case alone.
    return prefix + juce::Uuid().toString().substring (0, 6);
}

juce::String SkillsKbTab::kindForPath (const juce::String& path)
{
    // Judges the text alone and does not look at the disk, so a folder named "notes.md" counts as
    // a file.
    return path.endsWithIgnoreCase (".md") ? "markdown_file" : "local_folder";
}

void SkillsKbTab::send (const juce::var& update)
{
    // Without a sender the update is dropped silently.
    if (host.onSettingsUpdate != nullptr)
        host.onSettingsUpdate (settingsJsonText (update));
}

void SkillsKbTab::addSkill()
{
    const auto name = skillNameEditor.getText().trim();
    const auto instruction = instructionEditor.getText().trim();

    // Both fields were trimmed above, so one holding just spaces counts as empty. The typed text
    // then stays in the form.
    if (name.isEmpty() || instruction.isEmpty())
        return;

    send (settingsObject ({ { "upsert_skill", settingsObject ({ { "skill_id", makeIdFromName (name, "skill_") },
                                                                { "name", name },
                                                                { "description", "Custom user skill" },
                                                                { "enabled", true },
                                                                { "prompt_instructions", instruction } }) } }));
    clearSettingsEditor (skillNameEditor);
    clearSettingsEditor (instructionEditor);
}

void SkillsKbTab::addKnowledgebase()
{
    const auto name = kbNameEditor.getText().trim();
    const auto path = pathEditor.getText().trim();

    if (name.isEmpty() || path.isEmpty())
        return;

    send (settingsObject ({ { "upsert_kb", settingsObject ({ { "kb_id", makeIdFromName (name, "kb_") },
                                                             { "name", name },
                                                             { "description", "User-added local knowledgebase" },
                                                             { "enabled", true },
                                                             { "kind", kindForPath (path) },
                                                             { "path_or_uri", path } }) } }));
    clearSettingsEditor (kbNameEditor);
    clearSettingsEditor (pathEditor);
}

void SkillsKbTab::toggleSkill (const juce::String& skillId, bool enabled)
{
    send (settingsObject ({ { "toggle_skill", settingsObject ({ { "skill_id", skillId }, { "enabled", enabled } }) } }));
}

void SkillsKbTab::removeSkill (const juce::String& skillId)
{
    // The value is the bare id here, not an object as in the toggle and upsert commands. The row
    // stays until setSettings rebuilds the list.
    send (settingsObject ({ { "remove_skill", skillId } }));
}

void SkillsKbTab::toggleKnowledgebase (const juce::String& kbId, bool enabled)
{
    send (settingsObject ({ { "toggle_kb", settingsObject ({ { "kb_id", kbId }, { "enabled", enabled } }) } }));
}

void SkillsKbTab::removeKnowledgebase (const juce::String& kbId)
{
    send (settingsObject ({ { "remove_kb", kbId } }));
}

void SkillsKbTab::addSectionHeading (const juce::String& text)
{
    auto* heading = new juce::Label();
    styleSettingsLabel (*heading, text, 12.5f, true, SettingsColours::sectionHeading);
    // listItems owns the label; the page merely shows it, as a JUCE parent does not delete its
    // children.
    listItems.add (heading);
    listPage.addAndMakeVisible (heading);
}

void SkillsKbTab::addRows (const juce::var& entries, const char* idKey, bool skills)
{
    // A missing or non-array property gives null here, which leaves the section with its heading
    // alone.
    const auto* list = entries.getArray();
    if (list == nullptr)
        return;

    for (const auto& entry : *list)
    {
        if (! jsonfields::isObject (entry))
            continue;

        const auto id = jsonfields::text (entry, idKey);
        auto text = jsonfields::text (entry, "name");
        const auto description = jsonfields::text (entry, "description");
        if (description.isNotEmpty())
            text << " - " << description;

        // Missing flags read as false: the entry starts switched off and, not being marked
        // builtin, passes true as the third argument. The callbacks copy id and skills because
        // they outlive this loop pass; skills picks which pair of commands the row sends.
        auto* row = new RemovableToggleRow (
            text, static_cast<bool> (entry.getProperty ("enabled", false)),
            ! static_cast<bool> (entry.getProperty ("builtin", false)),
            [this, id, skills] (bool on) { skills ? toggleSkill (id, on) : toggleKnowledgebase (id, on); },
            [this, id, skills] { skills ? removeSkill (id) : removeKnowledgebase (id); });
        listItems.add (row);
        listPage.addAndMakeVisible (row);
    }
}

void SkillsKbTab::setSettings (const juce::var& snapshot)
{
    // Detach the rows while they still exist, then let the owning array delete them. This comes
    // before the type check, so a snapshot that is not an object leaves an empty list.
    listPage.removeAllChildren();
    listItems.clear();

    if (! jsonfields::isObject (snapshot))
        return;

    addSectionHeading ("Skills");
    addRows (snapshot.getProperty ("skills", {}), "skill_id", true);
    addSectionHeading ("Knowledgebases");
    addRows (snapshot.getProperty ("knowledgebases", {}), "kb_id", false);
    // New rows have no bounds yet and the tab's own size has not changed, so the layout is run by
    // hand.
    resized();
}

void SkillsKbTab::resized()
{
    const int W = juce::jmax (0, getWidth() - 20);
    constexpr int top = 10;
    int bottom = 10 + juce::jmax (0, getHeight() - 20);

    // A form of 52 pixels: heading, then name editor, second editor and button.
    const auto layOutForm = [&bottom, W] (juce::Label& heading, juce::TextEditor& first, juce::TextEditor& second,
                                          juce::Button& button)
    {
        const int formTop = juce::jmax (top, bottom - 52);
        const int formH = bottom - formTop;
        const int headingH = juce::jmin (18, formH);
        heading.setBounds (10, formTop, W, headingH);
        const int rowTop = formTop + headingH + juce::jmin (4, formH - headingH);
        const int rowH = juce::jmax (0, bottom - rowTop);
        const int buttonW = juce::jmin (76, W);
        button.setBounds (10 + W - buttonW, rowTop, buttonW, rowH);
        const int R = juce::jmax (0, W - buttonW - juce::jmin (6, W - buttonW));
        // Splits the space left of the button into two editors with a 6 pixel gap. W = 380 leaves
        // R = 298, so E = 146: the first editor spans 10 to 156, the second 162 to 308. A very
        // small R makes E negative, hence the clamps at zero.
        const int E = juce::jmin ((R - 6) / 2, R);
        first.setBounds (10, rowTop, juce::jmax (0, E), rowH);
        const int secondX = 10 + juce::jmax (0, E) + juce::jmin (6, juce::jmax (0, R - E));
        second.setBounds (secondX, rowTop, juce::jmax (0, 10 + R - secondX), rowH);
        bottom = formTop;
    };

    // Forms are stacked upwards through the shared bottom, so the lower one must be laid out
    // first. At a tab height of 300, bottom runs 290, 238, 230, 178, 170, and the list gets 10 to
    // 170.
    layOutForm (kbHeading, kbNameEditor, pathEditor, addKbButton);
    bottom = juce::jmax (top, bottom - 8);
    layOutForm (skillHeading, skillNameEditor, instructionEditor, addSkillButton);
    bottom = juce::jmax (top, bottom - 8);
    listViewport.setBounds (10, top, W, bottom - top);

    // The 18 pixels leave room for the vertical scroll bar.
    const int pageW = juce::jmax (200, listViewport.getWidth() - 18);
    int y = 4;
    for (auto* item : listItems)
    {
        const int h = dynamic_cast<RemovableToggleRow*> (item) != nullptr ? 26 : 22;
        item->setBounds (4, y, pageW - 8, h);
        y += h + 3;
    }
    // The page is at least as tall as the viewport and grows past it when the rows need more,
    // which is what makes it scroll.
    listPage.setSize (pageW, juce::jmax (listViewport.getHeight(), listItems.isEmpty() ? 0 : y + 6));
}
