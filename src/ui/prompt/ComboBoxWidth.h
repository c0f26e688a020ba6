#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** The width of the box's current text in the font the look-and-feel draws it with, plus the
    room its arrow and text insets take, within [minimum, maximum]. */
inline int comboBoxTextWidth (juce::ComboBox& box, int minimum, int maximum)
{
    box.setSize (box.getWidth(), 24); // the font follows the height the box is laid out at
    const auto font = box.getLookAndFeel().getComboBoxFont (box);
    const auto text = font.getStringWidthFloat (box.getText());
    return juce::jlimit (minimum, juce::jmax (minimum, maximum), (int) std::ceil (text) + 40);
}
