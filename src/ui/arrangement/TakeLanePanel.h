#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The take-comping drawer: one lane per track that holds takes. Docked under the workspace by
    the main component. Message thread only. */
class TakeLanePanel : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    TakeLanePanel() = default;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** One lane per track with takes; the dock height follows it. */
    int getLaneCount() const noexcept { return laneNames.size(); }
    void setLanes (const juce::StringArray& trackNames);

    void paint (juce::Graphics&) override;

private:
    juce::ListenerList<Listener> listeners;
    juce::StringArray laneNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TakeLanePanel)
};
