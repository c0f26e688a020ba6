/*
 * Exercises the header's input list, arm and monitor buttons, context menu and expand button,
 * comparing what reached the listener with what was written to the track node. Most tests make a
 * MIDI or audio header, act on it by click, combo id or menu id, and then read the shared call
 * list. Since tracks.back() follows the newest header, a test with two headers finishes with the
 * first one before it makes the second.
 */
#include "TrackHeaderTestSupport.h"

namespace headertest
{
using TrackHeaderMenusTest = HeaderFixture;

TEST_F (TrackHeaderMenusTest, InputChannelListsMonoInputsPairsAndRetry)
{
    struct Case
    {
        juce::String name;
        // A negative number means no provider is set; any other installs one that returns an empty
        // list.
        int names, channel;
        bool stereo;
        std::vector<int> ids;
        int selected;
    };
    // Ids are 100 plus the channel for mono and 200 plus the left channel for a pair. Two inputs
    // are assumed when no names are known. Stored stereo channel 3 needs inputs 3 and 4, so the
    // list grows to 104, and 203 is added although regular pairs start on even channels.
    const std::vector<Case> cases {
        { "no provider", -1, 0, false, { 100, 101, 200, 900 }, 100 },
        { "stereo from input 4", 0, 3, true, { 100, 101, 102, 103, 104, 200, 202, 203, 900 }, 203 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& header = makeHeader (true);
        if (c.names >= 0)
            header.setInputChannelNamesProvider ([] { return juce::StringArray(); });
        tracks.back().setProperty (IDs::inputChannel, c.channel, nullptr);
        tracks.back().setProperty (IDs::stereoInput, c.stereo, nullptr);
        EXPECT_EQ (itemIds (header.inputChannelCombo), c.ids);
        EXPECT_EQ (header.inputChannelCombo.getSelectedId(), c.selected);
        EXPECT_TRUE (findItem (*header.inputChannelCombo.getRootMenu(), c.selected)->isTicked);
    }

    auto& wide = makeHeader (true);
    wide.setInputChannelNamesProvider ([] {
        // Twenty names exceed the limit, leaving 16 mono inputs and 8 pairs.
        juce::StringArray names;
        for (int i = 0; i < 20; ++i)
            names.add (i == 0 ? "Fourteen chars" : (i == 1 ? "Fifteen charact" : "Mic"));
        return names;
    });
    const auto ids = itemIds (wide.inputChannelCombo);
    EXPECT_EQ (std::count_if (ids.begin(), ids.end(), [] (int id) { return id >= 100 && id < 200; }), 16);
    EXPECT_EQ (std::count_if (ids.begin(), ids.end(), [] (int id) { return id >= 200 && id < 900; }), 8);
    // 214 is the pair whose left channel is 14 counted from 0, hence 15-16 in the text.
    EXPECT_EQ (findItem (*wide.inputChannelCombo.getRootMenu(), 214)->text, "In 15-16 (Stereo)");
    EXPECT_EQ (findItem (*wide.inputChannelCombo.getRootMenu(), 100)->text, "In 1: Fourteen chars");
    // Names of up to 14 characters stay whole; this one has 15, so 14 are kept and dots follow.
    EXPECT_EQ (findItem (*wide.inputChannelCombo.getRootMenu(), 101)->text, "In 2: Fifteen charac...");
}

TEST_F (TrackHeaderMenusTest, ChoosingAnInputWritesTheTrackAndRetryKeepsIt)
{
    auto& header = makeHeader (true);
    header.inputChannelCombo.setSelectedId (200, juce::sendNotificationSync);
    EXPECT_EQ ((int) tracks.back().getProperty (IDs::inputChannel), 0);
    EXPECT_TRUE ((bool) tracks.back().getProperty (IDs::stereoInput));
    header.inputChannelCombo.setSelectedId (900, juce::sendNotificationSync);
    // Retry is a command inside the list: the combo goes back to the stored pair, and the same
    // input is reported again with its last flag set to 1.
    EXPECT_EQ (header.inputChannelCombo.getSelectedId(), 200);
    EXPECT_EQ (listener.calls, (std::vector<juce::String> { "input:0,1,0", "input:0,1,1" }));
}

TEST_F (TrackHeaderMenusTest, RecordAndOverdubArmExcludeEachOther)
{
    auto& header = makeHeader (false);
    click (header.overdubButton);
    click (header.recordButton);
    EXPECT_TRUE (header.recordArmed);
    EXPECT_FALSE (header.overdubArmed);
    EXPECT_FALSE (header.overdubButton.getToggleState());
    // Overdub is switched off silently, so there is no "overdub:0" between the two reports.
    EXPECT_EQ (listener.calls, (std::vector<juce::String> { "overdub:1", "arm:1" }));

    auto& audio = makeHeader (true);
    click (audio.recordButton);
    EXPECT_TRUE ((bool) tracks.back().getProperty (IDs::armed));
}

TEST_F (TrackHeaderMenusTest, InputMonitorCyclesOffAutoIn)
{
    auto& header = makeHeader (true);
    for (int i = 0; i < 3; ++i)
        click (header.inputMonitorButton);
    // A new track has no stored mode and counts as 1, so the first click leads to 2, then 0, then
    // back to 1.
    EXPECT_EQ (listener.calls, (std::vector<juce::String> { "monitor:2", "monitor:0", "monitor:1" }));
    EXPECT_EQ (header.inputMonitorButton.getButtonText(), "I:A");
    EXPECT_EQ ((int) tracks.back().getProperty (IDs::monitorMode), 1);
}

TEST_F (TrackHeaderMenusTest, ContextMenuByKindAndColourChoice)
{
    auto& midi = makeHeader (false);
    EXPECT_EQ (texts (midi.buildContextMenu()),
               (juce::StringArray { "Rename Track", "Duplicate Track", "Track Color", "Teal", "Blue", "Green", "Orange",
                                    "Purple", "Pink", "Amber", "Red", "Move Track Up", "Move Track Down",
                                    "Open in Full Piano Roll", "Delete Track" }));
    auto menu = midi.buildContextMenu();
    // A fresh track has no chosen colour, so none of the eight may be ticked.
    for (int id = 100; id <= 107; ++id)
        EXPECT_FALSE (findItem (menu, id)->isTicked);

    midi.handleContextMenuResult (107);
    EXPECT_EQ (midi.trackColour, juce::Colour (0xfff44336));
    EXPECT_EQ (listener.calls.back(), "colour:" + juce::Colour (0xfff44336).toDisplayString (true));
    EXPECT_TRUE (findItem (midi.buildContextMenu(), 107)->isTicked);

    tracks.back().setProperty (IDs::instrumentId, "vst3:plug", nullptr);
    EXPECT_TRUE (midi.pluginEditorButton.isVisible());
    EXPECT_NE (findItem (midi.buildContextMenu(), 13), nullptr);

    // The same plug-in id on an audio track must bring up neither the editor button nor menu item
    // 13.
    auto& audio = makeHeader (true);
    tracks.back().setProperty (IDs::instrumentId, "vst3:plug", nullptr);
    EXPECT_FALSE (audio.pluginEditorButton.isVisible());
    EXPECT_EQ (findItem (audio.buildContextMenu(), 13), nullptr);
    EXPECT_EQ (texts (audio.buildContextMenu(), false)[0], "Import Audio File...");
    EXPECT_NE (findItem (audio.buildContextMenu(), 6), nullptr);

    listener.calls.clear();
    audio.handleContextMenuResult (6);
    // An unknown id has to be ignored, which leaves "delete" as the single call.
    audio.handleContextMenuResult (42);
    EXPECT_EQ (listener.calls, (std::vector<juce::String> { "delete" }));
}

TEST_F (TrackHeaderMenusTest, ExpandButtonRestylesAndReports)
{
    auto& header = makeHeader (false);
    click (header.expandButton);
    EXPECT_EQ (header.expandButton.getButtonText(), "v");
    EXPECT_EQ (listener.calls.back(), "expand:1");
    header.setExpanded (false);
    EXPECT_EQ (header.expandButton.getButtonText(), ">");
    // Setting the state from code changes the button but isn't reported, so the click's call is
    // still the only one.
    EXPECT_EQ (listener.calls.size(), 1u);
}
} // namespace headertest
