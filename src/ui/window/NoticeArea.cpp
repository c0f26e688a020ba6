#include "ui/window/NoticeArea.h"

#include "ui/Palette.h"

namespace UI
{
NoticeArea::NoticeArea()
{
    text.setFont (juce::Font (12.0f));
    text.setReadOnly (true);
    text.setCaretVisible (false);
    text.setScrollbarsShown (false);
    text.setJustification (juce::Justification::centredLeft);
    text.setColour (juce::TextEditor::textColourId, Palette::colour (Palette::warning));
    text.setColour (juce::TextEditor::backgroundColourId, Palette::colour (Palette::transparent));
    text.setColour (juce::TextEditor::outlineColourId, Palette::colour (Palette::transparent));
    text.setColour (juce::TextEditor::focusedOutlineColourId, Palette::colour (Palette::transparent));
    count.setFont (juce::Font (11.0f));
    count.setColour (juce::Label::textColourId, Palette::colour (Palette::secondaryText));
    count.setJustificationType (juce::Justification::centredRight);
    readButton.setTooltip ("Mark this notice as read");
    readButton.onClick = [this] { markShownAsRead(); };

    for (auto* c : std::initializer_list<juce::Component*> { &text, &count, &readButton })
        addAndMakeVisible (c);

    setVisible (false);
}

void NoticeArea::addNotice (const juce::String& notice)
{
    const auto trimmed = notice.trim();

    if (trimmed.isEmpty() || notices.contains (trimmed))
        return;

    notices.add (trimmed);
    refresh();
}

void NoticeArea::markShownAsRead()
{
    if (notices.isEmpty())
        return;

    notices.remove (0);
    refresh();
}

void NoticeArea::refresh()
{
    const auto shown = getShownNotice();
    text.setText (shown, false);
    text.moveCaretToTop (false);
    text.setTooltip (shown);
    count.setText (notices.size() > 1 ? "1 of " + juce::String (notices.size()) : juce::String(),
                   juce::dontSendNotification);
    setVisible (! notices.isEmpty());
    resized();
    repaint();

    if (onChanged != nullptr)
        onChanged();
}

void NoticeArea::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Palette::colour (Palette::trackBackground));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (Palette::colour (Palette::warning).withAlpha (0.6f));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

void NoticeArea::resized()
{
    auto area = getLocalBounds().reduced (6, 2);
    readButton.setBounds (area.removeFromRight (36).reduced (0, 1));
    area.removeFromRight (4);
    count.setBounds (area.removeFromRight (count.getText().isEmpty() ? 0 : 48));
    text.setBounds (area);
    text.setIndents (0, juce::jmax (0, (area.getHeight() - 14) / 2));
    text.moveCaretToTop (false);
}
} // namespace UI
