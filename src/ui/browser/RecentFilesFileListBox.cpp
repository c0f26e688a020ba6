#include "ui/browser/RecentFilesFileListBox.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"

namespace
{
constexpr juce::uint32 chipFace = 0xff1a1a1f;

void appendDetail (juce::StringArray& parts, const juce::String& part)
{
    if (part.isNotEmpty())
        parts.add (part);
}

juce::String audioKindText (int kind)
{
    if (kind == exportsAndMasters)
        return "Master / Mix";

    return kind == stemsAndTakes ? "Stem / Take" : "Audio / Vocal";
}
} // namespace

RecentFilesPanel::FileListBox::FileListBox (RecentFilesPanel& panel)
    : juce::ListBox ("Studio files", nullptr)
    , owner (panel)
{
    setModel (this);
    setRowHeight (rowHeight);
    setColour (juce::ListBox::backgroundColourId, juce::Colour (Palette::transparent));
    setColour (juce::ListBox::outlineColourId, juce::Colour (Palette::transparent));
    getViewport()->setSingleStepSizes (20, rowHeight);
}

RecentFilesPanel::FileListBox::~FileListBox() { setModel (nullptr); }

int RecentFilesPanel::FileListBox::getNumRows() { return owner.visibleEntries.size(); }

juce::String RecentFilesPanel::FileListBox::detailLine (const FileEntry& entry)
{
    juce::StringArray parts;

    if (entry.isProject)
    {
        parts.add ("Orvane Project");
    }
    else if (entry.isAudio)
    {
        const auto extension = entry.file.getFileExtension().substring (1).toUpperCase();
        parts.add (extension.isNotEmpty() ? extension : juce::String ("AUDIO"));
        parts.add (audioKindText (entry.kind));
    }
    else
    {
        appendDetail (parts, entry.genre);
    }

    if (entry.bpm > 0)
        parts.add (juce::String (entry.bpm) + " BPM");

    appendDetail (parts, entry.key);

    if (entry.hasGenreMatchScore)
        parts.add ("Audit " + juce::String (juce::roundToInt (juce::jlimit (0.0, 1.0, entry.genreMatchScore) * 100.0)) + "%"
                   + (entry.drumsPresent ? " +Drums" : ""));

    if (entry.seed != 0)
        parts.add ("seed " + juce::String (entry.seed));

    appendDetail (parts, entry.prompt);
    return parts.joinIntoString (" | ");
}

juce::String RecentFilesPanel::FileListBox::tooltipText (const FileEntry& entry)
{
    juce::String text;
    text << entry.displayName << " [" << kindFilterName (entry.kind) << "]\n";
    text << entry.file.getFullPathName() << "\n";
    text << "Modified: " << juce::Time (entry.modifiedMs).toString (true, true, true, false) << "\n";
    text << "Size: " << entry.sizeText << "\n";

    if (entry.folder.isNotEmpty())
        text << "Folder: " << entry.folder << "/\n";

    if (entry.seed != 0)
        text << "Seed: " << entry.seed << "\n";

    if (entry.generatedAt.isNotEmpty())
        text << "Generated: " << entry.generatedAt << "\n";

    if (entry.prompt.isNotEmpty())
        text << "Prompt: " << entry.prompt << "\n";

    if (entry.hasGenreMatchScore)
        text << "Analysis: genre_match=" << juce::String (entry.genreMatchScore, 2)
             << ", drums=" << (entry.drumsPresent ? "yes" : "no") << "\n";

    text << "\n";

    if (entry.isAudio)
        text << (entry.kind == exportsAndMasters ? "Double-click to add as Audio Track or audition Master Reference WAV"
                                                 : "Double-click to add as Audio Track (keeps current project)");
    else
        text << "Double-click to open";

    return text + "\nRight-click for options";
}

void RecentFilesPanel::FileListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, owner.visibleEntries.size()))
        return;

    const auto entry = owner.visibleEntries.getReference (row);
    const auto c = kindColour (entry.kind);
    const int iw = juce::jmax (0, width - 4), ih = juce::jmax (0, height - 4);

    if (rowIsSelected || row == owner.selectedIndex)
    {
        g.setColour (c.withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) iw, (float) ih, 6.0f);
        g.setColour (c.withAlpha ((juce::uint8) 0x8c));
        g.drawRoundedRectangle (2.5f, 2.5f, (float) juce::jmax (0, iw - 1), (float) juce::jmax (0, ih - 1), 6.0f, 1.0f);
    }
    else if (row % 2 == 1)
    {
        g.setColour (juce::Colour (Palette::trackBackground).withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (2.0f, 2.0f, (float) iw, (float) ih, 6.0f);
    }

    g.setColour (c);
    g.fillRoundedRectangle (3.0f, 6.0f, 3.0f, (float) (ih - 8), 1.5f);

    auto content = juce::Rectangle<int> (10, 7, juce::jmax (0, iw - 16), juce::jmax (0, ih - 10));
    const int ch = content.getHeight();
    const int leadGap = juce::jmin (4, content.getWidth());
    content.removeFromLeft (leadGap);
    const auto badgeColumn = content.removeFromLeft (56);
    content.removeFromLeft (8);
    const auto rightColumn = content.removeFromRight (84);
    content.removeFromRight (8);
    const int x0 = content.getX(), tw = content.getWidth();

    const auto badge = juce::Rectangle<float> ((float) (10 + leadGap) + (float) (badgeColumn.getWidth() - 54) / 2.0f,
                                               7.0f + (float) (ch - 22) / 2.0f, 54.0f, 22.0f);
    g.setColour (c.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (c.withAlpha ((juce::uint8) 0xbf));
    g.drawRoundedRectangle (badge.getX() + 0.5f, badge.getY() + 0.5f, 53.0f, 21.0f, 5.0f, 1.0f);
    g.setColour (liftTowardsWhite (c, 1.3f));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    UI::PaintedText::draw (g, kindBadge (entry.kind), badge, juce::Justification::centred, false);

    g.setColour (juce::Colour (Palette::secondaryText));
    g.setFont (juce::Font (11.0f));
    UI::PaintedText::draw (g, entry.ageText, rightColumn.getX(), 7, rightColumn.getWidth(), ch / 2, juce::Justification::centredRight, true);
    UI::PaintedText::draw (g, entry.sizeText, rightColumn.getX(), 7 + ch / 2, rightColumn.getWidth(), ch - ch / 2,
                juce::Justification::centredRight, true);

    const int th = juce::jmin (24, ch);
    int titleWidth = tw;

    if (entry.folder.isNotEmpty() && tw > 160)
    {
        const auto chipText = entry.folder + "/";
        const int chipWidth = juce::jlimit (44, 110, 6 * (chipText.length() + 2));
        auto titleRow = juce::Rectangle<int> (x0, 7, tw, th);
        const auto slot = titleRow.removeFromRight (chipWidth);
        const auto chip = juce::Rectangle<float> ((float) slot.getCentreX() - (float) chipWidth / 2.0f,
                                                  7.0f + (float) (th - 18) / 2.0f, (float) chipWidth, 18.0f);
        g.setColour (juce::Colour (chipFace));
        g.fillRoundedRectangle (chip, 4.0f);
        g.setColour (juce::Colour (Palette::secondaryText));
        g.setFont (juce::Font (10.0f));
        UI::PaintedText::draw (g, chipText, chip.reduced (4.0f, 0.0f), juce::Justification::centred, true);
        titleWidth = titleRow.getWidth() - juce::jmin (6, titleRow.getWidth());
    }

    g.setColour (juce::Colour (Palette::primaryText));
    g.setFont (juce::Font (13.5f, juce::Font::bold));
    UI::PaintedText::draw (g, entry.displayName, x0, 7, titleWidth, th, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (Palette::secondaryText));
    g.setFont (juce::Font (11.5f));
    UI::PaintedText::draw (g, detailLine (entry), x0, 7 + th, tw, ch - th, juce::Justification::centredLeft, true);
}

void RecentFilesPanel::FileListBox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    owner.selectedIndex = row;
    owner.updateButtonStates();
    repaint();

    if (event.mods.isPopupMenu())
        owner.showFileMenu (row);
}

void RecentFilesPanel::FileListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { owner.activateRow (row); }

void RecentFilesPanel::FileListBox::selectedRowsChanged (int lastRowSelected)
{
    owner.selectedIndex = juce::isPositiveAndBelow (lastRowSelected, owner.visibleEntries.size()) ? lastRowSelected : -1;
    owner.updateButtonStates();
    repaint();
}

juce::String RecentFilesPanel::FileListBox::getTooltipForRow (int row)
{
    return juce::isPositiveAndBelow (row, owner.visibleEntries.size()) ? tooltipText (owner.visibleEntries.getReference (row))
                                                                      : juce::String();
}
