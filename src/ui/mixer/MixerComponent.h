#pragma once

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace UI
{
/** The mixer: one channel strip per project track, the two aux returns and the master, with
    meters while an engine is attached. Message thread only. */
class MixerComponent : public juce::Component, private juce::ValueTree::Listener, private juce::Timer
{
public:
    MixerComponent() = default;
    ~MixerComponent() override;

    void setProjectState (Project::ProjectState* state);
    /** Null stops the meters. */
    void setEngine (hxv::AudioEngine* engine);

    /** One strip per TRACK of the project's mixer, then the returns and the master. */
    void rebuildStrips();
    /** Replaces the channel strips by one strip per name. */
    void setStripNames (const juce::StringArray& names);
    const juce::StringArray& getStripNames() const noexcept { return stripNames; }

    /** Between "Live Mix" and "Master WAV (Ref)"; the MIDI strips dim while the reference plays. */
    void setMasterReferenceMode (bool masterActive, bool canSwitch);
    bool isMasterReferenceMode() const noexcept { return masterReference; }

    std::function<void (int trackIndex)> onOpenTrackFxChain;
    std::function<void (bool liveMix)> onLiveMixModeRequested;

    void paint (juce::Graphics&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    static constexpr int stripWidth = 84;

    void timerCallback() override { repaint(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;

    Project::ProjectState* project = nullptr;
    hxv::AudioEngine* engine = nullptr;
    juce::StringArray stripNames;
    bool masterReference = false, canSwitchReference = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerComponent)
};
} // namespace UI
