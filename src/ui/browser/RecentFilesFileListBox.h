#pragma once

#include "ui/browser/RecentFilesPanel.h"

/** The rows of the studio files panel, one per visible entry; its own model. The panel owns it. */
class RecentFilesPanel::FileListBox : public juce::ListBox,
                                      private juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 62;

    explicit FileListBox (RecentFilesPanel& owner);
    ~FileListBox() override;

    /** The detail line under a row's title ("trap | 140 BPM | C minor | ..."). */
    static juce::String detailLine (const FileEntry& entry);
    /** The row's tooltip, ending with "Right-click for options". */
    static juce::String tooltipText (const FileEntry& entry);

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    RecentFilesPanel& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileListBox)
};
