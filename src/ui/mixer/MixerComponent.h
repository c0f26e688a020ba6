#pragma once

#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MasterChannelStrip.h"
#include "ui/mixer/MeterFrame.h"
#include "ui/window/ShowingCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace hxv
{
class AudioEngine;
}

namespace Project
{
class ProjectState;
}

namespace UI
{
/** The mixer panel: one strip per project track in a scrolling row, the two aux returns and the
    master. Every edit goes to the project (undoable) and straight to the engine so it is heard at
    once; the meters read the engine's lock-free levels once a display frame while they move, and
    poll them slowly while all are still and silent. Message thread only; tree changes from other
    threads are posted to it. */
class MixerComponent : public juce::Component, private juce::Timer, private juce::ValueTree::Listener
{
public:
    MixerComponent();
    ~MixerComponent() override;

    std::function<void (int trackIndex)> onStripSelected;
    std::function<void (int trackIndex)> onTrackFxRequested;
    /** When empty the mixer switches the engine itself. */
    std::function<void (bool liveMix)> onLiveMixToggleRequested;

    void setProjectState (Project::ProjectState* project);
    /** Null stops the meters. */
    void setAudioEngine (hxv::AudioEngine* engine);

    void rebuildStrips();
    /** One track strip per name, wired to track indices 0, 1, 2 ... */
    void createStrips (const juce::StringArray& names);
    void setMasterReferenceMode (bool masterActive, bool referenceAvailable);
    void selectStrip (int index);
    void updateStripFromTrack (int index);
    void updateBusStrips();
    void updateMeters (float seconds);

    bool isMasterReferenceMode() const noexcept { return masterReferenceActive; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getStripCount() const noexcept { return (int) trackStrips.size(); }
    ChannelStrip* getStrip (int index) const;
    juce::StringArray getStripNames() const;
    ChannelStrip& getReturnStrip (int send) noexcept { return send == 0 ? returnAStrip : returnBStrip; }
    MasterChannelStrip& getMasterStrip() noexcept { return masterStrip; }
    juce::TextButton& getModeButton() noexcept { return modeButton; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getStripHolder() noexcept { return stripHolder; }
    bool isRebuildPending() const noexcept { return rebuildPending; }
    /** The meters' tick: a display frame while any meter moves, a slow poll of the engine's levels
        while all are still (or the mixer is hidden), 0 with no engine. */
    int getMeterTickMs() const noexcept { return getTimerInterval(); }
    /** A little under a 60 Hz frame, so that with the timer's lateness and the paint a new level is
        on the screen within one frame. */
    static constexpr int movingTickMs = 15, stillTickMs = 100;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct EngineMode
    {
        bool masterActive = false, available = true;
    };

    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void wireTrackStrip (ChannelStrip& strip, int index);
    void wireBusStrips();
    void modeButtonClicked();
    EngineMode readEngineMode() const;
    void scheduleRebuild();
    /** Runs now on the message thread, else posted to it under a weak reference. */
    void onMessageThread (std::function<void (MixerComponent&)> work);
    void feedTrackMeter (ChannelStrip& strip, int position, bool anySolo, float seconds);
    bool areMetersStill();
    void setMeterTick (int ms);

    juce::Label titleLabel;
    juce::TextButton modeButton;
    bool masterReferenceActive = false;
    std::vector<std::unique_ptr<ChannelStrip>> trackStrips;
    juce::Viewport viewport;
    juce::Component stripHolder;
    ChannelStrip returnAStrip { "RET A: REV", ChannelStrip::Kind::auxReturn };
    ChannelStrip returnBStrip { "RET B: DLY", ChannelStrip::Kind::auxReturn };
    MasterChannelStrip masterStrip;
    Project::ProjectState* project = nullptr;
    hxv::AudioEngine* engine = nullptr;
    int selectedIndex = 0;
    bool rebuildPending = false;
    double lastTickMs = 0.0;
    ShowingCheck shownOnTick;
    MeterFrame meterFrame { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (MixerComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerComponent)
};
} // namespace UI
