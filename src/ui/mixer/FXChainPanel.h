#pragma once

#include "project/ProjectState.h"
#include "ui/FXUnit.h"
#include "ui/mixer/FXChainStrip.h"
#include "ui/mixer/FXParameterPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** The effect chain editor's working copy of every chain of the open project: the four buses and
    one chain per MIDI and audio track, by chain key. Message thread only. */
class FXChainPanel : public juce::Component, private FXChainStrip::Listener, private FXParameterPanel::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Some chain changed; read what is needed with exportChains. */
        virtual void chainsChanged (FXChainPanel*) = 0;
        /** The user edited a chain in the panel; it is in the project already. */
        virtual void chainEdited (FXChainPanel*, const juce::String& chainKey) = 0;
        virtual void popOutRequested (bool /*popOut*/) {}
        virtual void moduleParameterChanged (const juce::String& /*chainKey*/,
                                             const juce::String& /*unitId*/,
                                             const juce::String& /*parameter*/,
                                             float /*value*/)
        {
        }
    };

    FXChainPanel();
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

    FXChainStrip& getChainStrip() noexcept { return strip; }
    FXParameterPanel& getParameterPanel() noexcept { return parameterPanel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void chainEdited (FXChainStrip*) override;
    void unitSelected (FXChainStrip*, FXUnitComponent*) override;
    void parameterCommitted (const juce::String& unitId, const juce::String& parameterId, float value) override;
    void parameterChanging (const juce::String& unitId, const juce::String& parameterId, float value) override;
    /** Shows the selected chain in the strip, keeping the selected unit when it is still there. */
    void showSelectedChain();
    void storeEditedChain();

    Project::ProjectState* project = nullptr;
    juce::ListenerList<Listener> listeners;
    std::map<juce::String, juce::Array<FXUnit>> chains;
    juce::String selectedKey{ "master" };
    bool suppressNotifications = false;
    FXChainStrip strip;
    FXParameterPanel parameterPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXChainPanel)
};
