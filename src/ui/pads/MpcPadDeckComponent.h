#pragma once

#include "engine/AudioEngine.h"
#include "project/ProjectState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The sixteen-pad deck of a pad track. It takes computer keys only while its "Pad Keys" switch
    is on. Message thread only. */
class MpcPadDeckComponent : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    MpcPadDeckComponent (hxv::AudioEngine& engine, Project::ProjectState& project);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** True when the key played or released a pad. */
    bool handleKeyPress (const juce::KeyPress& key);
    /** Lets held pad keys go; always false. */
    bool keyStateChanged (bool isKeyDown) override;
    /** The deck wants computer keys: its "Pad Keys" switch is on and no text field has the focus. */
    bool wantsComputerKeys() const;

    bool isChopEditorPoppedOut() const noexcept { return false; }

    void paint (juce::Graphics&) override;

private:
    hxv::AudioEngine& engine;
    Project::ProjectState& project;
    juce::ListenerList<Listener> listeners;
    bool padKeysEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcPadDeckComponent)
};
