#pragma once

#include "engine/pads/ChopSliceDetection.h"
#include "engine/pads/MpcPadSampler.h"
#include "project/ProjectState.h"
#include "ui/pads/LiveCaptureBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The pad deck's sample chop editor and live sampler: a handed-in or recorded sample with its
    slice marks, its title and tempo, and the live grab bar that records a page's sound. A click
    on a slice plays it on the engine's preview sampler. Message thread only. */
class MpcSampleChopComponent : public juce::Component
{
public:
    explicit MpcSampleChopComponent (juce::AudioFormatManager& formats);

    /** Decodes up to 120 s of an audio file as the editor's sample, cut into 16 equal slices, and
        reports "Loaded <file>" or "Could not decode audio file: <file>"; true when it loaded. */
    bool loadFile (const juce::File& file);

    /** The project whose tempo slices takes and loaded files; may be null. */
    void setProject (Project::ProjectState* newProject) noexcept { project = newProject; }
    /** Where takes of the live grab are written as WAV files. */
    void setCaptureFolder (const juce::File& folder) { captureBar.getSession().setOutputFolder (folder); }
    juce::File getCaptureFolder() { return captureBar.getSession().getOutputFolder(); }

    juce::TextButton& getPopOutButton() noexcept { return popOutButton; }
    /** Shows "Dock" instead of "Pop Out" while the editor sits in its own window. */
    void setPoppedOut (bool poppedOut);

    void setSample (hxv::PadSampleData sample, double sampleRate, std::vector<hxv::ChopSliceRange> slices,
                    double tempo, const juce::String& title);
    const hxv::PadSampleData& getSample() const noexcept { return sample; }
    const std::vector<hxv::ChopSliceRange>& getSlices() const noexcept { return slices; }
    const juce::String& getTitle() const noexcept { return title; }
    double getSampleRate() const noexcept { return rate; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    /** The slice under an x position of the view, or -1. */
    int sliceAtX (int x) const;

    /** Readies a grab of a page's media: start 0 when negative or not finite; a positive length
        is clamped to 2..120 s, else the rest of the media (when it runs past the start by more
        than 0.05 s) up to 30 s, else 30 s. The browser's process becomes the source when listed. */
    void prepareUrlGrabFromBrowser (const juce::String& address, double startSeconds, double lengthSeconds,
                                    double mediaLengthSeconds);
    double getUrlGrabLengthSeconds() const noexcept { return grabLengthSeconds; }
    double getUrlGrabStartSeconds() const noexcept { return grabStartSeconds; }
    const juce::String& getUrlGrabAddress() const noexcept { return grabAddress; }
    LiveCaptureBar& getCaptureBar() noexcept { return captureBar; }
    juce::TextButton& getSyncButton() noexcept { return syncButton; }
    /** A take of the live grab becomes the editor's sample, sliced in 16 equal parts. */
    void takeRecorded (const MpcSampleCaptureSession::Take& take);

    std::function<void()> onClose;
    /** The Pop Out / Dock button: the deck moves the editor into its window or back. */
    std::function<void()> onPopOutToggled;
    /** Asks the workspace for the studio browser's current page and marks. */
    std::function<void()> onSyncFromBrowser;
    std::function<void (const juce::String& text)> onStatus;
    std::function<void (int slice)> onSliceClicked;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    /** The project's tempo when there is one, else the editor's own. */
    double slicingTempo() const;
    void sliceAndShow (hxv::PadSampleData audio, double sampleRate, const juce::String& newTitle);

    juce::AudioFormatManager& formatManager;
    Project::ProjectState* project = nullptr;
    hxv::PadSampleData sample;
    double rate = 44100.0, tempo = 120.0;
    std::vector<hxv::ChopSliceRange> slices;
    std::vector<float> peaks;
    juce::String title;
    juce::Rectangle<int> waveArea, titleArea;
    int clickedSlice = -1;
    juce::TextButton closeButton{ "Close" }, syncButton{ "Sync Browser" }, popOutButton{ "Pop Out" };
    juce::String grabAddress;
    double grabStartSeconds = 0.0, grabLengthSeconds = 30.0;
    LiveCaptureBar captureBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MpcSampleChopComponent)
};
