#pragma once

/*  The prompt panel's two-part status line: "Status: ..." cut to 24 characters, coloured for
    errors and successes, and a detail cut to 64, with the whole text in their tooltip.

    What it owns: the two labels (children of the panel, placed by its layout).

    Threads: the message thread only; the panel's setStatus brings other threads' texts here.
*/

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PromptStatusLine
{
public:
    /** `widthChanged` is called when the status needs another width than before. */
    explicit PromptStatusLine (std::function<void()> widthChanged);

    void addTo (juce::Component& parent);
    void show (const juce::String& status, const juce::String& detail);
    /** The status in the room its whole text needs, the detail in the rest of the row. */
    void place (int x, int y, int width, int height);

    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::Label& getDetailLabel() noexcept { return detailLabel; }
    const juce::Label& getStatusLabel() const noexcept { return statusLabel; }
    const juce::Label& getDetailLabel() const noexcept { return detailLabel; }

private:
    int statusWidth() const;

    juce::Label statusLabel, detailLabel;
    std::function<void()> widthChanged;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptStatusLine)
};
