#include "ui/arrangement/TakeLanePanel.h"

#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using testsupport::runUntil;

namespace
{
namespace IDs = Project::IDs;

using NoteKey = std::tuple<double, int, int>;

/** The note-ons the engine's sequence plays, as (time, channel, note). */
std::vector<NoteKey> playedNotes (hxv::AudioEngine& engine)
{
    std::vector<NoteKey> notes;
    const auto events = engine.getMidiPlayer().copyEvents();

    for (const auto* event : events)
        if (event->message.isNoteOn())
            notes.emplace_back (event->message.getTimeStamp(), event->message.getChannel(), event->message.getNoteNumber());

    return notes;
}

/** The project's notes of one track, as (start, pitch, velocity). */
std::vector<NoteKey> trackNotes (Project::ProjectState& project, int trackIndex)
{
    std::vector<NoteKey> notes;

    for (const auto& note : project.getTree().getChildWithName (IDs::NOTES))
        if ((int) note.getProperty (IDs::c, 0) == trackIndex)
            notes.emplace_back ((double) note.getProperty (IDs::s), (int) note.getProperty (IDs::n), (int) note.getProperty (IDs::v));

    std::sort (notes.begin(), notes.end());
    return notes;
}
} // namespace

// A song of three takes per track from the stand-in: clicking a take in the drawer changes what the
// engine plays, and one undo brings the first take back.
TEST (TakeLanePanelStandIn, CompingATakeChangesWhatPlaysAsOneUndoStep)
{
    testsupport::TempFolder temp;
    const int replyPort = testsupport::freeUdpPort();
    testsupport::HarmobackProcess backend { replyPort, { "--no-fluidsynth" } };
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState { temp.getChildFile ("settings.xml") };
    appState.setNumTakes (3);
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    auto window = std::make_unique<MainComponent> (
        appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));

    window->getGeneration().setOutputFolder (temp.getChildFile ("output"));
    temp.getChildFile ("output").createDirectory();
    window->getGeneration().setTaskPollEndpoint (backend.getEndpoint());
    window->setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (*window);
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); }, 10000)) << backend.getLog();

    auto* panel = window->getTakeLanePanel();
    window->getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window->getPromptPanel()->generateFromPrompt ({});
    ASSERT_TRUE (runUntil ([&] { return window->getGenerationSummaryDialog() != nullptr && panel->getLaneCount() > 0; }, 60000))
        << backend.getLog();
    testsupport::pumpMessages (300);

    ASSERT_GE (panel->getLaneCount(), 1);
    auto* lane = panel->getLanes()[0].get();
    ASSERT_EQ (lane->getItems().size(), 3u);
    EXPECT_EQ (lane->getActiveTakeName(), lane->getItems()[0]->getTakeId());

    auto& project = appState.getProjectState();
    const int trackIndex = project.findTrackIndexForTakeFile (lane->getTrackName());
    ASSERT_GE (trackIndex, 0) << lane->getTrackName();

    window->openToolWindow (MainComponent::takeLanesDock);
    testsupport::pumpMessages (100);
    ASSERT_TRUE (panel->isShowing());
    testsupport::writeSnapshot (*panel,
                                "TakeLanePanel_" + juce::String (panel->getWidth()) + "x" + juce::String (panel->getHeight())
                                    + "_stand_in_song");

    const auto notesBefore = trackNotes (project, trackIndex);
    const auto playedBefore = playedNotes (engine);
    ASSERT_FALSE (notesBefore.empty());

    auto& second = *lane->getItems()[1];
    testsupport::UserInput::click (second, { second.getAuditionButton().getRight() + 20, second.getHeight() / 2 });
    EXPECT_TRUE (second.isActiveTake());
    EXPECT_TRUE (panel->getStatusPill().getText().startsWith ("Comp: ")) << panel->getStatusPill().getText();

    // The project holds the second take's notes, the live mix plays, and the engine has them.
    const auto notesAfter = trackNotes (project, trackIndex);
    EXPECT_NE (notesAfter, notesBefore);
    EXPECT_TRUE (engine.isMidiSequenceMode());
    EXPECT_TRUE (runUntil ([&] { return playedNotes (engine) != playedBefore; }, 5000));
    testsupport::writeSnapshot (*panel,
                                "TakeLanePanel_" + juce::String (panel->getWidth()) + "x" + juce::String (panel->getHeight())
                                    + "_take2_comped");

    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Apply Take Comp");

    ASSERT_TRUE (project.getUndoManager().undo());
    EXPECT_EQ (trackNotes (project, trackIndex), notesBefore);
    EXPECT_TRUE (runUntil ([&] { return playedNotes (engine) == playedBefore; }, 5000));

    window.reset();
    testsupport::pumpMessages (20);
}
