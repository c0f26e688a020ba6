#pragma once

#include "project/ProjectState.h"
#include "ui/FXUnit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** The effect chain editor's working copy of every chain of the open project: the four buses and
    one chain per MIDI and audio track, by chain key. Message thread only. */
class FXChainPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Some chain changed; read what is needed with exportChains. */
        virtual void chainsChanged (FXChainPanel*) = 0;
        virtual void popOutRequested (bool /*popOut*/) {}
        virtual void moduleParameterChanged (const juce::String& /*chainKey*/,
                                             const juce::String& /*unitId*/,
                                             const juce::String& /*parameter*/,
                                             float /*value*/)
        {
        }
    };

    FXChainPanel() = default;
    ~FXChainPanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setProjectState (Project::ProjectState* state);
    /** Reads the bus chains and every per-track chain from the project into the map. */
    void reloadChainsFromProject();
    /** Every chain by key, each a list of unit objects. */
    juce::var exportChains() const;
    juce::Array<FXUnit> getChain (const juce::String& key) const;
    /** Replaces one chain and tells the listeners. */
    void setChainForKey (const juce::String& key, const juce::Array<FXUnit>& units);
    void selectTarget (const juce::String& key);
    const juce::String& getSelectedKey() const noexcept { return selectedKey; }
    void refreshTargets();

    void paint (juce::Graphics&) override;

private:
    Project::ProjectState* project = nullptr;
    juce::ListenerList<Listener> listeners;
    std::map<juce::String, juce::Array<FXUnit>> chains;
    juce::String selectedKey{ "master" };
    bool suppressNotifications = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXChainPanel)
};
