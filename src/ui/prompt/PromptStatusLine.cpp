/*
 * Shows a short status and a detail side by side, with the status label sized by its own text.
 * show() sets texts, tooltips and colour, and calls widthChanged when the measured status width
 * differs, so the owner can lay out the row again. place() then splits the row using the same
 * measure, statusWidth().
 */
#include "ui/prompt/PromptStatusLine.h"

#include "ui/Palette.h"
#include "ui/prompt/PromptText.h"

#include <cmath>

PromptStatusLine::PromptStatusLine (std::function<void()> onWidthChanged) : widthChanged (std::move (onWidthChanged))
{
    statusLabel.setText ("Status: Idle", juce::dontSendNotification);
    statusLabel.setFont (juce::Font (11.5f, juce::Font::bold));
    detailLabel.setText ("Ready", juce::dontSendNotification);
    detailLabel.setFont (juce::Font (11.5f, juce::Font::plain));

    for (auto* label : { &statusLabel, &detailLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));
        // "Status: Generating" must fit the 110 pixels the status gets.
        label->setBorderSize ({ 1, 0, 1, 2 });
        // A scale of 1 keeps the label from squeezing its text, which statusWidth() measures at
        // full size.
        label->setMinimumHorizontalScale (1.0f);
    }
}

void PromptStatusLine::addTo (juce::Component& parent)
{
    parent.addAndMakeVisible (statusLabel);
    parent.addAndMakeVisible (detailLabel);
}

void PromptStatusLine::show (const juce::String& status, const juce::String& detail)
{
    const auto shortStatus = toSingleLineSnippet (status, 24);
    const auto shortDetail = toSingleLineSnippet (detail, 64);

    auto tooltip = "Status: " + status;

    if (detail.isNotEmpty())
        tooltip << "\n" << detail;

    // Taken before setText, since statusWidth() measures the label's current text. Going from
    // "Idle" to "Ready" stays within the 110 pixel minimum and triggers no callback.
    const auto widthBefore = statusWidth();
    statusLabel.setText ("Status: " + shortStatus, juce::dontSendNotification);
    detailLabel.setText (shortDetail.isNotEmpty() ? shortDetail : juce::String (" "), juce::dontSendNotification);
    statusLabel.setTooltip (tooltip);
    detailLabel.setTooltip (tooltip);

    if (statusWidth() != widthBefore && widthChanged != nullptr)
        widthChanged();

    // The comparison ignores case and needs the whole status to match: "complete" is coloured as a
    // success, "Generating" keeps the secondary colour.
    const bool good = shortStatus.equalsIgnoreCase ("Complete") || shortStatus.equalsIgnoreCase ("Ready")
                      || shortStatus.equalsIgnoreCase ("Saved");
    statusLabel.setColour (juce::Label::textColourId,
                           juce::Colour (shortStatus.equalsIgnoreCase ("Error") ? Palette::error
                                         : good                                 ? Palette::success
                                                                                : Palette::secondaryText));
}

void PromptStatusLine::place (int x, int y, int width, int height)
{
    // The status comes first when space is short: a row of 300 with a status of 110 leaves 190 for
    // the detail, while a row of 80 leaves it 0.
    const int status = juce::jmin (width, statusWidth());
    statusLabel.setBounds (x, y, status, height);
    detailLabel.setBounds (x + status, y, juce::jmax (0, width - status), height);
    statusLabel.setVisible (true);
    detailLabel.setVisible (true);
}

int PromptStatusLine::statusWidth() const
{
    // At least the room "Status: Generating" takes, so that the detail does not jump about.
    const auto border = statusLabel.getBorderSize().getLeftAndRight();
    // Rounded up so that no fraction of a pixel is lost: text 120.3 wide needs 121, plus the
    // border of 2 and 2 spare, 125 in all.
    const auto needed = (int) std::ceil (statusLabel.getFont().getStringWidthFloat (statusLabel.getText())) + border + 2;
    return juce::jmax (110, needed);
}
