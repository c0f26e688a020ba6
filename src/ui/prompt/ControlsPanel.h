#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The form of the "Generation Controls" window: creative settings for the backend's planner,
    handed over as standing defaults or as overrides for the next request. Message thread only. */
class ControlsPanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void applyGlobalControls (const juce::var& controls) = 0;
        virtual void clearGlobalControls (const juce::StringArray& keys) = 0;
        /** scope 0 both Generate and Regenerate, 1 Generate only, 2 Regenerate only. */
        virtual void armNextRequestControls (const juce::var& controls, int scope) = 0;
        virtual void clearNextRequestControls() = 0;
    };

    ControlsPanel();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Shows which next-request overrides are armed. */
    void setNextOverridesState (bool generateArmed, bool regenerateArmed);
    juce::String getArmedOverridesText() const { return armedLabel.getText(); }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    juce::ListenerList<Listener> listeners;
    juce::Label armedLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsPanel)
};
