#pragma once

/*  The prompt panel's quick tags: the "Quick Tags" label and a button per tag that adds its text
    to the composer, shown in Builder mode.

    What it owns: the label and the buttons (children of the panel, placed by its layout). The
    composer is the panel's; a pick joins the tag to its text with one blank and a comma.

    Threads: the message thread only.
*/

#include <juce_gui_basics/juce_gui_basics.h>

class QuickTags
{
public:
    explicit QuickTags (juce::TextEditor& composer);

    void addTo (juce::Component& parent);
    /** The label, and the first four tags two to a row of 24 pixels (28 apart), clipped to
        `tagsArea`. */
    void place (juce::Rectangle<int> labelArea, juce::Rectangle<int> tagsArea);

    juce::TextButton& getButton (int index) noexcept { return *buttons[index]; }

private:
    void add (const juce::String& tag);

    juce::TextEditor& composer;
    juce::Label label;
    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickTags)
};
