#pragma once

#include "ui/agentsettings/SettingsCardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Skills & KB" tab: the agent's skills and local knowledge bases, each switched on or off, and the two
    forms that add a custom skill and a Markdown knowledge base. The list is rebuilt from every snapshot. */
class SkillsKbTab : public juce::Component
{
public:
    explicit SkillsKbTab (SettingsCardHostPtr host);

    void setSettings (const juce::var& snapshot);
    void addSkill();
    void addKnowledgebase();
    void toggleSkill (const juce::String& skillId, bool enabled);
    void removeSkill (const juce::String& skillId);
    void toggleKnowledgebase (const juce::String& kbId, bool enabled);
    void removeKnowledgebase (const juce::String& kbId);

    /** Lower-case letters, digits and underscores of the name; the prefix and six random hex digits when
        nothing is left. */
    static juce::String makeIdFromName (const juce::String& name, const juce::String& prefix);
    /** "markdown_file" for a path ending ".md" in any case, else "local_folder". */
    static juce::String kindForPath (const juce::String& path);

    void resized() override;

    juce::Viewport listViewport;
    juce::Component listPage;
    juce::OwnedArray<juce::Component> listItems;
    juce::Label skillHeading, kbHeading;
    juce::TextEditor skillNameEditor, instructionEditor, kbNameEditor, pathEditor;
    juce::TextButton addSkillButton { "Add Skill" }, addKbButton { "Add KB" };

private:
    void addSectionHeading (const juce::String& text);
    void addRows (const juce::var& entries, const char* idKey, bool skills);
    void send (const juce::var& update);

    SettingsCardHostPtr hostPtr;
    SettingsCardHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkillsKbTab)
};
