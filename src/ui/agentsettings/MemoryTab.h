#pragma once

#include "ui/agentsettings/SettingsCardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The "Memory" tab: what the agent stored about the user's studio habits for the open project, with an
    explicit rule to add, Forget per memory, Clear All and the progressive learning switch. */
class MemoryTab : public juce::Component
{
public:
    class MemoryRowComponent : public juce::Component
    {
    public:
        MemoryRowComponent (SettingsCardHost& host, const juce::String& memoryId, const juce::String& text);

        void forget();
        void resized() override;

        const juce::String memoryId;
        juce::Label label;
        juce::TextButton forgetButton { "Forget" };

    private:
        SettingsCardHost& host;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryRowComponent)
    };

    explicit MemoryTab (SettingsCardHostPtr host);

    void setMemories (const juce::var& reply);
    /** From each settings snapshot: a snapshot without the key turns learning off. Sends nothing. */
    void applySettings (const juce::var& snapshot);
    void sendLearningToggle();
    void rememberRule();
    void clearAll();

    /** "value  [source | NN%]", the percentage rounded half away from zero. */
    static juce::String rowText (const juce::String& value, const juce::String& source, double confidence);

    void resized() override;

    juce::ToggleButton learningToggle { "Enable progressive studio learning (learns recurring genres, instruments, "
                                        "exclusions)" };
    juce::Viewport viewport;
    juce::Component list;
    juce::OwnedArray<juce::Component> children;
    juce::TextEditor ruleEditor;
    juce::TextButton rememberButton { "Remember" }, clearAllButton { "Clear All" };

private:
    void sendFeedback (const juce::var& object);

    SettingsCardHostPtr hostPtr;
    SettingsCardHost& host;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MemoryTab)
};
