/*
 * Builds one button for each entry of the tag table and lets a click append that tag to the
 * composer. The composer is held by reference and must outlive this object, while the buttons are
 * owned here. place() sets bounds for the first four only, so the table's order decides which tags
 * get a place.
 */
#include "ui/prompt/QuickTags.h"

#include "ui/Palette.h"
#include "util/ThreadChecks.h"

namespace
{
const char* const tags[] = { "warm analog",   "dark moody", "swung pocket",  "808 glide",
                             "rhodes chords", "cinematic",  "vinyl warmth", "sparse space" };
}

QuickTags::QuickTags (juce::TextEditor& composerEditor)
    : composer (composerEditor)
{
    label.setText ("Quick Tags", juce::dontSendNotification);
    label.setFont (juce::Font (11.5f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));

    for (const auto* tag : tags)
    {
        auto* button = buttons.add (new juce::TextButton (juce::String ("+ ") + tag));
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::trackBackground));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::primaryText));
        // The tag is captured without the "+ " shown on the button, so only the tag itself reaches
        // the composer.
        button->onClick = [this, text = juce::String (tag)] { add (text); };
    }
}

void QuickTags::addTo (juce::Component& parent)
{
    parent.addAndMakeVisible (label);

    for (auto* button : buttons)
        parent.addAndMakeVisible (*button);
}

void QuickTags::place (juce::Rectangle<int> labelArea, juce::Rectangle<int> tagsArea)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    label.setBounds (labelArea);
    label.setVisible (true);
    // Two columns with a gap of 4: an area 204 wide gives buttons of 100.
    const int width = (tagsArea.getWidth() - 4) / 2;

    for (int i = 0; i < 4; ++i)
    {
        const int y = tagsArea.getY() + (i / 2) * 28;
        // The height shrinks at the lower edge: in an area 40 high the second row starts at 28 and
        // gets 12, and a row past the edge gets 0.
        buttons[i]->setBounds (tagsArea.getX() + (i % 2) * (width + 4), y, width,
                               juce::jlimit (0, 24, tagsArea.getBottom() - y));
        buttons[i]->setVisible (true);
    }
}

void QuickTags::add (const juce::String& tag)
{
    auto text = composer.getText();

    // No blank is added to an empty text or after an existing one. Two picks in an empty composer
    // give "warm analog, dark moody,".
    if (text.isNotEmpty() && ! text.endsWithChar (' '))
        text << ' ';

    // The notification lets the composer's listeners react as they do to typing.
    composer.setText (text + tag + ",", juce::sendNotification);
    composer.grabKeyboardFocus();
}
