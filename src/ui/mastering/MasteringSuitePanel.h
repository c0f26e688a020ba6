#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The mastering suite: loudness readouts, presets and the reference analysis tab, shown in its
    own tool window. Message thread only. */
class MasteringSuitePanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void masteringSettingsChanged() {}
        virtual void masteringApplyRequested() {}
        virtual void referenceAnalyzeRequested (const juce::File&) {}
        virtual void stemSeparationRequested() {}
    };

    MasteringSuitePanel() = default;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics&) override;

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasteringSuitePanel)
};
