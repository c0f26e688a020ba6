#pragma once

#include "ui/browser/RecentFilesPanel.h"

/** One kind filter of the studio files panel: a sidebar row with a count pill, or a compact chip. */
class RecentFilesPanel::FolderButton : public juce::Button
{
public:
    FolderButton (int kind, const juce::String& filterLabel, const juce::String& shortLabel, juce::Colour accent);

    int getKind() const noexcept { return kind; }
    int getCount() const noexcept { return count; }
    bool isActive() const noexcept { return active; }
    bool isCompact() const noexcept { return compact; }
    const juce::String& getShortLabel() const noexcept { return shortLabel; }

    /** Each stores its value and repaints only when it changed; a negative count is stored as 0. */
    void setCompact (bool shouldBeCompact);
    void setActive (bool shouldBeActive);
    void setCount (int newCount);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const int kind;
    const juce::String filterLabel, shortLabel;
    const juce::Colour accent;
    int count = 0;
    bool active = false, compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderButton)
};
