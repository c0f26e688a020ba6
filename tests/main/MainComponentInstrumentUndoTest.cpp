/*
 * Drives a real window through ten ways of giving the first track an instrument and checks that
 * each one is a single undoable step. The fixture supplies a project with an empty undo history,
 * and the test solos the track before the first choice. For each case the loop records the project
 * and engine state, makes the choice, then undoes and redoes it with real key presses, comparing
 * against the recorded state each time. The project is compared as XML text, while the engine is
 * asked separately which instrument it holds. The cases run in order on the same track, each
 * starting from what the one before it left.
 */
#include "main/MainComponent.h"

#include "../instruments/SampleFiles.h"
#include "OfflineWindowFixture.h"
#include "app/MenuFocusReturn.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynthPresets.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/Sf2Builder.h"
#include "support/ShownMenus.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <functional>

#include <X11/keysym.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

constexpr int padTrackItem = 3;
constexpr int generalMidiItem = 1000003;
constexpr int analogPresetItem = 1001000;
constexpr int studioPresetItem = 1001100;
// This id belongs to the pad deck's own Instrument menu, so it is not interchangeable with the
// header menu ids above.
constexpr int deckPadsItem = 1;


/** A drum program of one pad, its sample in a "Samples" folder beside it. */
juce::File writeKit (const juce::File& folder, const juce::String& programName)
{
    // Creating the subfolder also creates the missing parent folder, which the program file
    // written at the end needs.
    folder.getChildFile ("Samples").createDirectory();
    instrumenttest::writeConstantWav (folder.getChildFile ("Samples/Kick.wav"), { 0.5f }, 4410);
    juce::String xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject><Program type=\"Drum\"><ProgramName>" << programName
        << "</ProgramName><Instruments><Instrument number=\"1\"><Volume>0.9</Volume><Layers><Layer number=\"1\">"
        << "<Active>True</Active><SampleName>Kick</SampleName></Layer></Layers></Instrument></Instruments>"
        << "<PadNoteMap><PadNote number=\"1\"><Note>36</Note></PadNote></PadNoteMap></Program></MPCVObject>\n";
    // The name goes into both the file name and ProgramName: "Boom" gives Boom.xpm holding a
    // program called Boom, the kit name the test later waits for.
    const auto file = folder.getChildFile (programName + ".xpm");
    file.replaceWithText (xml);
    return file;
}

/** The real window with the new project's tracks and three more; the first is soloed from its header
    before any choice. */
class MainComponentInstrumentUndoTest : public testsupport::OfflineWindowTest
{
protected:
    void SetUp() override
    {
        OfflineWindowTest::SetUp();

        for (const auto* name : { "Keys", "Bass", "Drums" })
            project().getTracks().addMidiTrack (name, {}, false);

        // The tracks added above must not remain as undo steps, so that the Solo is the oldest
        // step beneath the instrument choices.
        project().getUndoManager().clearUndoHistory();
        ASSERT_TRUE (testsupport::handlePostedMessages());
    }

    Project::ProjectState& project() { return appState.getProjectState(); }

    // Looks the header up on every call, so no reference is held across an undo or redo. The track
    // must already have a header, since the result is dereferenced unchecked.
    UI::TrackHeaderComponent& header (int track)
    {
        return *window->getWorkspace()->getArrangementView()->getTrackList().getTrackHeader (track);
    }

    /** Chooses the item from the header's instrument menu with the mouse. */
    void pick (int track, int item) { ASSERT_TRUE (testsupport::chooseInstrument (header (track), item)); }

    // The menu offers General MIDI only to a track that has a program; these tracks have none, so
    // the header's own logic is asked for it.
    void pickGeneralMidi (int track) { header (track).handleCatalogMenuResult (generalMidiItem, header (track).instrumentCatalog); }

    // Turns a track index into the number under which the engine is asked for the track's slot,
    // instrument id and pad mode.
    int slotOf (int track) { return getTrackMidiChannel (project(), track); }

    // The whole project as text, so a comparison also catches a leftover property or a changed
    // order anywhere in the tree, not just on the track.
    juce::String treeText() { return project().getTree().toXmlString(); }

    testsupport::DisplayInput input;
    MenuFocusReturn menuFocusReturn; // as the application installs it

    MpcPadDeckComponent& openDeck()
    {
        auto& workspace = *window->getWorkspace();
        workspace.setViewMode (1);
        auto& pads = workspace.getPianoRoll()->getPadsButton();

        // The button is a toggle: clicking it while it is on would switch the pads off again, and
        // this is called by two cases in a row.
        if (! pads.getToggleState())
            UserInput::click (pads);

        auto& deck = *workspace.getPadDeck();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function must return a reference.
        EXPECT_TRUE (runUntil ([&] { return deck.isShowing(); }));
        return deck;
    }
};
} // namespace

// Every way of choosing what a track plays is one "Change Instrument" step: one Ctrl+Z gives the tree
// back exactly, with the old instrument loaded again, and leaves an older Solo alone; one Ctrl+Shift+Z
// makes the choice again.
TEST_F (MainComponentInstrumentUndoTest, EveryInstrumentChoiceIsOneStepThatPlaysTheOldInstrumentAgainMovingThePointer)
{
    instrumenttest::writeConstantWav (temp.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto sfz = temp.getChildFile ("Piano.sfz");
    sfz.replaceWithText ("<region> sample=Piano C4.wav lokey=0 hikey=127\n");
    testsupport::Sf2Builder builder;
    // In the SoundFont format generator 53 links an instrument zone to its sample and generator 41
    // links a preset zone to its instrument, here index 0, the only one added.
    const int sample = builder.addSample (std::vector<int16_t> (2000, 8000), 44100, 60, 100, 1900);
    builder.addInstrument ("Organ", { { testsupport::sf2Gen (53, sample) } });
    builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
    const auto sf2 = builder.writeTo (temp.getChildFile ("Organ.sf2"));
    const auto kit = writeKit (temp.getChildFile ("Kits"), "Boom");

    window->getWorkspace()->getArrangementView()->getTrackList().selectTrack (0);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    ASSERT_TRUE (UserInput::clickWhenShown (header (0).soloButton));
    // The project and the engine must both show the Solo before the first choice, or the later
    // checks that it survives would mean nothing.
    ASSERT_TRUE (runUntil ([&] { return (bool) project().getTracks().getTrack (0)[IDs::solo]; }));
    ASSERT_TRUE (engine.getSlots().getTrackSlot (slotOf (0))->isSoloed());

    struct Case
    {
        // Also selects the expected undo text in the loop, so renaming "pad deck Kit" here means
        // changing it there too.
        const char* name;
        std::function<void()> choose;
        std::function<bool()> done; // the choice has loaded
    };
    // Builds a check that reads the track's id afresh on each poll. The prefix is captured by
    // value because the returned lambda outlives the call.
    const auto idIs = [this] (const juce::String& prefix)
    {
        return [this, prefix]
        { return project().getTracks().getTrack (0)[IDs::instrumentId].toString().startsWith (prefix); };
    };
    const auto statusIs = [this] (const juce::String& text) { return [this, text] { return window->getStatusText() == text; }; };

    // Filled in by the expansion case when it runs and read by that case's check, so both must
    // refer to this one variable.
    juce::String catalogueId;
    const auto onTrack1 =
        " on Track 1: " + project().getTracks().getTrack (0)[IDs::name].toString() + " (Live Mix)";
    // Order matters: redo leaves each choice in place, so "after the pads" and "after the kit"
    // hold only because of the cases before them. The studio preset's check likewise relies on a
    // General MIDI id being there to disappear.
    const Case cases[] = {
        { "header analog preset", [&] { pick (0, analogPresetItem); }, idIs ("analog:") },
        { "header Sample Pad", [&] { pick (0, padTrackItem); }, idIs ("mpc_pads") },
        { "header General MIDI after the pads", [&] { pickGeneralMidi (0); }, idIs ("gm_program:") },
        { "header studio preset", [&] { pick (0, studioPresetItem); }, [&] { return ! idIs ("gm_program:")(); } },
        { "expansion catalogue", [&]
          {
              window->getInstruments().openExpansionPacksWindow();
              auto& table = window->getExpansionBrowser()->getInstrumentTable();
              ASSERT_TRUE (runUntil ([&] { return table.isShowing() && table.getNumVisibleRows() > 1; }));
              // The id is taken from row 1 before the double-click, so the check compares the
              // track with the very row that was chosen.
              catalogueId = table.getRow (1).id;
              UserInput::doubleClick (table.getTable(), table.getTable().getRowPosition (1, true).getCentre());
          },
          [&] { return project().getTracks().getTrack (0)[IDs::instrumentId].toString() == catalogueId; } },
        { "Load SF2", [&]
          {
              // The test hides the expansion window only now, after that case's own undo and redo.
              window->getInstruments().getExpansionPacksWindow()->setVisible (false);
              input.click (window->getTransportBar()->barBeatLabel); // the hand goes back to the window for its keys
              window->sf2FileChosen (0, sf2);
          },
          statusIs ("Loaded Organ.sf2" + onTrack1) },
        { "Load SFZ", [&] { window->sfzFileChosen (0, sfz); }, statusIs ("Loaded Piano.sfz" + onTrack1) },
        { "pad deck Instrument menu", [&]
          {
              auto& deck = openDeck();
              ASSERT_TRUE (testsupport::chooseFromMenuOf (deck.getInstrumentButton(), [&deck] { return deck.buildInstrumentMenu(); }, deckPadsItem));
          },
          idIs ("mpc_pads") },
        { "pad deck Kit", [&] { openDeck().loadKitFile (kit, false); },
          [&] { return project().getTracks().getTrack (0)[IDs::mpcKitName].toString() == "Boom"; } },
        { "header General MIDI after the kit", [&] { pickGeneralMidi (0); }, idIs ("gm_program:") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = treeText();
        const auto soundBefore = engine.getInstruments().getTrackInstrumentId (slotOf (0));
        const auto padModeBefore = engine.getSlots().isTrackPadMode (slotOf (0));

        c.choose();
        // An ASSERT failing inside choose leaves only that lambda, so execution still arrives at
        // this wait.
        ASSERT_TRUE (runUntil (c.done, 30000)) << window->getStatusText();
        // Lets queued follow-up work reach the project before the "after" text is taken, which
        // redo must reproduce exactly.
        ASSERT_TRUE (testsupport::handlePostedMessages());
        const auto after = treeText();
        const auto soundAfter = engine.getInstruments().getTrackInstrumentId (slotOf (0));
        // Without this, a choice that changed nothing would pass the undo comparison.
        ASSERT_NE (after, before);
        // Loading a kit is the one case whose step carries its own name.
        EXPECT_EQ (project().getUndoManager().getUndoDescription(),
                   juce::String (c.name) == "pad deck Kit" ? "Load Kit Boom" : "Change Instrument");
        EXPECT_TRUE ((bool) project().getTracks().getTrack (0)[IDs::solo])
            << "a choice never touches the mix";
        EXPECT_TRUE (engine.getSlots().getTrackSlot (slotOf (0))->isSoloed());

        ASSERT_TRUE (testsupport::pressUndoKey (input, project().getUndoManager(), false, XK_z));
        EXPECT_EQ (treeText(), before);
        // The project is compared straight after the key press, but the engine is polled, as the
        // old instrument may take time to load.
        EXPECT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slotOf (0)) == soundBefore; }, 30000))
            << engine.getInstruments().getTrackInstrumentId (slotOf (0)) << " instead of " << soundBefore;
        EXPECT_EQ (engine.getSlots().isTrackPadMode (slotOf (0)), padModeBefore);
        EXPECT_TRUE (engine.getSlots().getTrackSlot (slotOf (0))->isSoloed()) << "the older Solo stays";

        ASSERT_TRUE (testsupport::pressUndoKey (input, project().getUndoManager(), true, XK_z, true));
        EXPECT_EQ (treeText(), after);
        // The redone instrument must be loaded before the next pass records its starting sound.
        EXPECT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slotOf (0)) == soundAfter; }, 30000))
            << engine.getInstruments().getTrackInstrumentId (slotOf (0)) << " instead of " << soundAfter;
    }

    // Undoing every choice leaves the Solo as the last step.
    for (int i = 0; i < (int) std::size (cases); ++i)
        ASSERT_TRUE (project().getUndoManager().undo());

    // Ten cases and ten undos: had a choice left two steps, an instrument step would still be on
    // top, and had one left none, the Solo itself would be gone.
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Toggle Solo");
    testsupport::writeSnapshot (*window, "MainComponentInstrumentUndo_1100x700");
}
