/*
 * Shows queued notices one at a time in a strip that its owner places and sizes. Notices and their
 * keys sit in two parallel arrays, and a change to them ends in refresh(), which fills the strip
 * from index 0, hides it when the queue is empty and calls onChanged. The owner can then ask
 * getHeightFor() for a height, which borrows the live text field to measure the wrapping.
 */
#include "ui/window/NoticeArea.h"

#include "ui/Palette.h"

namespace UI
{
NoticeArea::NoticeArea()
{
    text.setFont (juce::Font (12.0f));
    // A path or address can be longer than the strip is wide: it wraps, and is never cut.
    text.setMultiLine (true, true);
    text.setReadOnly (true);
    text.setCaretVisible (false);
    text.setScrollbarsShown (true);
    text.setJustification (juce::Justification::topLeft);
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
    // The empty key keeps both arrays the same length, so an index found in one is valid in the
    // other.
    keys.add ({});
    refresh();
}

void NoticeArea::putNotice (const juce::String& key, const juce::String& notice)
{
    const auto trimmed = notice.trim();

    if (key.isEmpty())
        return addNotice (trimmed);

    if (trimmed.isEmpty())
        return;

    // A replaced notice keeps its turn: the second of three stays second, and the one showing
    // changes in place.
    if (const auto index = keys.indexOf (key); index >= 0)
        notices.set (index, trimmed);
    else
    {
        notices.add (trimmed);
        keys.add (key);
    }

    refresh();
}

void NoticeArea::markShownAsRead()
{
    if (notices.isEmpty())
        return;

    notices.remove (0);
    keys.remove (0);
    refresh();
}

void NoticeArea::refresh()
{
    // With no notice left, index 0 gives an empty string, which clears the text and tooltip.
    const auto shown = getShownNotice();
    text.setText (shown, false);
    text.moveCaretToTop (false);
    text.setTooltip (shown);
    count.setText (notices.size() > 1 ? "1 of " + juce::String (notices.size()) : juce::String(),
                   juce::dontSendNotification);
    setVisible (! notices.isEmpty());
    // The count column comes and goes with the number of notices while the strip's size may stay
    // the same, so the layout is redone here.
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

juce::Rectangle<int> NoticeArea::textArea (juce::Rectangle<int> bounds) const
{
    auto area = bounds.reduced (6, 2);
    // Must match resized(): 36 for the button plus a gap of 4. At width 300 the inset leaves 288,
    // so the text gets 248 alone, or 200 beside a count.
    area.removeFromRight (40);
    area.removeFromRight (count.getText().isEmpty() ? 0 : 48);
    return area;
}

int NoticeArea::getHeightFor (int width, int maximumHeight)
{
    constexpr int oneLine = 14;
    const auto area = textArea ({ 0, 0, width, maximumHeight });

    if (area.getWidth() <= 0)
        return juce::jmin (oneLine + 6, maximumHeight);

    // The field wraps the notice as it will draw it; the next layout puts it back in its place.
    text.setIndents (0, 0);
    // Measured on the real field at full allowed height: two lines of 14 need 28 + 6 = 34, or 30
    // if that is the maximum.
    text.setSize (area.getWidth(), maximumHeight);
    // Above and below the text: the two-pixel inset and three pixels of air.
    const int needed = juce::jmax (oneLine, text.getTextHeight()) + 6;
    resized();
    return juce::jmin (needed, maximumHeight);
}

void NoticeArea::resized()
{
    auto area = getLocalBounds().reduced (6, 2);
    // A strip 20 high leaves 16 inside the inset, so the button is 14 high; the lower limit keeps
    // a tiny strip from giving a negative height.
    readButton.setBounds (area.removeFromRight (36).withSizeKeepingCentre (36, juce::jlimit (0, 18, area.getHeight() - 2)));
    area.removeFromRight (4);
    count.setBounds (area.removeFromRight (count.getText().isEmpty() ? 0 : 48));
    area = textArea (getLocalBounds());
    text.setIndents (0, 0);
    text.setBounds (area);
    // One line sits in the middle of the strip; more start at its top.
    text.setIndents (0, juce::jmax (0, (area.getHeight() - text.getTextHeight()) / 2));
    text.moveCaretToTop (false);
}
} // namespace UI
