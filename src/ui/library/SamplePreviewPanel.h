#pragma once

#include "backend/SampleLibraryEntry.h"

#include <juce_audio_utils/juce_audio_utils.h>

/**
    The instrument library's preview of the entry last clicked: name, info line, tags, the waveform
    and Play and Stop. It plays through its own transport as one more callback of the device
    manager it is given, beside the engine's. Message thread; the player runs on the audio thread,
    the file is read ahead on a thread of its own.
*/
class SamplePreviewPanel : public juce::Component, private juce::Button::Listener, private juce::Timer
{
public:
    /** The device manager may be null (no audio device): the preview then shows but never sounds. */
    explicit SamplePreviewPanel (juce::AudioDeviceManager* deviceManager);
    ~SamplePreviewPanel() override;

    /** Shows the entry and loads its file, without playing it. */
    void setEntry (const SampleLibraryEntry& entry);

    bool hasLoadedAudio() const noexcept { return readerSource != nullptr; }
    bool isPlaying() const noexcept { return transport.isPlaying(); }
    juce::AudioTransportSource& getTransport() noexcept { return transport; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getStopButton() noexcept { return stopButton; }
    juce::String getNameText() const { return nameLabel.getText(); }
    juce::String getInfoText() const { return infoLabel.getText(); }
    juce::String getTagsText() const { return tagsLabel.getText(); }
    /** What the waveform area says when it shows no waveform. */
    const juce::String& getPlaceholderText() const noexcept { return placeholder; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void loadFile (const juce::String& path);
    void unloadAudio();
    void startPlayback();
    void stopPlayback();

    juce::AudioDeviceManager* deviceManager;
    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readAheadThread { "Sample preview read-ahead" };
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::AudioTransportSource transport;
    juce::AudioSourcePlayer player;
    bool playerAttached = false;
    juce::AudioThumbnailCache thumbnailCache { 5 };
    juce::AudioThumbnail thumbnail { 512, formatManager, thumbnailCache };

    juce::TextButton playButton { "Play" }, stopButton { "Stop" };
    juce::Label nameLabel, infoLabel, tagsLabel;
    SampleLibraryEntry entry;
    bool hasEntry = false;
    juce::String placeholder { "Select an instrument to preview" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePreviewPanel)
};
