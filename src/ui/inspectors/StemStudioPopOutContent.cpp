/*
 * Places a borrowed inspector above a device strip that it owns, and passes the strip's edits on
 * through its own callbacks. The inspector is a plain pointer that is never deleted here and turns
 * null once released. The chain key is kept beside the strip so that the owner can ask which chain
 * the window shows.
 */
#include "ui/inspectors/StemStudioPopOutContent.h"

#include "ui/Palette.h"
#include "ui/inspectors/AudioStemInspector.h"

namespace UI
{
StemStudioPopOutContent::StemStudioPopOutContent (AudioStemInspector& stemInspector)
    : inspector (&stemInspector)
{
    addAndMakeVisible (stemInspector);
    addAndMakeVisible (strip);
    strip.setTrackHeader ({}, "STEM", juce::Colour (0xff00d4aa));
    strip.onParameterChanged = [this] (const juce::String& key, const juce::String& unit, const juce::String& param,
                                       float value)
    {
        // Tested when the edit happens, so the owner may assign or clear the callback after
        // construction.
        if (onParameterChanged != nullptr)
            onParameterChanged (key, unit, param, value);
    };
    strip.onChainEdited = [this] (const juce::String& key, const juce::Array<FXUnit>& units)
    {
        if (onChainChanged != nullptr)
            onChainChanged (key, units);
    };
    strip.onOpenChainEditor = [this] (const juce::String& key)
    {
        if (onOpenChain != nullptr)
            onOpenChain (key);
    };
}

StemStudioPopOutContent::~StemStudioPopOutContent()
{
    releaseInspector();
}

void StemStudioPopOutContent::setTarget (const juce::String& key, const juce::String& newTitle)
{
    chainKey = key;
    title = newTitle;
    strip.setTrackHeader (newTitle, "STEM", juce::Colour (0xff00d4aa));
}

void StemStudioPopOutContent::setChain (const juce::String& key, const juce::Array<FXUnit>& units)
{
    chainKey = key;
    strip.setChain (key, units);
}

void StemStudioPopOutContent::setDeviceStripVisible (bool shouldBe)
{
    if (stripVisible == shouldBe)
        return;

    stripVisible = shouldBe;
    strip.setVisible (shouldBe);
    // Toggling the strip leaves this component's own size alone, so the layout has to be run by
    // hand.
    resized();

    if (onStripToggled != nullptr)
        onStripToggled();
}

void StemStudioPopOutContent::releaseInspector()
{
    // The inspector may already sit in another parent; then only the pointer is dropped. A second
    // call does nothing.
    if (inspector != nullptr && inspector->getParentComponent() == this)
        removeChildComponent (inspector);

    inspector = nullptr;
}

void StemStudioPopOutContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::windowBackground));
}

void StemStudioPopOutContent::resized()
{
    auto area = getLocalBounds();

    // A height of 300 gives the strip 100; from 450 up it stays at 150.
    if (stripVisible)
        strip.setBounds (area.removeFromBottom (juce::jmin (150, area.getHeight() / 3)));

    if (inspector != nullptr)
        inspector->setBounds (area);
}
} // namespace UI
