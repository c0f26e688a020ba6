#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace hxv
{
class AudioEngine;
}

/** The save dialogs of the export commands (one at a time) and the thread that renders the WAV
    bounces (one at a time). Dialogs and callbacks live on the message thread; the render runs on
    the bounce thread and reports back through the message loop. */
class ExportCommands
{
public:
    enum class Kind
    {
        mixWav,
        masterWav,
        liveMixWav,
        masteredCompWav,
        compedMidi
    };

    struct Dialog
    {
        juce::String title;
        juce::String pattern;
    };

    static Dialog dialogFor (Kind kind);

    explicit ExportCommands (hxv::AudioEngine& engine);
    /** Waits for a running bounce. */
    ~ExportCommands();

    /** Opens the save dialog for the command; a new one replaces an open one. `onChosen` runs only
        for a chosen file, never for a cancelled dialog. */
    void
    chooseTarget (Kind kind, const juce::File& initialFile, std::function<void (const juce::File&)> onChosen);

    /** Renders the project to a 24-bit WAV on the bounce thread; false, with nothing started,
        while another bounce runs. `onDone` runs on the message thread and must check that its
        owner still exists. */
    bool startBounce (const juce::File& target,
                      double sampleRate,
                      std::function<void (const juce::File&, bool success)> onDone);
    bool isBouncing() const noexcept { return bouncing.load(); }
    /** Waits for a running bounce to end. */
    void join();

private:
    hxv::AudioEngine& engine;
    std::unique_ptr<juce::FileChooser> chooser;
    std::thread exportThread;
    std::atomic<bool> bouncing{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportCommands)
};
