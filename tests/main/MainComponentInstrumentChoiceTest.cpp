/*
 * Drives a real MainComponent over a headless engine and checks that an instrument choice ends up
 * the same in the status line, the project tree and the engine slot. Choices come in by several
 * roads: a header's menu, a chosen SFZ or SF2 file, automatic assignment by genre, the presets of
 * a generation result, and a project opened from disk. File loads run on a worker and report back
 * through the message loop, so those tests pump messages until the expected status or id appears.
 * The project is addressed by track index and the engine by slot, with slotOf translating between
 * them. Time limits only bound a failure; a passing wait ends as soon as its condition holds.
 */
#include "main/MainComponent.h"

#include "instruments/BuiltInSynthPresets.h"

#include "../instruments/SampleFiles.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "library/InstrumentCatalog.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/Sf2Builder.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <thread>

namespace
{
namespace IDs = Project::IDs;
using testsupport::UserInput;

// Ids of entries in a track header's instrument menu. The two families of loadable entries are
// bases to which a position in a list is added, so analogPresetItem and vst3Item as they stand
// pick the first entry of their lists.
constexpr int padTrackItem = 3;
constexpr int generalMidiItem = 1000003;
constexpr int analogPresetItem = 1001000;
constexpr int vst3Item = 1002000;
constexpr int loadSoundFontItem = 1000000;

/** The real window on the display with three MIDI tracks, their headers driven as a user picks. */
class MainComponentInstrumentChoiceTest : public ::testing::Test
{
protected:
    // The engine is prepared before the window is built on it, and the project is filled before
    // the window is shown, so the pointer has finished headers to act on.
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        project().newProject();
        // These tracks go in behind the placeholders of the new project, so Keys, Bass and Drums
        // stand at indexes 4, 5 and 6. Tests that use indexes 0 to 2 act on placeholders.
        for (const auto* name : { "Keys", "Bass", "Drums" })
            project().getTracks().addMidiTrack (name, {}, false);
        // Only the first track gets an instrument name. That makes both forms of the General MIDI
        // status reachable: one that names Piano for Track 1, and one without a name for Track 2.
        project().getTracks().getOrCreateTrack (0).setProperty (IDs::midiInstrumentName, "Piano", nullptr);
        // Starts the tests with no undo steps, so a description read later belongs to the choice
        // under test and not to the set-up.
        project().getUndoManager().clearUndoHistory();
        UserInput::showOnDesktop (*window);
        // Runs what building and showing the window has posted before a test body looks at the
        // headers.
        testsupport::handlePostedMessages();
    }

    Project::ProjectState& project() { return appState.getProjectState(); }

    // Looked up afresh at each call instead of being kept, so no test holds a header across a
    // change that might rebuild the list. The track must exist, as the result is dereferenced
    // unchecked.
    UI::TrackHeaderComponent& header (int track)
    {
        return *window->getWorkspace()->getArrangementView()->getTrackList().getTrackHeader (track);
    }

    /** Chooses the item from the header's instrument box with the pointer. */
    void pick (int track, int item) { ASSERT_TRUE (testsupport::chooseInstrument (header (track), item)); }

    // The menu offers General MIDI only to a track that has a program; a track with none is handed
    // the choice by the header's own logic.
    void pickGeneralMidiWithoutAProgram (int track)
    {
        header (track).handleCatalogMenuResult (generalMidiItem, header (track).instrumentCatalog);
    }

    // Gives the engine slot of a project track. The slot comes from the track's MIDI channel and
    // need not equal its index, so each engine look-up for a track goes through here while project
    // look-ups use the index itself.
    int slotOf (int track) { return getTrackMidiChannel (project(), track); }

    // Finds the track's entry under INSTRUMENTS by its stored index, not by its position. An entry
    // without an index reads as -1 and so matches no track. With no match the tree returned is
    // invalid and its properties read as empty, which makes a comparison fail without a crash.
    juce::ValueTree instrumentEntry (int track)
    {
        for (const auto& entry : project().getTree().getChildWithName (IDs::INSTRUMENTS))
            if ((int) entry.getProperty (IDs::index, -1) == track)
                return entry;
        return {};
    }

    /** Makes the master reference the playing source: a rendered file over a loaded MIDI sequence. */
    void playMasterReference()
    {
        const auto wav = instrumenttest::writeConstantWav (temp.getChildFile ("master.wav"), { 0.1f }, 48000);
        juce::MidiMessageSequence notes;
        // One note lasting 480 ticks at 480 ticks per quarter note, which is a single quarter
        // note: enough for a live mix to switch to.
        notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0.0);
        notes.addEvent (juce::MidiMessage::noteOff (1, 60), 480.0);
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (notes);
        engine.getPlayback().setMidiFile (midi);
        ASSERT_TRUE (engine.getPlayback().loadAudioFile (wav));
        // Set after both loads, so that whatever mode they leave behind, the reference is the
        // source when the helper returns. A mode of true seen later can then only come from the
        // choice being tested.
        engine.getPlayback().setMidiSequenceMode (false);
    }

    // The order of these members matters. The settings file lies in the temporary folder, and the
    // window is built on the state and the engine. Destruction runs backwards, so the window goes
    // first and the folder last.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

// Runs the choices one after another on the same window, so each status has to replace the one
// before it.
TEST_F (MainComponentInstrumentChoiceTest, HeaderChoicesLoadTheSlotAndReportByKind)
{
    // Puts a plugin into the menu of Track 2 alone, under an id that nothing can load. The entry
    // can be picked there and has to end in the failure message.
    header (1).setVst3Instruments ({ { "vst3:not_installed", "Gone Synth" } });

    struct Case
    {
        int track, item;
        juce::String status;
        juce::String slotId; // empty: not checked
    };
    const Case cases[] = {
        { 2, padTrackItem, "Set Track 3 to Sample Pad Track", "mpc_pads" },
        { 0, generalMidiItem, "Restored GM instrument: Piano on Track 1", {} },
        { 1, generalMidiItem, "Restored GM instrument on Track 2", {} },
        { 1, vst3Item, "Failed to load VST3 plugin: vst3:not_installed", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // Chooses the road by what the menu offers. Track 1 has Piano as its instrument name and
        // is picked with the pointer; Track 2 has none, so its choice goes straight to the
        // header's handler.
        if (c.item == generalMidiItem
            && project().getTracks().getTrack (c.track)[IDs::midiInstrumentName].toString().isEmpty())
            pickGeneralMidiWithoutAProgram (c.track);
        else
            pick (c.track, c.item);
        EXPECT_EQ (window->getStatusText(), c.status);
        if (c.slotId.isNotEmpty())
        {
            EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (slotOf (c.track)), c.slotId);
        }
    }

    pick (0, analogPresetItem);
    // The preset's own name is left open between the two checks, so the test doesn't depend on
    // which preset comes first in the list.
    EXPECT_TRUE (window->getStatusText().startsWith ("Loaded Orvane Analog: ")) << window->getStatusText();
    EXPECT_TRUE (window->getStatusText().endsWith (" on Track 1 (Live Mix)")) << window->getStatusText();
    EXPECT_TRUE (engine.getInstruments().getTrackInstrumentId (slotOf (0)).startsWith ("analog:"));

    // Orvane Studio > Physical Drums names the kit's own family.
    const auto studio = hxv::getStudioSynthPresets();
    // A studio preset's menu id is 1001100 plus its position in this list. The position is
    // searched for by id, so presets may be added or reordered without touching the test: a kit at
    // position 4 would be item 1001104.
    int kit = -1;
    for (int i = 0; i < studio.size(); ++i)
        if (studio[i].id == "studio:gm_808_drum_kit")
            kit = i;
    // Has to stop the test here, since a kit that was not found would leave -1 and pick item
    // 1001099, which is not a studio preset of this list.
    ASSERT_GE (kit, 0);
    pick (1, 1001100 + kit);
    EXPECT_EQ (window->getStatusText(), "Loaded Orvane Studio: Orvane 808/909 Drum Kit on Track 2 (Live Mix)");
    testsupport::writeSnapshot (*window, "MainComponentInstrumentChoice_headers_1100x700");
}

// The same General MIDI choice reports no suffix in the test above, where no reference was
// playing. The suffix here tells the user that the source has changed along with the instrument.
TEST_F (MainComponentInstrumentChoiceTest, AChoiceWhileTheMasterReferencePlaysSwitchesToTheLiveMix)
{
    playMasterReference();
    pick (0, generalMidiItem);
    EXPECT_EQ (window->getStatusText(), "Restored GM instrument: Piano on Track 1 (Live Mix)");
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode()) << "the live mix plays now";

    // The first choice has already switched to the live mix, so the reference must be made the
    // source again before the pad track can show that it switches too.
    playMasterReference();
    pick (2, padTrackItem);
    EXPECT_EQ (window->getStatusText(), "Set Track 3 to Sample Pad Track") << "no suffix for a pad track";
    EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode());
}

TEST_F (MainComponentInstrumentChoiceTest, SlotsAreAddedUpToTheOneAskedForAndNoFurther)
{
    const int before = engine.getSlots().getTrackSlotCount();
    // The argument is a slot index, not a count. With 4 slots at the start, asking for index 6 has
    // to leave 7 of them, which is before + 3.
    window->ensureTrackSlots (before + 2);
    // Fatal on purpose: the loop below dereferences each new slot, and a slot that was not added
    // would not be there to ask for its name.
    ASSERT_EQ (engine.getSlots().getTrackSlotCount(), before + 3);
    // Slot names count from one while indexes count from zero, so the slot at index 4 is called
    // Track 5.
    for (int i = before; i < before + 3; ++i)
        EXPECT_EQ (engine.getSlots().getTrackSlot (i)->getTrackName(), "Track " + juce::String (i + 1));

    // A slot number from a damaged file adds nothing rather than exhausting memory.
    window->ensureTrackSlots (2000000000);
    EXPECT_EQ (engine.getSlots().getTrackSlotCount(), before + 3);
}

// Takes each file through the handler that follows the file chooser, without opening the chooser.
// The two files that fail come first, then the two that load, all on the same track.
TEST_F (MainComponentInstrumentChoiceTest, InstrumentFilesLoadOffTheMessageThreadAndNameTheTrack)
{
    // The sample's name contains a space, so the SFZ below loads only if the value of sample= is
    // read up to the next opcode and not just to the first blank.
    instrumenttest::writeConstantWav (temp.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto sfz = temp.getChildFile ("Piano.sfz");
    sfz.replaceWithText ("<region> sample=Piano C4.wav lokey=c4 hikey=c4\n");
    const auto empty = temp.getChildFile ("Empty.sfz");
    // This file can be read and parsed but defines no region, so the failure it causes is about
    // its content and not about a missing file.
    empty.replaceWithText ("// no regions here\n<control> default_path=./\n");

    testsupport::Sf2Builder builder;
    // Built from the bottom up: the instrument refers to its sample by the index returned here,
    // and the preset then refers to the instrument. The calls therefore keep this order.
    const int sample = builder.addSample (std::vector<int16_t> (2000, 8000), 44100, 60, 100, 1900);
    builder.addInstrument ("Organ", { { testsupport::sf2Gen (53, sample) } });
    builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
    const auto sf2 = builder.writeTo (temp.getChildFile ("Organ.sf2"));

    struct Case
    {
        juce::File file;
        // Decides both which handler receives the file and which prefix, sf2: or sfz:, its id is
        // expected to carry.
        bool soundFont;
        juce::String status;
        bool loads;
    };
    // A failed load says why; a load names the track it went to.
    const auto onTrack1 =
        " on Track 1: " + project().getTracks().getTrack (0)[IDs::name].toString() + " (Live Mix)";
    const Case cases[] = { { empty, false, "Failed to load SFZ: The SFZ file has no region: " + empty.getFullPathName(), false },
                           { temp.getChildFile ("Broken.sf2").withFileExtension (".sf2"), true,
                             "Failed to load SF2: Not a SoundFont 2 file (no RIFF \"sfbk\" form)", false },
                           { sfz, false, "Loaded Piano.sfz" + onTrack1, true },
                           { sf2, true, "Loaded Organ.sf2" + onTrack1, true } };
    // The table above holds only paths, so the content may be written afterwards as long as it is
    // there before the loop. It begins with RIFF but has no sfbk form, so the first four bytes
    // alone must not be enough to accept it.
    temp.getChildFile ("Broken.sf2").replaceWithText ("RIFF not a font");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // Taken anew for each case, because a load that succeeds changes the id a later case
        // starts from.
        const auto idBefore = project().getTracks().getTrack (0)[IDs::instrumentId].toString();

        if (c.soundFont)
            window->sf2FileChosen (0, c.file);
        else
            window->sfzFileChosen (0, c.file);

        // The test occupies the message thread here, so a completion that is posted to it can't
        // replace this text until runUntil lets messages run. Even a very quick load shows the
        // loading text first.
        EXPECT_EQ (window->getStatusText(), c.soundFont ? "Loading SF2..." : "Loading SFZ...");
        ASSERT_TRUE (testsupport::runUntil ([&] { return window->getStatusText() == c.status; }, 30000))
            << window->getStatusText();

        const auto track = project().getTracks().getTrack (0);
        // An id made from a file is its kind followed by the full path. The project and the engine
        // slot must both hold exactly this string.
        const auto id = (c.soundFont ? "sf2:" : "sfz:") + c.file.getFullPathName();
        if (c.loads)
        {
            EXPECT_EQ (track[IDs::instrumentId].toString(), id);
            EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (slotOf (0)), id);
            // The entry under INSTRUMENTS shows the file name without its extension, as Piano for
            // Piano.sfz, and keeps the full path separately.
            EXPECT_EQ (instrumentEntry (0)[IDs::name].toString(), c.file.getFileNameWithoutExtension());
            EXPECT_EQ (instrumentEntry (0)[IDs::path].toString(), c.file.getFullPathName());
            // The load completes later than the user's choice, yet it must still be recorded as a
            // step that undo can name.
            EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Change Instrument");
        }
        else
        {
            EXPECT_EQ (track[IDs::instrumentId].toString(), idBefore) << "a failed load leaves the project alone";
        }
    }
}

// Covers two ways in which a running load goes out of date: a newer choice for the same track, and
// the tracks being replaced underneath it.
TEST_F (MainComponentInstrumentChoiceTest, TheLastChoiceWinsAndAReplacedProjectDropsALoad)
{
    instrumenttest::writeConstantWav (temp.getChildFile ("a.wav"), { 0.4f }, 44100);
    const auto first = temp.getChildFile ("First.sfz"), second = temp.getChildFile ("Second.sfz");
    first.replaceWithText ("<region> sample=a.wav\n");
    second.replaceWithText ("<region> sample=a.wav lokey=0 hikey=127\n");

    window->sfzFileChosen (1, first);
    // Follows at once, with no messages run in between, so the first load has not been reported
    // when the second is asked for. Whichever of them finishes first, the track has to end with
    // Second.sfz.
    window->sfzFileChosen (1, second);
    ASSERT_TRUE (testsupport::runUntil (
        [&]
        {
            return window->getStatusText()
                   == "Loaded Second.sfz on Track 2: "
                          + project().getTracks().getTrack (1)[IDs::name].toString() + " (Live Mix)";
        },
        30000))
        << window->getStatusText();
    // The status alone does not prove what the slot holds, so the slot is waited for separately
    // and then compared, together with the project.
    EXPECT_TRUE (testsupport::runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slotOf (1)) == "sfz:" + second.getFullPathName(); }));
    EXPECT_EQ (project().getTracks().getTrack (1)[IDs::instrumentId].toString(),
               "sfz:" + second.getFullPathName());
    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (slotOf (1)), "sfz:" + second.getFullPathName());

    // The tracks are replaced while a load runs: its completion changes nothing.
    window->setStatusText ("Ready");
    const auto before = project().getTracks().getTrack (2)[IDs::instrumentId].toString();
    window->sfzFileChosen (2, first);
    window->noteTracksReplaced();
    // The load has finished and what it posted on the way has run.
    ASSERT_TRUE (testsupport::runUntil ([&] { return window->getInstruments().getRunningLoadCount() == 0; }));
    ASSERT_TRUE (testsupport::handlePostedMessages());
    // A dropped load writes no status at all, neither success nor failure, so the text from its
    // start is still showing.
    EXPECT_EQ (window->getStatusText(), "Loading SFZ...");
    EXPECT_EQ (project().getTracks().getTrack (2)[IDs::instrumentId].toString(), before);
}

TEST_F (MainComponentInstrumentChoiceTest, TheSoundFontMenuItemOpensItsChooser)
{
    pick (0, loadSoundFontItem);
    // The chooser is opened without blocking the caller, so the test waits until a box of this
    // type is the modal component before it reads the title.
    ASSERT_TRUE (testsupport::runUntil (
        [] { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    EXPECT_EQ (dialog->getName(), "Load SoundFont (SF2)");
    testsupport::writeSnapshot (*dialog, "MainComponentInstrumentChoice_sf2_chooser");
    // Leaves the chooser with result 0, as a cancel does, so no file is chosen and no load begins.
    dialog->exitModalState (0);
    EXPECT_TRUE (testsupport::runUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    // The modal manager lets the box go on a message of its own: one left at shutdown frees it again.
    EXPECT_TRUE (testsupport::handlePostedMessages());
}

//==============================================================================
TEST_F (MainComponentInstrumentChoiceTest, ScanProgressAndAnEmptyScanReachTheStatusTheFileAndTheBackend)
{
    // The fraction is held between 0 and 1 before it becomes a percentage: 1.2 shows as 100%, -0.3
    // as 0%. The colon and the name appear only when there is a name, as in 50%: Synth.
    struct Case { juce::String name; float fraction; juce::String text; };
    for (const auto& c : { Case { {}, 1.2f, "Scanning VST3 (100%)..." }, Case { "Synth", 0.5f, "Scanning VST3 (50%): Synth" },
                           Case { {}, -0.3f, "Scanning VST3 (0%)..." } })
    {
        window->vst3ScanProgress (c.name, c.fraction);
        EXPECT_EQ (window->getStatusText(), c.text);
    }

    // A stand-in for the backend's JSON-RPC port that keeps the one request it gets.
    juce::StreamingSocket listener;
    // Port 0 lets the system pick a free port, so tests running side by side don't collide. The
    // number chosen is read back with getBoundPort when the address is built.
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    juce::String request; // the server thread's own until it has answered
    // Set by the server thread as its last act and polled by the test, which keeps its own message
    // loop running meanwhile. The request text itself is read only after the join.
    std::atomic<bool> answered { false };
    std::thread server ([&listener, &request, &answered]
                        {
                            // Blocks until a client connects. Closing the listener from the test
                            // ends the wait with a null pointer, and the thread then leaves
                            // without answering.
                            std::unique_ptr<juce::StreamingSocket> peer (listener.waitForNextConnection());
                            if (peer == nullptr)
                                return;
                            juce::MemoryBlock received;
                            char buffer[4096];
                            // Bounds the thread's life: 200 rounds of at most 100 ms each are
                            // about 20 seconds with a silent client, after which it answers with
                            // whatever has arrived.
                            for (int rounds = 0; rounds < 200; ++rounds)
                            {
                                if (peer->waitUntilReady (true, 100) != 1)
                                    continue;
                                const int n = peer->read (buffer, (int) sizeof (buffer), false);
                                if (n <= 0)
                                    break;
                                received.append (buffer, (size_t) n);
                                const auto text = received.toString();
                                // The request may come in several pieces, so the whole text is
                                // examined again after each read. Until the blank line that ends
                                // the headers has arrived, this is -1 and reading goes on.
                                const int split = text.indexOf ("\r\n\r\n");
                                const int length = text.fromFirstOccurrenceOf ("Content-Length:", false, true)
                                                       .upToFirstOccurrenceOf ("\r\n", false, false).trim().getIntValue();
                                // The 4 is the length of the blank-line marker itself. With the
                                // marker at 120 and a Content-Length of 60, the request is
                                // complete once the text reaches 184 characters. Without a
                                // Content-Length header the length reads as 0 and the end of the
                                // headers is enough.
                                if (split >= 0 && text.length() - split - 4 >= length)
                                    break;
                            }
                            request = received.toString();
                            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
                            // One less than the array's size, to leave out the terminating zero.
                            // The two bytes of the body then match the Content-Length of the
                            // reply.
                            peer->write (reply, (int) sizeof (reply) - 1);
                            answered.store (true);
                        });

    const auto pluginsFile = temp.getChildFile ("profile").getChildFile ("vst3_plugins.xml");
    // Must come before the scan finishes, as that is what writes the file and sends the request.
    // Both then go to this test's folder and listener. The test doesn't create the profile folder,
    // so the file's presence later shows that its folder was made as well.
    window->getInstruments().setCatalogTargets ("http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/jsonrpc", pluginsFile);
    window->vst3ScanFinished (0);
    EXPECT_EQ (window->getStatusText(), "VST3 scan complete: 0 instruments found");

    const bool gotRequest = testsupport::runUntil ([&answered] { return answered.load(); }, 20000);

    if (! gotRequest)
        listener.close(); // the server thread stops waiting for a connection

    // Joined before any fatal assertion can leave the test, because destroying a std::thread that
    // is still joinable ends the whole process. The join also makes the request text readable from
    // this thread.
    server.join();
    ASSERT_TRUE (gotRequest);
    EXPECT_TRUE (request.startsWith ("POST /jsonrpc ")) << request;
    EXPECT_TRUE (request.containsIgnoreCase ("Content-Type: application/json")) << request;
    const auto body = juce::JSON::parse (request.fromFirstOccurrenceOf ("\r\n\r\n", false, false));
    EXPECT_EQ (body["method"].toString(), "catalog/register_vst3");
    EXPECT_EQ (body["jsonrpc"].toString(), "2.0");
    // An empty scan is still announced, with an array of no plugins and not with a missing field.
    ASSERT_TRUE (body["params"]["plugins"].isArray());
    EXPECT_EQ (body["params"]["plugins"].size(), 0);

    ASSERT_TRUE (pluginsFile.existsAsFile());
    const auto xml = pluginsFile.loadFileAsString();
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << xml;
    // Taking out the CR LF pairs leaves only line feeds that had no carriage return before them,
    // and there must be none.
    EXPECT_FALSE (xml.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
}

// No General MIDI font has been loaded here, so the rules that belong to the suggestion decide.
// The three tracks are the first placeholders; their variable names describe the part each one
// plays.
TEST_F (MainComponentInstrumentChoiceTest, AutomaticChoicesFollowTheCatalogueRules)
{
    auto keys = project().getTracks().getOrCreateTrack (0);
    auto bass = project().getTracks().getOrCreateTrack (1);
    auto drums = project().getTracks().getOrCreateTrack (2);
    bass.setProperty (IDs::midiProgram, 33, nullptr);
    drums.setProperty (IDs::midiChannel, 9, nullptr);
    keys.setProperty (IDs::instrumentId, "sfz:/somewhere/Piano.sfz", nullptr);

    TrackInstrumentAdvice advice;
    // Suggests the same preset for whatever track it is asked about. Any difference between the
    // cases then comes from the rules around the suggestion and not from the suggestion.
    advice.suggest = [] (const juce::String&, const juce::String&) { return juce::String ("analog:moog_sub_bass"); };
    window->getInstruments().setTrackInstrumentAdvice (advice);

    struct Case
    {
        juce::String bassName, genre;
        bool bassGetsPreset;
    };
    // The first two rows differ only in genre, and the first and fourth only in track name: either
    // one is enough to let the synth preset in. Track 2 says nothing about the part, so its
    // instrument name, an electric bass, counts as in the first row.
    const Case cases[] = { { "Bass", "pop", false },
                           { "Bass", "g_funk", true },
                           { "Bass", "west_coast_rap", true },
                           { "Synth Bass", "pop", true },
                           { "Track 2", "pop", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bassName + " / " + c.genre);
        bass.setProperty (IDs::name, c.bassName, nullptr);
        bass.setProperty (IDs::midiInstrumentName, "Electric Bass (finger)", nullptr);
        // Put back before each case, since an earlier one may have assigned the preset. Without
        // this the last row would start with the id left by Synth Bass. The Keys track is not
        // reset because no case may change it.
        bass.setProperty (IDs::instrumentId, "gm_program:33", nullptr);
        drums.setProperty (IDs::instrumentId, "midi:drums", nullptr);

        window->autoAssignTrackInstruments (c.genre);

        EXPECT_EQ (bass[IDs::instrumentId].toString() == "analog:moog_sub_bass", c.bassGetsPreset)
            << bass[IDs::instrumentId].toString();
        EXPECT_EQ (drums[IDs::instrumentId].toString(), "midi:drums") << "the drum channel never gets a preset";
        EXPECT_EQ (keys[IDs::instrumentId].toString(), "sfz:/somewhere/Piano.sfz") << "an SFZ track is left alone";
    }

    // A placeholder name is judged by its General MIDI instrument name.
    juce::StringArray askedFor;
    // Records the names it is asked about and suggests nothing, so this part checks the question
    // put to the advice and not an assignment.
    advice.suggest = [&askedFor] (const juce::String& name, const juce::String&)
    {
        askedFor.add (name);
        return juce::String();
    };
    window->getInstruments().setTrackInstrumentAdvice (advice);
    bass.setProperty (IDs::name, "Track 2", nullptr);
    bass.setProperty (IDs::midiInstrumentName, "Bass Guitar", nullptr);
    window->autoAssignTrackInstruments ("pop");
    EXPECT_TRUE (askedFor.contains ("Bass Guitar")) << askedFor.joinIntoString (", ");
}

TEST_F (MainComponentInstrumentChoiceTest, ResultPresetsFindTheirTrackByIndexBeforeName)
{
    // Sets up the conflict: the first result entry carries the name Lead, which belongs to index
    // 0, together with index 2. Its preset has to go to index 2.
    project().getTracks().getOrCreateTrack (0).setProperty (IDs::name, "Lead", nullptr);
    // The first entry has an empty source and two macros, the second has a source and no macros.
    // Between them they cover the source that falls back to ai, the source kept as given, and the
    // baseline that is written only along with macros.
    const auto json = R"({"tracks": [
        {"track_ref": {"index": 2, "name": "Lead"}, "preset": "analog:classic_saw_lead", "source": "",
         "macros": {"tone": 0.8, "drive": 0.25}},
        {"track_ref": {"name": "Bass"}, "preset": "analog:moog_sub_bass", "source": "backend"}]})";

    window->applyResultTrackPresets (json);

    // A new project has four placeholder tracks, so the fixture's Bass is the sixth.
    const auto lead = project().getTracks().getTrack (2), bass = project().getTracks().getTrack (5),
               named = project().getTracks().getTrack (0);
    // Checks the position before the later lines rely on it, so a change in the number of
    // placeholder tracks shows up here and not as a wrong preset.
    ASSERT_EQ (bass[IDs::name].toString(), "Bass");
    EXPECT_EQ (lead[IDs::instrumentId].toString(), "analog:classic_saw_lead");
    EXPECT_NE (named[IDs::instrumentId].toString(), "analog:classic_saw_lead") << "the index wins over the name";
    EXPECT_EQ (lead[IDs::synthMacroSource].toString(), "ai");
    EXPECT_FALSE (lead[IDs::synthMacroAiBaseline].toString().isEmpty());
    // Macros are stored by number: tone is read back at 0 and drive at 2. Neither 0.8 nor 0.25
    // equals the 0.5 passed in, so that value can't be mistaken for a stored one.
    EXPECT_NEAR (project().getSynthSettings().getSynthMacro (2, 0, 0.5f), 0.8f, 1.0e-6f);
    EXPECT_NEAR (project().getSynthSettings().getSynthMacro (2, 2, 0.5f), 0.25f, 1.0e-6f);
    EXPECT_EQ (engine.getInstruments().getTrackInstrumentId (slotOf (2)), "analog:classic_saw_lead");
    // The macros reach the slot from the project, by the road an undo takes.
    ASSERT_NE (engine.getSlots().getTrackSlot (slotOf (2)), nullptr);
    EXPECT_NEAR (engine.getSlots().getTrackSlot (slotOf (2))->getMacros()[0], 0.8f, 1.0e-4f);
    EXPECT_NEAR (engine.getSlots().getTrackSlot (slotOf (2))->getMacros()[2], 0.25f, 1.0e-4f);

    EXPECT_EQ (bass[IDs::instrumentId].toString(), "analog:moog_sub_bass");
    EXPECT_EQ (bass[IDs::synthMacroSource].toString(), "backend");
    EXPECT_FALSE (bass.hasProperty (IDs::synthMacroAiBaseline)) << "no macros leave the baseline untouched";
}
// With the General MIDI font in use, the engine's name and genre rules decide whether a track keeps
// its GM program over the suggestion; without it the suggestion's own rules apply (above).
TEST_F (MainComponentInstrumentChoiceTest, WithTheGeneralMidiFontInUseTheEngineRulesKeepGmOverSuggestions)
{
    testsupport::ScopedSmallSoundFont font (temp.getFolder());
    // The load runs in the background and has to be complete before the first assignment. Until
    // the font is in, the rules of the earlier test would be the ones at work.
    engine.getInstruments().startDefaultSoundFontLoad();
    ASSERT_TRUE (testsupport::runUntil ([this] { return engine.getInstruments().isDefaultSoundFontLoaded(); }, 30000));

    const auto pack = temp.getChildFile ("Pack");
    ASSERT_TRUE (pack.createDirectory());
    instrumenttest::writeConstantWav (pack.getChildFile ("tone.wav"), { 0.2f }, 4800);
    pack.getChildFile ("Piano.sfz").replaceWithText ("<region> sample=tone.wav\n");
    // Registers one sampled piano with a real file behind it, because the case that assigns it has
    // to load it and not merely write its id.
    hxv::InstrumentCatalogItem piano;
    piano.id = "sfz:pack:piano:00000001";
    piano.display_name = "Piano";
    piano.family = "Keys";
    piano.canonical_role = "piano";
    piano.pack_name = "Pack";
    piano.source_type = "sfz";
    piano.path = pack.getChildFile ("Piano.sfz").getFullPathName();
    engine.getInstruments().getInstrumentCatalog().applyPackScan (pack, "Pack", false, {}, { piano });

    // One track serves every case; its name, program and instrument id are rewritten each time, so
    // the variable's name says nothing about the part.
    auto bass = project().getTracks().getOrCreateTrack (1);

    struct Case
    {
        juce::String name, genre, suggestion;
        int program;
        bool assigned;
    };
    // Neighbouring rows change one thing at a time. The sampled piano is refused at program 0 in
    // pop, accepted at 38, and refused again at 38 once the genre is orchestral.
    const Case cases[] = {
        { "Bass", "g_funk", "analog:moog_sub_bass", 33, false },     // an acoustic bass program stays GM even in funk
        { "Sub Bass", "pop", "analog:moog_sub_bass", 33, true },     // the name asks for the synth
        { "808", "trap", "analog:moog_sub_bass", 33, true },
        { "Timpani", "pop", "analog:warm_analog_pad", 47, false },   // timpani keep GM over any preset
        { "Pad", "film_score", "analog:warm_analog_pad", 89, false }, // a GM pad stays in cinematic songs
        { "Pad", "trap", "analog:warm_analog_pad", 89, true },
        { "Keys", "pop", piano.id, 0, false },                       // acoustic piano keeps GM over a sampled piano
        { "Keys", "pop", piano.id, 38, true },                       // a synth bass program gives way
        { "Keys", "orchestral", piano.id, 38, false },               // any sampled item yields in cinematic songs
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " / " + c.genre + " / " + juce::String (c.program));
        // Built from the catalogue and then given a fixed suggestion, so the rules can still look
        // up what kind of item was suggested while the test decides which item it is.
        auto advice = TrackInstrumentAdvice::fromCatalog (engine.getInstruments().getInstrumentCatalog());
        advice.suggest = [s = c.suggestion] (const juce::String&, const juce::String&) { return s; };
        window->getInstruments().setTrackInstrumentAdvice (advice);

        bass.setProperty (IDs::name, c.name, nullptr);
        bass.setProperty (IDs::midiProgram, c.program, nullptr);
        bass.setProperty (IDs::instrumentId, "gm_program:" + juce::String (c.program), nullptr);

        window->autoAssignTrackInstruments (c.genre);

        // A sampled item is read on the worker: the track names it once it is in.
        if (c.assigned)
            testsupport::runUntil ([&] { return bass[IDs::instrumentId].toString() == c.suggestion; }, 30000);

        // The outcome of the wait above is not checked there: if the id never arrives, this
        // comparison fails and prints the slot's load error as well.
        EXPECT_EQ (bass[IDs::instrumentId].toString() == c.suggestion, c.assigned)
            << bass[IDs::instrumentId].toString() << " " << engine.getSlots().getTrackSlot (slotOf (1))->getLastLoadError();
    }

    // The window's own advice asks the catalogue: an 808 track gets the sub bass it suggests.
    window->getInstruments().setTrackInstrumentAdvice (TrackInstrumentAdvice::fromCatalog (engine.getInstruments().getInstrumentCatalog()));
    bass.setProperty (IDs::name, "808", nullptr);
    bass.setProperty (IDs::instrumentId, "gm_program:33", nullptr);
    window->autoAssignTrackInstruments ("trap");
    // Read straight after the call, without a wait, because a built-in preset has no file to be
    // read on the worker.
    EXPECT_EQ (bass[IDs::instrumentId].toString(), "analog:moog_sub_bass");
}
} // namespace

namespace
{
/** Gives the saved project's track of this name the instrument id, as a project written elsewhere would. */
void nameTrackInstrument (const juce::File& project, const juce::String& trackName, const juce::String& id)
{
    auto xml = juce::parseXML (project);
    ASSERT_NE (xml, nullptr);
    // A std::function so that it can call itself for the children. It returns true at the first
    // match, which ends the search on every level, so only one track is changed.
    std::function<bool (juce::XmlElement&)> visit = [&] (juce::XmlElement& e)
    {
        if (e.hasTagName (IDs::TRACK.toString()) && e.getStringAttribute (IDs::name.toString()) == trackName)
        {
            e.setAttribute (IDs::instrumentId, id);
            return true;
        }
        for (auto* child : e.getChildIterator())
            if (visit (*child))
                return true;
        return false;
    };
    // A name that is not found stops here, before the file is written back. Otherwise the caller
    // would go on with a project that doesn't name the instrument it is meant to test.
    ASSERT_TRUE (visit (*xml));
    ASSERT_TRUE (xml->writeTo (project));
}
} // namespace

// A project may name a named pipe where an instrument's file or sample should be. Opening it reads
// nothing from the pipe: the load ends at once and says why, the track keeps playing what it can, and
// no load is left running for the quit to wait on.
TEST_F (MainComponentInstrumentChoiceTest, AProjectWhoseInstrumentFilesAreNamedPipesSaysSoAndLeavesNoLoadRunning)
{
    // Makes a pipe that nobody writes to. An ordinary blocking open for reading would wait on it
    // without end, so a load that finishes shows that the pipe was recognised first.
    const auto makePipe = [this] (const juce::String& name)
    {
        const auto file = temp.getChildFile (name);
        ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
        return file;
    };
    // A regular SFZ file whose only sample is the pipe, so the problem appears one step later,
    // when the sample is opened.
    const auto sampleOnPipe = temp.getChildFile ("On A Pipe.sfz");
    makePipe ("pipe.wav");
    sampleOnPipe.replaceWithText ("<region> sample=pipe.wav\n");

    struct Case
    {
        const char* what;
        juce::String id;
        // The file the message has to name. In the last case this is the sample and not the SFZ
        // the track refers to, so the user learns which file is at fault.
        juce::String shownFile;
    };
    const Case cases[] = {
        { "a SoundFont", "sf2:" + makePipe ("Pipe.sf2").getFullPathName(), "Pipe.sf2" },
        { "an SFZ", "sfz:" + makePipe ("Pipe.sfz").getFullPathName(), "Pipe.sfz" },
        { "an SFZ's sample", "sfz:" + sampleOnPipe.getFullPathName(), "pipe.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto saved = temp.getChildFile ("session.hxv");
        ASSERT_TRUE (appState.saveProject (saved));
        nameTrackInstrument (saved, "Bass", c.id);
        // Clears away the track called Bass. The wait further down looks for that name and would
        // otherwise be satisfied by the old project before the saved one has been read.
        project().resetToDefaultProject();
        project().setDirty (false);

        // Enters where the open dialog hands over its file, so the project takes the user's route
        // without a dialog on screen.
        window->getTransportBar()->handleOpenDialogResult (saved);
        // Searches by name, since the track's position is whatever the opened file gives it. The
        // walk ends at the first index without a valid track and then yields -1, which the wait
        // below takes as not loaded yet.
        const auto bassIndex = [this] { for (int i = 0; project().getTracks().getTrack (i).isValid(); ++i)
                if (project().getTracks().getTrack (i)[IDs::name].toString() == "Bass")
                    return i;
                                        return -1; };
        // The project is read on a worker and lands a moment later.
        ASSERT_TRUE (testsupport::runUntil ([&] { return bassIndex() >= 0; }, 30000));
        ASSERT_EQ (appState.currentFile, saved.getFullPathName());
        const int bass = bassIndex();

        ASSERT_TRUE (testsupport::runUntil ([&] { return window->getStatusText().startsWith ("Instrument unavailable: " + c.id); },
                                            30000))
            << window->getStatusText();
        EXPECT_TRUE (window->getStatusText().contains ("a named pipe, not a file")) << window->getStatusText();
        EXPECT_TRUE (window->getStatusText().contains (c.shownFile)) << window->getStatusText();
        EXPECT_NE (engine.getInstruments().getTrackInstrumentId (slotOf (bass)), c.id) << "the slot never claims the pipe";
        // Waited for within each case, so a load that hangs is reported under the kind of file
        // that caused it and doesn't run on into the next case.
        EXPECT_TRUE (testsupport::runUntil ([&] { return window->getInstruments().getRunningLoadCount() == 0; }, 30000));
    }
}
