#include "ui/mixer/MixerComponent.h"

#include "project/Identifiers.h"
#include "ui/Palette.h"

namespace UI
{
MixerComponent::~MixerComponent() { setProjectState (nullptr); }

void MixerComponent::setProjectState (Project::ProjectState* state)
{
    if (project == state)
        return;

    if (project != nullptr)
        project->removeListener (this);

    project = state;

    if (project != nullptr)
        project->addListener (this);
}

void MixerComponent::setEngine (hxv::AudioEngine* newEngine)
{
    engine = newEngine;

    if (engine != nullptr)
    {
        setMasterReferenceMode (engine->usesAudioFileSource(), engine->isAudioFileLoaded());
        startTimer (33);
    }
    else
    {
        stopTimer();
    }
}

void MixerComponent::rebuildStrips()
{
    juce::StringArray names;

    if (project != nullptr)
        for (const auto& track : project->getMixerNode())
            if (track.hasType (Project::IDs::TRACK))
                names.add (track.getProperty (Project::IDs::name).toString());

    setStripNames (names);
}

void MixerComponent::setStripNames (const juce::StringArray& names)
{
    stripNames = names;
    repaint();
}

void MixerComponent::setMasterReferenceMode (bool masterActive, bool canSwitch)
{
    masterReference = masterActive;
    canSwitchReference = canSwitch;
    repaint();
}

void MixerComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (Project::IDs::TRACK))
        rebuildStrips();
}

void MixerComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (Project::IDs::TRACK))
        rebuildStrips();
}

void MixerComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int strip = e.x / stripWidth;

    if (strip >= 0 && strip < stripNames.size() && onOpenTrackFxChain != nullptr)
        onOpenTrackFxChain (strip);
}

void MixerComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::colour (Palette::panelBackground));

    juce::StringArray all (stripNames);
    all.addArray ({ "Return A", "Return B", "Master" });
    const float masterLevel = engine != nullptr ? engine->getMasterLevel() : 0.0f;

    for (int i = 0; i < all.size(); ++i)
    {
        const bool isMaster = i == all.size() - 1;
        const bool dimmed = masterReference && i < stripNames.size();
        const auto strip = juce::Rectangle<int> (i * stripWidth, 0, stripWidth, getHeight()).reduced (3);

        g.setColour (Palette::colour (isMaster ? Palette::buttonFace : Palette::trackBackground)
                         .withAlpha (dimmed ? 0.5f : 1.0f));
        g.fillRoundedRectangle (strip.toFloat(), 4.0f);

        g.setColour (Palette::colour (dimmed ? Palette::disabledText : Palette::primaryText));
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawText (all[i],
                    strip.getX() + 4,
                    strip.getBottom() - 22,
                    strip.getWidth() - 8,
                    18,
                    juce::Justification::centred,
                    true);

        const auto meter = juce::Rectangle<int> (strip.getCentreX() - 5,
                                                 strip.getY() + 10,
                                                 10,
                                                 juce::jmax (0, strip.getHeight() - 40));
        g.setColour (juce::Colour (0xff111112));
        g.fillRect (meter);

        const auto level = isMaster ? juce::jlimit (0.0f, 1.0f, masterLevel) : 0.0f;
        g.setColour (Palette::colour (Palette::success));
        g.fillRect (meter.withTrimmedTop ((int) ((1.0f - level) * meter.getHeight())));
    }

    if (canSwitchReference)
    {
        g.setColour (Palette::colour (masterReference ? Palette::warning : Palette::success));
        g.setFont (11.0f);
        g.drawText (masterReference ? "Master WAV (Ref)" : "Live Mix",
                    getLocalBounds().removeFromTop (18).reduced (6, 0),
                    juce::Justification::centredRight);
    }
}
} // namespace UI
