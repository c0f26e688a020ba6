/*
 * Follows an entry through the preview panel: setEntry fills the texts and loads the file, the
 * Play button starts the transport, and audio blocks are pulled from it. No audio device runs, so
 * the test prepares the transport, pulls the blocks and releases it itself. The second test is one
 * long sequence in which each step relies on the state left by the one before, moving from nothing
 * loaded through a played tone to two kinds of failed load.
 */
#include "ui/library/SamplePreviewPanel.h"

#include "app/AppLookAndFeel.h"
#include "engine/SlotTestRig.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

namespace
{
/** Pulls one block from the transport as the device callback would; its peak. */
float pullBlock (juce::AudioTransportSource& transport, juce::AudioBuffer<float>& buffer)
{
    // Clearing first keeps samples of an earlier block out of the result, so a peak of 0 means
    // that this pull delivered silence.
    buffer.clear();
    juce::AudioSourceChannelInfo info (&buffer, 0, buffer.getNumSamples());
    transport.getNextAudioBlock (info);
    return buffer.getMagnitude (0, buffer.getNumSamples());
}

SampleLibraryEntry entryFor (const juce::File& file)
{
    SampleLibraryEntry e;
    e.displayName = file.getFileNameWithoutExtension();
    e.absolutePath = file.getFullPathName();
    return e;
}
} // namespace

TEST (SamplePreviewPanel, TheInfoLineJoinsWhatTheEntryHas)
{
    // The duration keeps its place even when it is zero, while an empty subcategory, an empty key
    // and a zero tempo drop out. So "kicks" alone ends in a separator, and a key with a tempo has
    // a blank slot between them. A tempo of 90.4 is shown as 90, and a duration of 2.5 as 2.50s.
    const struct
    {
        const char* subcategory;
        const char* key;
        float duration, bpm;
        const char* info;
    } cases[] = {
        { "kicks", "", 0.0f, 0.0f, "kicks  |  " },
        { "", "C min", 0.0f, 92.0f, "Key: C min  |    |  92 BPM" },
        { "keys", "F", 2.5f, 90.4f, "keys  |  Key: F  |  2.50s  |  90 BPM" },
        { "", "", 0.0f, 0.0f, "" },
    };

    SamplePreviewPanel panel (nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.info);
        SampleLibraryEntry e;
        e.displayName = "Name";
        e.subcategory = c.subcategory;
        e.key = c.key;
        e.duration = c.duration;
        e.bpm = c.bpm;
        e.tags = { "lofi", "warm" };
        panel.setEntry (e);
        EXPECT_EQ (panel.getInfoText(), c.info);
        EXPECT_EQ (panel.getTagsText(), "lofi | warm");
        EXPECT_EQ (panel.getNameText(), "Name");
    }
}

TEST (SamplePreviewPanel, PlayAuditionsTheLoadedFileStopsAtItsEndAndAFailedLoadLeavesNothingOfTheLastOne)
{
    AppLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        testsupport::TempFolder temp;
        const auto tone = slottest::writeSineWav (temp.getChildFile ("tone.wav"), 440.0, 0.25, 44100.0);
        ASSERT_TRUE (tone.existsAsFile());

        SamplePreviewPanel panel (nullptr);
        panel.setSize (860, 140);
        auto& transport = panel.getTransport();
        // The transport has to know its block size and sample rate before blocks are pulled; a
        // running device would normally tell it.
        transport.prepareToPlay (512, 44100.0);
        juce::AudioBuffer<float> block (2, 512);

        // Nothing loaded: Play and Stop are off, and Play does nothing.
        EXPECT_FALSE (panel.getPlayButton().isEnabled());
        EXPECT_FALSE (panel.getStopButton().isEnabled());
        EXPECT_EQ (panel.getPlaceholderText(), "Select an instrument to preview");
        testsupport::UserInput::showOnDesktop (panel);
        testsupport::UserInput::click (panel.getPlayButton()); // read by the time the click returns
        EXPECT_FALSE (panel.isPlaying());

        panel.setEntry (entryFor (tone));
        // The load is finished when setEntry returns, so no wait is needed before this check.
        EXPECT_TRUE (panel.hasLoadedAudio());
        EXPECT_FALSE (panel.isPlaying()); // a click on a card never plays

        testsupport::UserInput::showOnDesktop (panel);
        testsupport::UserInput::click (panel.getPlayButton());
        ASSERT_TRUE (panel.isPlaying());

        // The read-ahead thread fills the buffer; the tone arrives.
        float peak = 0.0f;
        // The first blocks can be silent while the read-ahead buffer is still empty, so the loop
        // keeps the highest peak seen and ends once it passes 0.1.
        ASSERT_TRUE (testsupport::runUntil ([&] { peak = std::max (peak, pullBlock (transport, block)); return peak > 0.1f; }));
        testsupport::writeSnapshot (panel, "SamplePreview_playing");

        // Played to its end, the panel stops and rewinds within a tick.
        ASSERT_TRUE (testsupport::runUntil ([&]
                                            {
                                                // Pulling is what moves the playback position on.
                                                // Both conditions are needed: stopping alone would
                                                // leave the position at the end, and the next Play
                                                // has to begin at zero.
                                                pullBlock (transport, block);
                                                return ! panel.isPlaying() && transport.getCurrentPosition() == 0.0;
                                            },
                                            10000));

        // Another entry whose file is missing: nothing of the tone stays to be played or drawn.
        testsupport::UserInput::click (panel.getPlayButton());
        // The file is never created, so the load fails while the tone has just been started again.
        auto missing = entryFor (temp.getChildFile ("gone.wav"));
        panel.setEntry (missing);
        EXPECT_FALSE (panel.isPlaying());
        EXPECT_FALSE (panel.hasLoadedAudio());
        EXPECT_EQ (panel.getNameText(), "gone");
        EXPECT_EQ (panel.getPlaceholderText(), "File not found: gone.wav");
        EXPECT_FALSE (panel.getPlayButton().isEnabled());
        testsupport::UserInput::click (panel.getPlayButton());
        EXPECT_FALSE (panel.isPlaying());
        // Exact silence shows that the transport no longer reads from the tone, beyond the button
        // merely being disabled.
        EXPECT_EQ (pullBlock (transport, block), 0.0f);
        testsupport::writeSnapshot (panel, "SamplePreview_missing");

        // A file no reader opens behaves the same.
        const auto text = temp.getChildFile ("notes.wav");
        // The file exists and has an audio extension, so the failure comes from reading its
        // content and gives a different message from the missing file.
        text.replaceWithText ("not audio");
        // Loading the tone again shows that the panel recovers from a failed load, and gives the
        // next failure something to clear away.
        panel.setEntry (entryFor (tone));
        ASSERT_TRUE (panel.hasLoadedAudio());
        EXPECT_TRUE (panel.getPlayButton().isEnabled());
        EXPECT_EQ (panel.getPlaceholderText(), "");
        panel.setEntry (entryFor (text));
        EXPECT_FALSE (panel.hasLoadedAudio());
        EXPECT_EQ (panel.getPlaceholderText(), "Cannot play this file in the preview: notes.wav");
        EXPECT_FALSE (panel.getPlayButton().isEnabled());
        testsupport::writeSnapshot (panel, "SamplePreview_undecodable");
        transport.releaseResources();
    }
    // The inner block has ended by now, so the panel is destroyed before the default look is taken
    // away.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
