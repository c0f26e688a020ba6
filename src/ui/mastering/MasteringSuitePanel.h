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

    // The reference tab's state line and its detail.
    void setReferenceAnalyzing (const juce::String& fileName);
    void setReferenceHints (const juce::String& summary, const juce::String& hints);
    void setReferenceAnalyzeFailed (const juce::String& message);
    const juce::String& getReferenceState() const noexcept { return referenceState; }
    const juce::String& getReferenceDetail() const noexcept { return referenceDetail; }

    void paint (juce::Graphics&) override;

private:
    juce::ListenerList<Listener> listeners;
    juce::String referenceState, referenceDetail;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasteringSuitePanel)
};
