/*
 * Performs a series of project edits in one live window and checks that undo and redo each move
 * the project by exactly one edit. The fixture builds a project with MIDI tracks, an instrument
 * and takes, then empties the undo history so that only the edits under test are in it. The test
 * compares the whole project tree as XML text before the edit, after it, after the undo and after
 * the redo. The edits share one window and one project: each is left redone, so the next starts
 * from its result and from the view it left open.
 */
#include "main/MainComponent.h"

#include "OfflineWindowFixture.h"
#include "app/MenuFocusReturn.h"
#include "agent/AgentActionBatch.h"
#include "backend/AgentAction.h"
#include "dsp/FxUnitDescriptions.h"
#include "instruments/BuiltInSynthPresets.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/Json.h"

#include <functional>

#include <X11/keysym.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

constexpr int analogPresetItem = 1001000;
constexpr int deckPadsItem = 1;


// The arguments are given as JSON text and parsed here; any other field stays as a
// default-constructed AgentAction leaves it.
AgentAction agentAction (const juce::String& type, const juce::String& params)
{
    AgentAction a;
    a.toolName = type;
    a.params = util::parseJson (params);
    return a;
}

class MainComponentUndoWalkTest : public testsupport::OfflineWindowTest
{
protected:
    void SetUp() override
    {
        // Must come first: the window and the project used below belong to the base fixture.
        OfflineWindowTest::SetUp();

        for (const auto* name : { "Keys", "Bass", "Lead" })
            project().getTracks().addMidiTrack (name, {}, false);

        // The null undo manager keeps this write out of the history. The synth inspector edit
        // later opens this same track.
        project().getTracks().getTrack (2).setProperty (IDs::instrumentId,
                                                        hxv::getAnalogSynthPresets()[0].id,
                                                        nullptr);
        // Track 0 needs takes for the "take switch" edit to have something to switch to.
        testsupport::addKeysTakes (project(), 0);
        // Without this, an undo that went too far could take back the set-up itself.
        project().getUndoManager().clearUndoHistory();
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    Project::ProjectState& project() { return appState.getProjectState(); }
    UI::TrackListComponent& trackList() { return window->getWorkspace()->getArrangementView()->getTrackList(); }
    UI::TrackHeaderComponent& header (int track) { return *trackList().getTrackHeader (track); }
    // Text of the whole tree, so a difference in any property, child or child order makes two
    // states unequal.
    juce::String treeText() { return project().getTree().toXmlString(); }

    testsupport::DisplayInput input;
    MenuFocusReturn menuFocusReturn; // as the application installs it

    // Posted messages are handled before it returns, so callers fetch the roll, pad deck or
    // inspector only afterwards.
    void showPianoRoll (int track)
    {
        auto& workspace = *window->getWorkspace();
        trackList().selectTrack (track);
        workspace.setViewMode (1);
        workspace.getPianoRoll()->setActiveTrack (track);
        testsupport::handlePostedMessages();
    }
};
} // namespace

// Each kind of edit the window offers is one step: after it, one Ctrl+Z gives back the project tree
// exactly as it was (so no older step is touched), and one Ctrl+Shift+Z gives the edit back exactly.
TEST_F (MainComponentUndoWalkTest, EachKindOfEditIsOneStepThatUndoAndRedoGiveBackExactlyMovingThePointer)
{
    // An ASSERT inside `make` leaves only that lambda; the test itself then goes on to the loop's
    // check that the tree changed.
    struct Edit
    {
        const char* name;
        std::function<void()> make;
    };

    const Edit edits[] = {
        { "track header Mute", [&] { ASSERT_TRUE (UserInput::clickWhenShown (header (1).muteButton)); } },
        { "track header instrument", [&]
          {
              ASSERT_TRUE (testsupport::chooseInstrument (header (1), analogPresetItem));
          } },
        { "mixer Solo", [&]
          {
              window->openToolWindow (MainComponent::mixerDock);
              ASSERT_TRUE (UserInput::clickWhenShown (window->getMixer()->getStrip (2)->getSoloButton()));
          } },
        { "FX chain unit", [&]
          {
              trackList().selectTrack (1);
              testsupport::handlePostedMessages();
              auto& strip = *window->getWorkspace()->getDeviceStrip();
              auto& rack = strip.getRackViewport();
              // Scrolls the rack to its right end before the add button is used. Content 900 wide
              // in a view of 600 gives x = 300; content narrower than the view gives 0, not a
              // negative position.
              rack.setViewPosition (juce::jmax (0, rack.getViewedComponent()->getWidth() - rack.getViewWidth()), 0);
              ASSERT_TRUE (testsupport::chooseFromMenuOf (strip.getAddButton(), hxv::findFxUnitDescription ("eq")->menuText));
          } },
        { "piano roll note", [&]
          {
              showPianoRoll (1);
              auto& roll = *window->getWorkspace()->getPianoRoll();
              UserInput::doubleClick (roll, { roll.getWidth() / 2, roll.getHeight() / 2 });
          } },
        { "arrangement Duplicate Track", [&]
          {
              // The piano roll edit before this one left the roll open, so the view is switched
              // back first.
              window->getWorkspace()->setViewMode (0);
              trackList().duplicateTrack (2);
          } },
        { "take switch", [&] { window->selectTrackTake (0, 3); } },
        { "pad deck instrument", [&]
          {
              showPianoRoll (1);
              auto& workspace = *window->getWorkspace();
              // A click flips the button, so it is clicked only when off; otherwise it would hide
              // the deck that the next step waits for.
              if (! workspace.getPianoRoll()->getPadsButton().getToggleState())
                  UserInput::click (workspace.getPianoRoll()->getPadsButton());
              ASSERT_TRUE (runUntil ([&] { return workspace.getPadDeck()->isShowing(); }));
              auto& deck = *workspace.getPadDeck();
              ASSERT_TRUE (testsupport::chooseFromMenuOf (deck.getInstrumentButton(), [&deck] { return deck.buildInstrumentMenu(); }, deckPadsItem));
          } },
        { "synth inspector macro", [&]
          {
              showPianoRoll (2);
              auto* inspector = window->getWorkspace()->getSynthInspector();
              ASSERT_NE (inspector, nullptr);
              ASSERT_TRUE (inspector->onMacroChanged != nullptr);
              // Calls the inspector's callback directly instead of dragging a knob. The value has
              // to differ from the macro's current one, or the tree would not change and the loop
              // would fail.
              inspector->onMacroChanged (0, 0.2f);
          } },
        { "agent turn", [&]
          {
              // Two actions on different parts of the project, a track's volume and the song's
              // key, go in as one batch, so a single undo must take back both.
              window->applyAgentActionBatch ({ agentAction ("set_track_volume", R"({"track": 0, "volume": 0.4})"),
                                               agentAction ("set_key", R"({"key": "F minor"})") },
                                             agentDawActionsUndoName);
          } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.name);
        const auto before = treeText();
        edit.make();
        // Polls because an edit may reach the tree only after `make` has returned.
        ASSERT_TRUE (testsupport::runUntil ([&] { return treeText() != before; })) << "the edit changed the project";
        // What the edit posted (a follow-up of its own) is part of it.
        ASSERT_TRUE (testsupport::handlePostedMessages());
        const auto after = treeText();

        ASSERT_TRUE (testsupport::pressUndoKey (input, project().getUndoManager(), false, XK_z));
        // On a mismatch this prints the step now waiting to be redone, which is the one the key
        // press took back.
        EXPECT_TRUE (testsupport::runUntil ([&] { return treeText() == before; })) << project().getUndoManager().getRedoDescription();

        ASSERT_TRUE (testsupport::pressUndoKey (input, project().getUndoManager(), true, XK_z, true));
        // The edit stays applied from here on, so the next pass takes this tree as its `before`.
        // After Mute and then the instrument, for example, one undo must give a tree that still
        // has the Mute.
        EXPECT_TRUE (testsupport::runUntil ([&] { return treeText() == after; })) << project().getUndoManager().getUndoDescription();
    }

    testsupport::writeSnapshot (*window, "MainComponentUndoWalk_1100x700");
}
