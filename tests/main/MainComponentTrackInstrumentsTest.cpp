/*
 * Runs the real main window over a headless engine and checks that the project tree, the engine's
 * instrument slots and the track headers tell the same story. The fixture builds the window first
 * and fills the project afterwards, so the headers have to follow project changes. Tests look
 * tracks up by name, act through a header or the track list, and then poll with runUntil, because
 * the effects may land only after further messages are handled. One group of checks covers
 * instrument choices that succeed or fail, the other covers track order across move, undo and
 * redo.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "instruments/BuiltInSynthPresets.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;

/** The real window with a project of named MIDI tracks, its arrangement placed at window size. */
class MainComponentTrackInstrumentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1600, 1000);

        auto& project = appState.getProjectState();
        project.newProject();

        for (const auto* name : { "Bass", "Keys", "Lead", "Pad" })
            project.getTracks().addMidiTrack (name, {}, false);

        // Adding the tracks must not stay undoable: the undo test's first Ctrl+Z has to revert its
        // own move, not the arrival of "Pad".
        project.getUndoManager().clearUndoHistory();
        // Lets the window catch up with the new tracks before a test body asks for their headers.
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    Project::ProjectState& project() { return appState.getProjectState(); }
    UI::TrackListComponent& trackList() { return window->getWorkspace()->getArrangementView()->getTrackList(); }

    // Walks the tracks until getTrack returns an invalid tree. Gives the first match if a name
    // occurs twice, and -1 if it is absent.
    int positionOf (const juce::String& name)
    {
        for (int i = 0; project().getTracks().getTrack (i).isValid(); ++i)
            if (project().getTracks().getTrack (i)[IDs::name].toString() == name)
                return i;
        return -1;
    }

    juce::String projectNames()
    {
        juce::StringArray names;
        for (int i = 0; project().getTracks().getTrack (i).isValid(); ++i)
            names.add (project().getTracks().getTrack (i)[IDs::name].toString());
        return names.joinIntoString (", ");
    }

    // In the same format as projectNames(), so the two can be compared directly. A row without a
    // header is skipped, which makes the strings differ.
    juce::String headerNames()
    {
        juce::StringArray names;
        for (int i = 0; i < trackList().getNumTracks(); ++i)
            if (auto* header = trackList().getTrackHeader (i))
                names.add (header->trackName);
        return names.joinIntoString (", ");
    }

    // The engine's slots are keyed by MIDI channel, not by track index, so the channel is read
    // from the project on each call.
    juce::String slotInstrument (int trackIndex)
    {
        return engine.getInstruments().getTrackInstrumentId (getTrackMidiChannel (project(), trackIndex));
    }

    // Declaration order matters: appState's initialiser needs temp, and since members are
    // destroyed in reverse, the window goes before the engine and state it was given, and the
    // folder goes last.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

// A menu item's id is its base plus the entry's index: 1001000 + 2 picks presets[2], and 1002000
// picks the first VST3 entry.
constexpr int analogPresetMenuBase = 1001000;
constexpr int vst3MenuBase = 1002000;

TEST_F (MainComponentTrackInstrumentsTest, AHeaderChoiceReachesTheProjectAndTheTracksSlot)
{
    const int keys = positionOf ("Keys");
    ASSERT_GE (keys, 0);
    auto* header = trackList().getTrackHeader (keys);
    ASSERT_NE (header, nullptr);
    // Confirms that header rows and project tracks share one index, which the rest of the test
    // relies on.
    ASSERT_EQ (header->trackName, "Keys");

    const auto presets = hxv::getAnalogSynthPresets();
    ASSERT_GT (presets.size(), 2);
    const auto chosen = presets[2].id;
    // If the slot already held this preset, the checks below could not show that the choice
    // arrived.
    ASSERT_NE (slotInstrument (keys), chosen);

    testsupport::UserInput::showOnDesktop (*window);
    ASSERT_TRUE (testsupport::chooseInstrument (*header, analogPresetMenuBase + 2));
    EXPECT_TRUE (testsupport::runUntil (
        [&]
        {
            return project().getTracks().getTrack (keys)[IDs::instrumentId].toString() == chosen
                   && slotInstrument (keys) == chosen && header->instrumentId == chosen;
        }));

    // Repeats the three conditions singly, so that a timeout shows which place did not follow.
    EXPECT_EQ (project().getTracks().getTrack (keys)[IDs::instrumentId].toString(), chosen);
    EXPECT_EQ (slotInstrument (keys), chosen);
    EXPECT_EQ (header->instrumentId, chosen);
    // A preset that plays is not reported as missing.
    EXPECT_FALSE (window->getStatusText().contains ("unavailable")) << window->getStatusText();

    // The other tracks keep what they play.
    const int bass = positionOf ("Bass");
    EXPECT_NE (slotInstrument (bass), chosen);
    EXPECT_NE (project().getTracks().getTrack (bass)[IDs::instrumentId].toString(), chosen);
    testsupport::writeSnapshot (*window, "MainComponentTrackInstruments_choice");
}

TEST_F (MainComponentTrackInstrumentsTest, AnInstrumentThatFailsToLoadIsReportedAndTheTrackNamesWhatPlays)
{
    const auto presets = hxv::getAnalogSynthPresets();
    ASSERT_GT (presets.size(), 1);
    const auto playing = presets[1].id;

    struct Case
    {
        const char* what;
        juce::String id;
        juce::String status;
        std::function<void (UI::TrackHeaderComponent&, const juce::String&)> choose;
    };

    const Case cases[] = {
        { "a VST3 plug-in that is not installed", "vst3:Missing Synth", "Failed to load VST3 plugin: vst3:Missing Synth",
          [] (UI::TrackHeaderComponent& h, const juce::String& id)
          {
              // Gives the header's list one entry, so that vst3MenuBase + 0 has something to pick.
              h.setVst3Instruments ({ { id, "Missing Synth" } });
              ASSERT_TRUE (testsupport::chooseInstrument (h, vst3MenuBase));
          } },
        { "a SoundFont whose file is gone", "sf2:" + temp.getChildFile ("gone.sf2").getFullPathName(),
          "Failed to load instrument",
          [] (UI::TrackHeaderComponent& h, const juce::String& id) { h.applyInstrumentId (id); } },
    };

    testsupport::UserInput::showOnDesktop (*window);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int lead = positionOf ("Lead");
        auto* header = trackList().getTrackHeader (lead);
        ASSERT_NE (header, nullptr);

        // Starts each case from a preset known to be playing, so the second does not inherit what
        // the first failure left in the slot.
        ASSERT_TRUE (testsupport::chooseInstrument (*header, analogPresetMenuBase + 1));
        ASSERT_TRUE (testsupport::runUntil ([&] { return slotInstrument (lead) == playing; })) << slotInstrument (lead);

        c.choose (*header, c.id);
        ASSERT_TRUE (testsupport::runUntil ([&] { return window->getStatusText() == c.status; }, 20000))
            << window->getStatusText();

        // The failure is said as one, never as a load; the track keeps sounding with what its slot
        // holds, and the project and the header name that, so what they show is what plays.
        EXPECT_NE (slotInstrument (lead), c.id);
        // Without this, an empty slot and an empty project id would pass the equality check below.
        EXPECT_TRUE (slotInstrument (lead).isNotEmpty());
        EXPECT_EQ (project().getTracks().getTrack (lead)[IDs::instrumentId].toString(),
                   slotInstrument (lead));
        EXPECT_TRUE (testsupport::runUntil ([&] { return header->instrumentId == slotInstrument (lead); }))
            << header->instrumentId << " / " << slotInstrument (lead);
    }
}

TEST_F (MainComponentTrackInstrumentsTest, UndoingAMoveShowsTheProjectsOrderAgain)
{
    const auto before = projectNames();
    ASSERT_EQ (headerNames(), before);
    // Uses contains, not equality, so other tracks before or after these four do no harm.
    ASSERT_TRUE (before.contains ("Bass, Keys, Lead, Pad"));

    trackList().moveTrack (positionOf ("Bass"), positionOf ("Lead"));
    // The names must differ from before as well as agree, since header and project already agreed
    // before the move.
    ASSERT_TRUE (testsupport::runUntil ([&] { return projectNames() != before && headerNames() == projectNames(); }))
        << projectNames() << " / " << headerNames();

    using testsupport::UserInput;
    UserInput::showOnDesktop (*window);
    testsupport::clickTheEmptyCanvas (*window);
    UserInput::press (*window, { 'z', juce::ModifierKeys::ctrlModifier, 0 });
    EXPECT_TRUE (testsupport::runUntil ([&] { return projectNames() == before && headerNames() == before; }))
        << projectNames() << " / " << headerNames();

    // Redo and a second undo through the manager itself land the same way.
    UserInput::press (*window, { 'z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0 });
    EXPECT_TRUE (testsupport::runUntil ([&] { return projectNames() != before && headerNames() == projectNames(); }))
        << projectNames() << " / " << headerNames();

    // Calls the manager directly, bypassing the window's key handling, so the headers must follow
    // the project change itself.
    ASSERT_TRUE (project().getUndoManager().undo());
    EXPECT_TRUE (testsupport::runUntil ([&] { return headerNames() == before; })) << headerNames();
    testsupport::writeSnapshot (*window, "MainComponentTrackInstruments_undoMove");
}
} // namespace
