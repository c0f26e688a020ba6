/*
 * Sets up the exclusion label, text field and toggle button, and places them on a parent that lays
 * them out. A click on the button records the open state and then calls back, so that the owner
 * can lay out again from isOpen(). The place methods position a control and make it visible, but
 * none of them hides one.
 */
#include "ui/prompt/ExcludeField.h"

#include "ui/Palette.h"
#include "util/ThreadChecks.h"

#include <utility>

// `whenToggled` must hold a callable, since a click calls it without checking.
ExcludeField::ExcludeField (std::function<void()> whenToggled, std::function<void()> returnPressed)
    : toggled (std::move (whenToggled))
{
    label.setText ("Exclude (optional)", juce::dontSendNotification);
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (Palette::secondaryText));

    editor.setMultiLine (false);
    editor.setFont (juce::Font (12.5f));
    editor.setTextToShowWhenEmpty ("Exclude e.g. hi-hat rolls, 808, brass...",
                                   juce::Colour (Palette::secondaryText).withAlpha ((juce::uint8) 0xbf));
    editor.setColour (juce::TextEditor::backgroundColourId,
                      juce::Colour (Palette::panelBackground).darker (0.15f));
    editor.onReturnKey = std::move (returnPressed);

    button.setColour (juce::TextButton::buttonColourId, juce::Colour (Palette::trackBackground));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (Palette::primaryText));
    button.setTooltip ("Show/hide Exclude (negative prompt) field");
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId,
                      juce::Colour (Palette::accent).withAlpha ((juce::uint8) 0x73));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (Palette::primaryText));
    // The button has already flipped its toggle state when this runs. `open` is updated before the
    // callback so that isOpen() gives the new value inside it.
    button.onClick = [this]
    {
        open = button.getToggleState();
        toggled();
    };
}

// This makes all three controls visible, whatever `open` says, so the parent's layout has to hide
// those its mode does not use.
void ExcludeField::addTo (juce::Component& parent)
{
    parent.addAndMakeVisible (label);
    parent.addAndMakeVisible (editor);
    parent.addAndMakeVisible (button);
}

void ExcludeField::placeButton (juce::Rectangle<int> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    button.setBounds (area);
    button.setVisible (true);
}

void ExcludeField::placeField (juce::Rectangle<int> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    editor.setBounds (area);
    editor.setVisible (true);
}

void ExcludeField::placeLabel (juce::Rectangle<int> area)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    label.setBounds (area);
    label.setVisible (true);
}
