// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "ui/pads/MpcPadDeckComponent.h"

#include "ui/Palette.h"

MpcPadDeckComponent::MpcPadDeckComponent (hxv::AudioEngine& audioEngine, Project::ProjectState& projectState)
    : engine (audioEngine)
    , project (projectState)
{
}

void MpcPadDeckComponent::setRecordMode (bool record, bool overdubOnly, const juce::String& text)
{
    recordOn = record;
    overdubOn = overdubOnly && !record;
    engine.setMidiRecordMode (recordOn || overdubOn);
    refreshButtonStates();
    setStatusMessage (text);
    notifyPadRecordStateChanged (boundTrack, recordOn, overdubOn);
}

void MpcPadDeckComponent::setStatusMessage (const juce::String& text)
{
    statusText = text;
    repaint();
}

void MpcPadDeckComponent::notifyPadRecordStateChanged (int trackIndex, bool record, bool overdub)
{
    listeners.call ([=] (Listener& l) { l.mpcPadRecordStateChanged (trackIndex, record, overdub); });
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

    if (statusText.isNotEmpty())
    {
        g.setColour (Palette::colour (recordOn || overdubOn ? Palette::error : Palette::secondaryText));
        g.setFont (11.0f);
        g.drawText (statusText, getLocalBounds().reduced (8, 2).removeFromBottom (16),
                    juce::Justification::centredLeft, true);
    }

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
