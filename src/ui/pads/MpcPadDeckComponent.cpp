#include "ui/pads/MpcPadDeckComponent.h"

#include "ui/Palette.h"

MpcPadDeckComponent::MpcPadDeckComponent (hxv::AudioEngine& audioEngine, Project::ProjectState& projectState)
    : engine (audioEngine)
    , project (projectState)
{
}

bool MpcPadDeckComponent::handleKeyPress (const juce::KeyPress&) { return false; }

bool MpcPadDeckComponent::keyStateChanged (bool) { return false; }

bool MpcPadDeckComponent::wantsComputerKeys() const
{
    return padKeysEnabled
           && dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) == nullptr;
}

void MpcPadDeckComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));

    const auto area = getLocalBounds().reduced (8);
    const auto size = juce::jmin (area.getWidth(), area.getHeight()) / 4;

    for (int pad = 0; pad < 16; ++pad)
    {
        const auto cell = juce::Rectangle<int> (area.getX() + (pad % 4) * size,
                                                area.getY() + (3 - pad / 4) * size,
                                                size,
                                                size)
                              .reduced (3);
        g.setColour (Palette::colour (Palette::buttonFace));
        g.fillRoundedRectangle (cell.toFloat(), 4.0f);
        g.setColour (Palette::colour (Palette::secondaryText));
        g.setFont (11.0f);
        g.drawText (juce::String (pad + 1), cell, juce::Justification::centred);
    }
}
