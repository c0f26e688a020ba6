#pragma once

#include "engine/pads/ChopSliceDetection.h"
#include "engine/pads/MpcPadSampler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The pad deck's sample chop editor: a handed-in sample with its slice marks, its title and
    tempo. A click on a slice plays it on the engine's preview sampler. Message thread only. */
class MpcSampleChopView : public juce::Component
{
public:
    MpcSampleChopView();

    void setSample (hxv::PadSampleData sample, double sampleRate, std::vector<hxv::ChopSliceRange> slices,
                    double tempo, const juce::String& title);
    const hxv::PadSampleData& getSample() const noexcept { return sample; }
    const std::vector<hxv::ChopSliceRange>& getSlices() const noexcept { return slices; }
    const juce::String& getTitle() const noexcept { return title; }
    double getTempo() const noexcept { return tempo; }
    double getSampleRate() const noexcept { return rate; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    /** The slice under an x position of the view, or -1. */
    int sliceAtX (int x) const;

    std::function<void()> onClose;
    std::function<void (int slice)> onSliceClicked;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    hxv::PadSampleData sample;
    double rate = 44100.0, tempo = 120.0;
    std::vector<hxv::ChopSliceRange> slices;
    std::vector<float> peaks;
    juce::String title;
    juce::Rectangle<int> waveArea;
    int clickedSlice = -1;
    juce::TextButton closeButton{ "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcSampleChopView)
};
