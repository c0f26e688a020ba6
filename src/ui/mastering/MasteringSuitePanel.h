#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The mastering suite: the master bus chain, live loudness readouts and the reference analysis
    tab, shown in its own tool window. The owner feeds it the chain and the meter readings and
    answers its requests. Message thread only. */
class MasteringSuitePanel : public juce::Component,
                            private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void masteringSettingsChanged() {}
        virtual void masteringApplyRequested() {}
        /** A reference file chosen with "Analyze Reference...": its findings come back to this
            panel's reference section. */
        virtual void masteringReferenceAnalyzeRequested (const juce::File&) = 0;
        virtual void stemSeparationRequested() {}
    };

    /** One meter reading of the master output, linear. */
    struct MasterReading
    {
        float level = 0.0f, peak = 0.0f;
    };

    MasteringSuitePanel();
    ~MasteringSuitePanel() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Polled 15 times a second while the panel shows. */
    std::function<MasterReading()> readMaster;
    /** Names of the master bus chain's units, in order. */
    std::function<juce::StringArray()> readMasterChain;
    std::function<void()> onApplyMasterGlue;
    std::function<void()> onEditMasterChain;
    /** Tests answer the reference chooser themselves; unset, a file dialog asks. */
    std::function<void (std::function<void (const juce::File&)>)> chooseReferenceFile;

    /** The chain list follows the project's master chain. */
    void refreshMasterChain();
    const juce::StringArray& getMasterChainNames() const noexcept { return chainNames; }

    // The reference tab's state line and its detail.
    void setReferenceAnalyzing (const juce::String& fileName);
    void setReferenceHints (const juce::String& summary, const juce::String& hints);
    void setReferenceAnalyzeFailed (const juce::String& message);
    const juce::String& getReferenceState() const noexcept { return referenceState; }
    const juce::String& getReferenceDetail() const noexcept { return referenceDetail; }

    /** What the readouts show now: "Level -12.0 dBFS" and "Peak -3.0 dBFS" ("-inf" for silence). */
    juce::String getLevelText() const;
    juce::String getPeakText() const;

    juce::TextButton& getGlueButton() noexcept { return glueButton; }
    juce::TextButton& getAnalyzeButton() noexcept { return analyzeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override;
    void analyzeClicked();

    juce::ListenerList<Listener> listeners;
    juce::String referenceState, referenceDetail;
    juce::StringArray chainNames;
    MasterReading reading;
    float heldPeak = 0.0f;
    juce::TextButton glueButton { "Master Glue" }, editChainButton { "Edit Master Chain" },
        analyzeButton { "Analyze Reference..." };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Rectangle<int> meterArea, chainArea, referenceArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasteringSuitePanel)
};
