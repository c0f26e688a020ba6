#include "ui/arrangement/TakeLanePanel.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponent.h"
#include "main/takes/TakesArea.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "ui/PostedMessages.h"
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
    // Note-offs are skipped and the engine's own order is kept, so two results are equal only if
    // the notes also come in the same order.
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
    // The tuple's fields mean something else here than in playedNotes, so results of the two
    // functions must not be compared with each other.
    std::vector<NoteKey> notes;

    // A note without a track property counts as belonging to track 0.
    for (const auto& note : project.getTree().getChildWithName (IDs::NOTES))
        if ((int) note.getProperty (IDs::c, 0) == trackIndex)
            notes.emplace_back ((double) note.getProperty (IDs::s), (int) note.getProperty (IDs::n), (int) note.getProperty (IDs::v));

    // Sorting makes the comparison independent of the order of the child nodes, so an undo that
    // puts the same notes back in another order still matches.
    std::sort (notes.begin(), notes.end());
    return notes;
}
} // namespace

// A song of three takes per track from the stand-in: clicking a take in the drawer changes what the
// engine plays, and one undo brings the first take back.
TEST (TakeLanePanelStandIn, CompingATakeChangesWhatPlaysAsOneUndoStep)
{
    // Locals are destroyed in reverse order, so the folder outlasts the backend, the app state and
    // the engine that are declared after it.
    testsupport::TempFolder temp;
    // The backend process and the window must be given the same reply port, or the answers would
    // not reach the window.
    const int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend { replyPort, { "--no-fluidsynth" } };
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState { temp.getChildFile ("settings.xml") };
    // Set before the song is generated, because the lane is later expected to hold exactly three
    // takes.
    appState.setNumTakes (3);
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    auto window = std::make_unique<MainComponent> (
        appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));

    // Keeps what the song and the comp render write inside the temporary folder.
    window->getGeneration().getWorkflow().setOutputFolder (temp.getChildFile ("output"));
    temp.getChildFile ("output").createDirectory();
    window->getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
    window->setSize (1100, 700);
    // A component counts as showing only when its top-level parent is on the desktop, so the
    // isShowing waits below depend on this.
    testsupport::UserInput::showOnDesktop (*window);
    ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); }, 10000)) << backend.getLog();

    auto* panel = window->getTakeLanePanel();
    window->getPromptPanel()->getComposerEditor().setText ("lofi 85 BPM chill", juce::sendNotification);
    window->getPromptPanel()->generateFromPrompt ({});
    // The takes the backend announces open the drawer by themselves.
    ASSERT_TRUE (runUntil ([&] { return ! appState.isGenerating() && panel->getLaneCount() > 0 && panel->isShowing(); }, 60000))
        << backend.getLog();
    // The earlier wait ends as soon as one lane exists, which may be before all its takes are in,
    // so the count is awaited separately.
    ASSERT_TRUE (runUntil ([&] { return panel->getLaneCount() >= 1 && panel->getLanes()[0]->getItems().size() == 3u; }));
    // Lets updates that are already queued finish before plain pointers to the lane and its items
    // are taken. Those pointers are usable only as long as the panel keeps these objects.
    testsupport::runMessagesPostedSoFar();

    ASSERT_GE (panel->getLaneCount(), 1);
    auto* lane = panel->getLanes()[0].get();
    ASSERT_EQ (lane->getItems().size(), 3u);
    // The first take has to be active at the start, since clicking the second must be a change and
    // the undo must lead back here.
    EXPECT_EQ (lane->getActiveTakeName(), lane->getItems()[0]->getTakeId());

    auto& project = appState.getProjectState();
    // A negative index means that the project has no track for the lane's name, and the note
    // comparisons below would then look at nothing.
    const int trackIndex = project.getTakes().findTrackIndexForTakeFile (lane->getTrackName());
    ASSERT_GE (trackIndex, 0) << lane->getTrackName();

    // The drawer opening under a still pointer can leave the overlay on "Song Ready!": its button closes it.
    if (auto* overlay = window->getProgressOverlay(); overlay->isSongReady())
        testsupport::UserInput::click (overlay->getActionButton());
    ASSERT_TRUE (runUntil ([&] { return ! window->getProgressOverlay()->isVisible(); }));
    // The workspace offers the drawer for the backend's takes, and its button folds it away and back.
    ASSERT_TRUE (window->getWorkspace()->getTakesButton().isVisible());
    testsupport::UserInput::click (window->getWorkspace()->getTakesButton());
    ASSERT_TRUE (runUntil ([&] { return ! panel->isShowing(); }));
    testsupport::UserInput::click (window->getWorkspace()->getTakesButton());
    ASSERT_TRUE (runUntil ([&] { return panel->isShowing(); }));
    EXPECT_TRUE (window->getLocalBounds().contains (panel->getBoundsInParent()));
    testsupport::writeSnapshot (*window, "MainComponent_1100x700_take_lanes_open");
    testsupport::writeSnapshot (*panel,
                                "TakeLanePanel_" + juce::String (panel->getWidth()) + "x" + juce::String (panel->getHeight())
                                    + "_stand_in_song");

    // The project and the engine are recorded separately because they change at different moments:
    // the project's notes with the click, the engine's sequence possibly later.
    const auto notesBefore = trackNotes (project, trackIndex);
    const auto playedBefore = playedNotes (engine);
    ASSERT_FALSE (notesBefore.empty());

    auto& second = *lane->getItems()[1];
    // The click lands 20 pixels to the right of the audition button at half the row's height, so
    // it chooses the take and does not press the button. With a button ending at x = 60 in a row
    // 40 high, that is the point (80, 20).
    testsupport::UserInput::click (second, { second.getAuditionButton().getRight() + 20, second.getHeight() / 2 });
    EXPECT_TRUE (second.isActiveTake());
    // The comp is told to the backend, whose answer the pill then shows.
    EXPECT_TRUE (runUntil ([&]
                           {
                               return panel->getStatusPill().getText()
                                      == "Current comp selection confirmed: " + lane->getTrackName() + " / "
                                             + second.getTakeId();
                           },
                           10000))
        << panel->getStatusPill().getText();

    // The project holds the second take's notes, the live mix plays, and the engine has them.
    const auto notesAfter = trackNotes (project, trackIndex);
    // This needs a second take whose notes differ from the first one's. With equal notes the wait
    // for the engine below could not succeed either.
    EXPECT_NE (notesAfter, notesBefore);
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode());
    EXPECT_TRUE (runUntil ([&] { return playedNotes (engine) != playedBefore; }));
    testsupport::writeSnapshot (*panel,
                                "TakeLanePanel_" + juce::String (panel->getWidth()) + "x" + juce::String (panel->getHeight())
                                    + "_take2_comped");

    // The description belongs to the newest undo step, so this shows that the comp is on top of
    // the history before the single undo below.
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Apply Take Comp");

    ASSERT_TRUE (project.getUndoManager().undo());
    // The project must be back as soon as undo returns, whereas the engine is given time to
    // follow.
    EXPECT_EQ (trackNotes (project, trackIndex), notesBefore);
    EXPECT_TRUE (runUntil ([&] { return playedNotes (engine) == playedBefore; }));

    // The backend renders the comp to the chosen file, which becomes the mastered reference.
    window->getTakes().compMasterFileChosen (temp.getChildFile ("output").getChildFile ("comp_master"));
    // The render counts as pending from the moment the file is chosen until the backend's result
    // is in. The name was given without an extension, and the status already shows it with .wav
    // added.
    EXPECT_TRUE (window->getTakes().isCompRenderPending());
    EXPECT_EQ (window->getStatusText(), "Rendering mastered comp WAV: comp_master.wav...");
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Mastered comp WAV ready: comp_master.wav"; }, 30000))
        << window->getStatusText() << "\n" << backend.getLog();
    EXPECT_FALSE (window->getTakes().isCompRenderPending());
    EXPECT_TRUE (engine.getPlayback().isAudioFileLoaded());
    EXPECT_EQ (juce::File (engine.getPlayback().getLoadedAudioFilePath()), temp.getChildFile ("output").getChildFile ("comp_master.wav"));

    // The window goes first, and messages it left in the queue then run while the engine and app
    // state still exist, so none of them reaches a later test.
    window.reset();
    testsupport::runMessagesPostedSoFar();
}

namespace
{
/** One track of quarter notes of a pitch, as a take file. */
juce::File writeTakeFile (const juce::File& file, int pitch)
{
    juce::MidiMessageSequence track;

    // The notes start at ticks 0, 480, 960 and 1440 and each sounds for 240. The four of them are
    // what the offline test counts after the comp.
    for (int beat = 0; beat < 4; ++beat)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 100), beat * 480.0);
        track.addEvent (juce::MidiMessage::noteOff (1, pitch), beat * 480.0 + 240.0);
    }

    testsupport::writeMidiFile (file, { &track });
    return file;
}

juce::var takesFor (const juce::String& track, const juce::StringArray& paths)
{
    juce::Array<juce::var> takes;

    for (int i = 0; i < paths.size(); ++i)
    {
        // The juce::var made from this pointer takes part in its reference count, so the object
        // needs no delete.
        auto* take = new juce::DynamicObject();
        // Ids are numbered from 1 and built from the track name: "Lead Synth" gives
        // lead_synth_take_1 for its first path.
        take->setProperty ("take_id", track.toLowerCase().replace (" ", "_") + "_take_" + juce::String (i + 1));
        take->setProperty ("track", track);
        take->setProperty ("midi_path", paths[i]);
        takes.add (juce::var (take));
    }

    return takes;
}
} // namespace

// The same road without a backend: takes the project cannot take say so and change nothing.
TEST (TakeLanePanelInTheWindow, ACompThatCannotBeAppliedSaysSoAndLeavesTheProjectAlone)
{
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    auto window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window->setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (*window);

    auto& project = appState.getProjectState();
    // The name is read from the project, so the lane surely matches track 0 whatever that track is
    // called by default.
    const auto trackName = project.getTracks().getTrack (0).getProperty (IDs::name).toString();
    ASSERT_EQ (project.getTakes().findTrackIndexForTakeFile (trackName), 0) << trackName;

    const auto real = writeTakeFile (temp.getChildFile ("take_2.mid"), 67).getFullPathName();
    auto* tracks = new juce::DynamicObject();
    // The middle path names a file that is never written, so take 2 of this lane cannot be read,
    // while takes 1 and 3 can.
    tracks->setProperty (trackName, takesFor (trackName, { real, temp.getChildFile ("gone.mid").getFullPathName(), real }));
    // Ghost has readable files but no track in the project, so its refusal can come only from the
    // missing track.
    tracks->setProperty ("Ghost", takesFor ("Ghost", { real, real }));
    auto* root = new juce::DynamicObject();
    root->setProperty ("tracks", juce::var (tracks));

    auto* panel = window->getTakeLanePanel();
    panel->setTakes (juce::var (root));
    // No backend announces takes here, so the drawer has to be opened by hand. A click needs the
    // panel to be showing.
    window->openToolWindow (MainComponent::takeLanesDock);
    ASSERT_TRUE (runUntil ([&] { return panel->isShowing(); }));
    const auto undoBefore = project.getUndoManager().getUndoDescription();
    const auto notesBefore = trackNotes (project, 0);

    // Looks the row up again for each click, so no reference to it is kept while a comp may change
    // the lanes.
    const auto clickTake = [&] (int lane, int take)
    {
        auto& item = *panel->getLanes()[(size_t) lane]->getItems()[(size_t) take];
        testsupport::UserInput::click (item, { item.getAuditionButton().getRight() + 20, item.getHeight() / 2 });
    };

    // Lane and take count from 0 while the text counts from 1: { 1, 1 } is the second lane, Ghost,
    // and its Take 2. The first case lacks a track, the second a file.
    const std::tuple<int, int, juce::String> refused[] = {
        { 1, 1, "Selected take for comp: Ghost -> Take 2" },
        { 0, 1, "Selected take for comp: " + trackName + " -> Take 2" },
    };

    for (const auto& [lane, take, status] : refused)
    {
        SCOPED_TRACE (status);
        clickTake (lane, take);
        EXPECT_EQ (panel->getStatusPill().getText(), status);
        EXPECT_EQ (panel->getStatusPill().getColour().getARGB(), 0xffffc107);
        EXPECT_EQ (window->getStatusText(), status);
        // An unchanged description, together with the equal notes below, shows that a refused take
        // leaves no comp step in the undo history.
        EXPECT_EQ (project.getUndoManager().getUndoDescription(), undoBefore);
        EXPECT_EQ (trackNotes (project, 0), notesBefore);
        // Must hold in both rounds, and therefore before the successful comp below, which does
        // switch the engine to its sequence.
        EXPECT_FALSE (engine.getPlayback().isMidiSequenceMode());
        // The row is back on the take the project holds.
        EXPECT_EQ (panel->getLanes()[(size_t) lane]->getActiveTakeName(),
                   panel->getLanes()[(size_t) lane]->getItems()[0]->getTakeId());
    }

    // A take file that reads puts its notes on the track as one step, and the live mix plays it.
    clickTake (0, 2);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Apply Take Comp");
    const auto comped = trackNotes (project, 0);
    // The count is exactly that of the take file, so the track's earlier notes must have been
    // replaced and not added to.
    ASSERT_EQ (comped.size(), 4u);
    // Field 1 of the tuple is the pitch, which is the 67 that the take file was written with.
    EXPECT_EQ (std::get<1> (comped[0]), 67);
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode());
    testsupport::writeSnapshot (*panel,
                                "TakeLanePanel_" + juce::String (panel->getWidth()) + "x" + juce::String (panel->getHeight())
                                    + "_refused_then_comped");

    EXPECT_EQ (panel->getStatusPill().getText(), "Live Mix comp updated: " + trackName + " -> Take 3");

    // Without the backend the mastered comp export says what it needs, opens no chooser and sends nothing.
    panel->handleSaveCompMenuResult (1);
    EXPECT_EQ (panel->getStatusPill().getText(), "Backend unavailable: Export Master WAV needs the server connection.");
    // The flag must stay false, as a render that could never finish would otherwise be left
    // pending.
    EXPECT_FALSE (window->getTakes().isCompRenderPending());

    // Its X folds the drawer away.
    testsupport::UserInput::click (panel->getCloseButton());
    EXPECT_FALSE (window->isToolPanelShowing (MainComponent::takeLanesDock));

    window.reset();
    testsupport::runMessagesPostedSoFar();
}
