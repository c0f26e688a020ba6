#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the summary shows of an applied generation. */
struct GenerationSummary
{
    juce::String audioPath;
    juce::String midiPath;
    double durationSeconds = 0.0; // the arrangement's length, to the end of its last bar; 0 or less: unknown
    double mixSeconds = 0.0;      // the rendered mix file's length, with the last notes' release; 0 or less: unknown
    juce::String stage;
};

/** The modeless "Generation Summary" shown after a generation was applied, with buttons for the
    files that exist. Message thread only. */
class GenerationSummaryDialog : public juce::DialogWindow
{
public:
    class Content : public juce::Component
    {
    public:
        explicit Content (const GenerationSummary& summary);

        /** The action buttons in creation order, then "Close". */
        juce::StringArray getButtonNames() const;
        juce::String getDetailsText() const { return details.getText(); }
        void clickButton (const juce::String& name);

        std::function<void()> onClose;

        void paint (juce::Graphics&) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override;

    private:
        void addAction (const juce::String& name, std::function<void()> action);

        juce::Label title, details;
        juce::OwnedArray<juce::TextButton> actions;
        juce::TextButton closeButton{ "Close" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    /** Builds, sizes, shows and brings the dialog to the front; the reference may be null. */
    GenerationSummaryDialog (const GenerationSummary& summary, juce::Component* reference);

    Content& getContent() noexcept { return *content; }

    void closeButtonPressed() override;

    /** Runs once the dialog has gone, so the window can give the keyboard back where it was. */
    std::function<void()> onClosed;

    /** The details text: a line for each part present, then the note on the banner. */
    static juce::String buildDetailsText (const GenerationSummary& summary);

private:
    Content* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerationSummaryDialog)
};
