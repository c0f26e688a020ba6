#pragma once

#include "ui/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

/** The real-time waveform of the output. pushSamples runs on the audio thread and only writes a
    fixed ring of block peaks; the view reads it on its own timer. */
class WaveformComponent : public juce::Component, private juce::Timer
{
public:
    WaveformComponent();

    /** Audio thread: no allocation, no lock. */
    void pushSamples (const float* left, const float* right, int numSamples) noexcept;
    void setDrawingMode (int mode) noexcept { drawingMode = mode; }
    void setTheme (const GenreTheme& newTheme)
    {
        theme = newTheme;
        repaint();
    }
    const GenreTheme& getTheme() const noexcept { return theme; }

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

private:
    static constexpr int ringSize = 512;

    void timerCallback() override { repaint(); }

    std::array<std::atomic<float>, ringSize> peaks{};
    std::atomic<int> writeIndex{ 0 };
    int drawingMode = 0;
    GenreTheme theme;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComponent)
};
