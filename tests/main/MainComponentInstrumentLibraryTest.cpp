/*
 * Drives the main window's instrument library from end to end, from a folder scan or a prepared
 * listing, through the cards, tabs and preview, to an instrument on a track. Two tests start a
 * backend process and wait for its link, while the other three build an offline window, two of
 * them feeding the panel a listing in the backend's JSON form. Input arrives as clicks and keys,
 * and because results may come later, the tests poll with `runUntil` before they assert. A
 * finished load shows in three places that are checked against each other: the project tree, the
 * engine's track slot and the window's status text. Undo history is checked as well, since one
 * choice in the library must be one step.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/SlotTestRig.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/DisplayInput.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/Sf2Builder.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/transport/TransportComponent.h"

#include "../instruments/SampleFiles.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::runUntil;
using testsupport::UserInput;

/** The backend's listing of one category, as its scan answers. */
juce::String listingOf (const juce::String& category, const juce::Array<juce::File>& files)
{
    // Each raw `DynamicObject` is reference counted and passes to the `juce::var` that wraps it,
    // so nothing here is deleted by hand.
    juce::Array<juce::var> entries;
    for (const auto& file : files)
    {
        auto* entry = new juce::DynamicObject();
        // The id is the bare file name, so two files of the same name from different folders would
        // share an id. Tests therefore find their cards by `absolute_path`.
        entry->setProperty ("id", file.getFileName());
        entry->setProperty ("display_name", file.getFileNameWithoutExtension());
        entry->setProperty ("name", file.getFileNameWithoutExtension());
        entry->setProperty ("filename", file.getFileName());
        entry->setProperty ("path", file.getFileName());
        entry->setProperty ("absolute_path", file.getFullPathName());
        entry->setProperty ("category", category);
        entries.add (juce::var (entry));
    }

    // The instruments are keyed by category name, and the same name must stand in `categories`.
    // With category "keys" and two files the result has categories ["keys"], instruments {"keys":
    // [two entries]} and count 2.
    auto* instruments = new juce::DynamicObject();
    instruments->setProperty (category, entries);
    auto* listing = new juce::DynamicObject();
    listing->setProperty ("categories", juce::Array<juce::var> { category });
    listing->setProperty ("instruments", juce::var (instruments));
    listing->setProperty ("count", files.size());
    return juce::JSON::toString (juce::var (listing));
}

/** The window with no backend and an engine that renders without a device. */
struct OfflineLibraryWindow
{
    // The engine is prepared before the window is built on it, and the window is sized and shown
    // before a test sends it any input.
    OfflineLibraryWindow()
    {
        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
    }

    // The order of these members matters. `appState` takes its settings path from `temp`, and the
    // window holds on to both the state and the engine, so it is declared last: members are
    // destroyed in reverse, and the window goes while everything it uses still exists.
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace

// Tools > Instruments opens the instrument library, which scans the configured folders through the
// stand-in backend; a double-click on a card makes the selected track play that sample.
TEST (MainComponentInstrumentLibraryOnItsOwnDisplay, ToolsOpensTheLibraryItScansAndADoubleClickLoadsTheSampleAsOneStep)
{
    testsupport::TempFolder temp;
    // The samples get a subfolder of their own, which keeps the settings file, written beside it,
    // out of the folder that is scanned.
    const auto library = temp.getChildFile ("My Samples");
    ASSERT_TRUE (library.createDirectory());
    const auto rhodes = slottest::writeSineWav (library.getChildFile ("Dusty Rhodes Keys.wav"), 220.0, 0.5);
    slottest::writeSineWav (library.getChildFile ("Boom Kick.wav"), 60.0, 0.2);

    // The reply port is chosen first because both sides need it: the backend process is started
    // with it and the window's backend settings name the same one.
    const int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend (replyPort);
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState (temp.getChildFile ("settings.xml"));
    // The folder has to be in the settings before the link comes up, since that is what sets off
    // the scan. Set later, it would miss that scan and the wait for a filled library would run
    // out.
    appState.setLastInstrumentPath (library.getFullPathName());
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 10000)) << backend.getLog();

    // The link's coming up scanned the configured folders.
    auto& panel = *window.getInstrumentBrowser();
    // Both conditions are needed. Before the scan begins `isScanning` may already be false, so the
    // library must also have entries before the scan counts as finished.
    ASSERT_TRUE (runUntil ([&] { return ! panel.isLibraryEmpty() && ! panel.isScanning(); }, 20000)) << panel.getStatusText();
    // The genres the link brings may arrive after the listing and refresh the tab's list.
    const juce::StringArray afterScan { "Loaded 2 instruments from 1 folder", "Browsing 1 drums instruments" };
    EXPECT_TRUE (afterScan.contains (panel.getStatusText())) << panel.getStatusText();

    // Tools, then its first item, "Instruments", with the keys.
    UserInput::click (window.getTransportBar()->toolsButton);
    // The menu opens some time after the click, and the keys sent next are meant for it, so they
    // wait until a menu window exists.
    ASSERT_TRUE (runUntil ([] { return ! UserInput::openMenuWindows().empty(); }, 10000));
    UserInput::press (window, juce::KeyPress (juce::KeyPress::downKey));
    UserInput::press (window, juce::KeyPress (juce::KeyPress::returnKey));
    // The pointer is tested before `isShowing` is called on it, since the library window may not
    // exist yet while this polls.
    ASSERT_TRUE (runUntil ([&] { return window.getInstruments().getInstrumentLibraryWindow() != nullptr
                                        && window.getInstruments().getInstrumentLibraryWindow()->isShowing(); }, 10000));
    auto* libraryWindow = window.getInstruments().getInstrumentLibraryWindow();
    EXPECT_EQ (libraryWindow->getName(), "Instrument Library");

    EXPECT_EQ (panel.getWidth(), 860);
    // A library that lists instruments is not scanned again.
    EXPECT_FALSE (panel.isScanning());

    // The keys tab lists the Rhodes; a click previews it, a double-click loads it.
    auto& tabs = panel.getCategoryTabs();
    // The tab is found by the start of its text, whatever its case or ending. The -1 survives when
    // no tab matches, and the assertion below then stops the test before `getTab` is given a bad
    // index.
    int keysTab = -1;
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (tabs.getTab (i)->getButtonText().startsWithIgnoreCase ("keys"))
            keysTab = i;
    ASSERT_GE (keysTab, 0);
    UserInput::click (*tabs.getTab (keysTab));
    auto& list = panel.getInstrumentList();
    // One of the two scanned files belongs to this tab: the Rhodes is listed, the kick is not. Row
    // 0 is therefore known to be the Rhodes.
    ASSERT_EQ (list.getNumItems(), 1);
    // The preview is checked straight after this click with no wait, so the test relies on the
    // audio being loaded within the click itself.
    UserInput::click (*list.getCardForRow (0));
    EXPECT_TRUE (panel.getPreview().hasLoadedAudio());
    testsupport::writeSnapshot (*libraryWindow, "InstrumentLibraryWindow_860x640");

    auto& project = appState.getProjectState();
    // Read before the double-click, as this is the value that undo has to bring back.
    const auto idBefore = project.getTracks().getTrack (0)[IDs::instrumentId].toString();
    UserInput::doubleClick (*list.getCardForRow (0));
    // A plain audio file is identified by "sample:" followed by its full path, and the project and
    // the engine must both end up with exactly this text.
    const auto id = "sample:" + rhodes.getFullPathName();
    // The project is asked by track index and the engine by slot number, so the slot for track 0
    // is looked up here instead of being taken to be 0.
    const int slot = getTrackMidiChannel (project, 0);
    // The project's id and the engine's instrument are two separate states, so the wait ends when
    // both name the sample.
    ASSERT_TRUE (runUntil (
        [&]
        {
            return engine.getInstruments().getTrackInstrumentId (slot) == id
                   && project.getTracks().getTrack (0)[IDs::instrumentId].toString() == id;
        },
        10000));
    EXPECT_TRUE (engine.getSlots().getTrackSlot (slot)->isSampleLoaded());
    EXPECT_EQ (project.getTracks().getTrack (0)[IDs::instrumentId].toString(), id);
    const auto trackName = project.getTracks().getTrack (0)[IDs::name].toString();
    ASSERT_TRUE (trackName.isNotEmpty());
    EXPECT_TRUE (window.getStatusText().startsWith ("Loaded Dusty Rhodes Keys on Track 1: " + trackName)) << window.getStatusText();

    // The choice is one step: Ctrl+Z gives the track its instrument back and plays it, Ctrl+Shift+Z the sample.
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Change Instrument");
    UserInput::press (window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    // For the engine it is enough that the sample's id is gone. The exact earlier value is
    // compared in the project, which is what undo restores.
    ASSERT_TRUE (runUntil (
        [&]
        {
            return project.getTracks().getTrack (0)[IDs::instrumentId].toString() == idBefore
                   && engine.getInstruments().getTrackInstrumentId (slot) != id;
        },
        10000))
        << project.getTracks().getTrack (0)[IDs::instrumentId].toString();
    // Redo must restore both sides again: the id in the project and the sample in the engine's
    // slot.
    UserInput::press (window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (runUntil ([&] { return project.getTracks().getTrack (0)[IDs::instrumentId].toString() == id
                                        && engine.getInstruments().getTrackInstrumentId (slot) == id; },
                           10000));

    for (auto size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        window.setSize (size.x, size.y);
        testsupport::writeSnapshot (window, "InstrumentLibraryChosen_" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}

// A folder larger than the backend lists is not shown as if it were all: the library says how many
// files were left out and why.
TEST (MainComponentInstrumentLibrary, AFolderPastTheScanLimitSaysHowManyWereLeftOut)
{
    testsupport::TempFolder temp;
    const auto library = temp.getChildFile ("Big Library");
    ASSERT_TRUE (library.createDirectory());

    // Five files against a limit of 3 leave 5 - 3 = 2 unread, which are the numbers the status
    // texts below expect.
    for (int i = 0; i < 5; ++i)
        slottest::writeSineWav (library.getChildFile ("Hit " + juce::String (i) + ".wav"), 220.0, 0.05);

    const int replyPort = testsupport::heldUdpPort();
    testsupport::HarmobackProcess backend (replyPort, { "--no-fluidsynth", "--scan-limit", "3" });
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState (temp.getChildFile ("settings.xml"));
    appState.setLastInstrumentPath (library.getFullPathName());
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 10000)) << backend.getLog();

    auto& panel = *window.getInstrumentBrowser();
    // Kept as a suffix of its own because the note has to end the status text whichever of the two
    // messages stands in front of it.
    const juce::String leftOut ("; 2 left out: the scan reads at most 3 files");
    // The note is part of the wait, so a status text from before the listing arrived does not end
    // it early.
    ASSERT_TRUE (runUntil ([&] { return ! panel.isLibraryEmpty() && ! panel.isScanning()
                                        && panel.getStatusText().endsWith (leftOut); },
                           30000))
        << panel.getStatusText();
    // The genres the link brings may arrive after the listing and refresh the tab's list; the note stays.
    const juce::StringArray shown { "Listed 3 of 5 instruments from 1 folder" + leftOut, "Browsing 3 other instruments" + leftOut };
    EXPECT_TRUE (shown.contains (panel.getStatusText())) << panel.getStatusText();
    window.openToolWindow (MainComponent::instrumentLibraryWindowId);
    ASSERT_TRUE (runUntil ([&] { return window.getInstruments().getInstrumentLibraryWindow() != nullptr
                                        && window.getInstruments().getInstrumentLibraryWindow()->isShowing(); }, 10000));
    testsupport::writeSnapshot (*window.getInstruments().getInstrumentLibraryWindow(), "InstrumentLibrary_left_out_860x640");
}

// A new user's library has no folder to scan: it says so and offers Add Folder (Scan is off
// until then), and the preview's Play and Stop stay off until an entry with audio is chosen.
TEST (MainComponentInstrumentLibrary, WithNoFolderTheLibrarySaysSoOffersAddFolderAndKeepsPlayOff)
{
    OfflineLibraryWindow w;
    auto& window = *w.window;
    auto& panel = *window.getInstrumentBrowser();
    window.openToolWindow (MainComponent::instrumentLibraryWindowId);
    ASSERT_TRUE (runUntil ([&] { return window.getInstruments().getInstrumentLibraryWindow() != nullptr
                                        && window.getInstruments().getInstrumentLibraryWindow()->isShowing(); }, 10000));

    // The empty state shows in several places at once: the panel's status, the list's own text,
    // the button's colour, the main window's status and the preview buttons. They are checked
    // together so that none can drift from the others.
    const auto noFolderShown = [&]
    {
        EXPECT_TRUE (panel.isNoFolderSet());
        EXPECT_FALSE (panel.isScanning());
        EXPECT_EQ (panel.getStatusText(), "No instrument folder is set - click 'Add Folder...' to choose one");
        EXPECT_TRUE (panel.getInstrumentList().getEmptyText().startsWith ("No instrument folder is set yet. Click 'Add Folder...'"))
            << panel.getInstrumentList().getEmptyText();
        // The highlight colour is part of the offer. Once a folder has been added the same button
        // must be back to 0xff2d2d30, which is checked at the end of this test.
        EXPECT_EQ (panel.getAddFolderButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff007acc));
        EXPECT_EQ (window.getStatusText(), "No instrument folder is set - add one in the Instrument Library");
        EXPECT_FALSE (panel.getPreview().getPlayButton().isEnabled());
        EXPECT_FALSE (panel.getPreview().getStopButton().isEnabled());
    };

    ASSERT_TRUE (runUntil ([&] { return panel.isNoFolderSet(); }, 10000)) << panel.getStatusText();
    noFolderShown();
    testsupport::writeSnapshot (*window.getInstruments().getInstrumentLibraryWindow(), "InstrumentLibrary_no_folder_860x640");

    // With nothing to scan, Scan is off and says what comes first.
    EXPECT_FALSE (panel.getScanButton().isEnabled());
    EXPECT_TRUE (panel.getScanButton().getTooltip().contains ("'Add Folder...' first")) << panel.getScanButton().getTooltip();

    // A folder added: the library scans it (here it waits for the backend) and the offer goes.
    const auto samples = w.temp.getChildFile ("My Samples");
    ASSERT_TRUE (samples.createDirectory());
    // Calling this directly skips the native folder dialog, which a test could not answer, and
    // runs what follows a choice.
    panel.folderChosen (samples); // what the folder chooser hands over
    EXPECT_FALSE (panel.isNoFolderSet());
    // This window has no backend, so the scan cannot run and the waiting text stays in place to be
    // checked without polling.
    EXPECT_EQ (panel.getStatusText(), "Backend offline - waiting for server connection...");
    EXPECT_TRUE (panel.getScanButton().isEnabled());
    EXPECT_EQ (panel.getAddFolderButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2d2d30));
    EXPECT_TRUE (w.appState.getLastInstrumentPath().contains (samples.getFullPathName()));
}

// Every kind the library lists loads as it does from a track's own menu: an SFZ and an SF2 as
// instrument files, an MPC program as a program, a WAV as a sample; the preview says which it
// cannot play, and a file nothing can read fails with its reason.
TEST (MainComponentInstrumentLibrary, EveryListedKindLoadsAsItsKindAndThePreviewSaysWhatItCannotPlay)
{
    OfflineLibraryWindow w;
    auto& window = *w.window;
    auto& engine = w.engine;
    auto& project = w.appState.getProjectState();
    const auto folder = w.temp.getChildFile ("Keys");
    ASSERT_TRUE (folder.createDirectory());

    // The SFZ text below names this WAV without a folder, so the two must lie side by side for the
    // region to find its sample.
    instrumenttest::writeConstantWav (folder.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto sfz = folder.getChildFile ("Piano.sfz");
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=Piano C4.wav lokey=c4 hikey=c4\n"));
    // A SoundFont is a chain of links: in an instrument zone generator 53 names the sample, here
    // the index `addSample` returned, and in a preset zone generator 41 names the instrument, here
    // 0, the first one added.
    testsupport::Sf2Builder builder;
    const int sample = builder.addSample (std::vector<int16_t> (2000, 8000), 44100, 60, 100, 1900);
    builder.addInstrument ("Organ", { { testsupport::sf2Gen (53, sample) } });
    builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
    const auto sf2 = builder.writeTo (folder.getChildFile ("Organ.sf2"));
    instrumenttest::writeConstantWav (folder.getChildFile ("Rhodes C3.wav"), { 0.4f }, 4410);
    // The program refers to its sample as "Rhodes C3", without the extension, and the WAV of that
    // name is written beside it first.
    testsupport::writeMpcProgram (folder.getChildFile ("Rhodes.xpm"), "Keygroup", "Rhodes C3");
    const auto xpm = folder.getChildFile ("Rhodes.xpm");
    const auto broken = folder.getChildFile ("Broken Keys.wav");
    // The file has an audio file's extension and opening letters but no sound data, so it is
    // listed like the rest and fails when it is loaded.
    ASSERT_TRUE (broken.replaceWithText ("RIFF but no audio"));

    // An empty `id` marks a file whose load must fail, and the loop below picks its final checks
    // by that.
    struct Case
    {
        juce::File file;
        juce::String id, status, preview;
    };
    const juce::String cannotPlay ("Cannot play this file in the preview: ");
    const auto onTrack1 =
        " on Track 1: " + project.getTracks().getTrack (0)[IDs::name].toString() + " (Live Mix)";
    const Case cases[] = {
        { sfz, "sfz:" + sfz.getFullPathName(), "Loaded Piano.sfz" + onTrack1, cannotPlay + "Piano.sfz" },
        { sf2, "sf2:" + sf2.getFullPathName(), "Loaded Organ.sf2" + onTrack1, cannotPlay + "Organ.sf2" },
        { xpm, "xpm:" + xpm.getFullPathName(), "Loaded Rhodes.xpm" + onTrack1, cannotPlay + "Rhodes.xpm" },
        { broken, {}, "Failed to load sample", cannotPlay + "Broken Keys.wav" },
    };

    auto& panel = *window.getInstrumentBrowser();
    // Handing the listing over directly stands in for a scan, so no backend is needed. The paths
    // point to real files, which the loads then read from disk.
    panel.applyScanResult (listingOf ("keys", { sfz, sf2, xpm, broken }));
    window.openToolWindow (MainComponent::instrumentLibraryWindowId);
    ASSERT_TRUE (runUntil ([&] { return window.getInstruments().getInstrumentLibraryWindow() != nullptr
                                        && window.getInstruments().getInstrumentLibraryWindow()->isShowing(); }, 10000));
    auto& list = panel.getInstrumentList();
    // Four entries were listed. The two WAVs that the SFZ and the program refer to lie in the
    // folder but are not in the listing, so they get no cards.
    ASSERT_EQ (list.getNumItems(), 4);
    const int slot = getTrackMidiChannel (project, 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // The card is looked up by path, so the test does not depend on the order in which the
        // list sorts its rows.
        InstrumentCard* found = nullptr;
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItem (i).absolutePath == c.file.getFullPathName())
                found = list.getCardForRow (i);
        ASSERT_NE (found, nullptr);
        auto& card = *found;

        UserInput::click (card);
        EXPECT_FALSE (panel.getPreview().hasLoadedAudio());
        EXPECT_EQ (panel.getPreview().getPlaceholderText(), c.preview);
        EXPECT_FALSE (panel.getPreview().getPlayButton().isEnabled());
        // Comparing addresses picks out the first case, which works because the loop takes its
        // cases by reference. A copy would have another address and the snapshot would never be
        // written.
        if (&c == &cases[0])
            testsupport::writeSnapshot (*window.getInstruments().getInstrumentLibraryWindow(), "InstrumentLibrary_sfz_preview_860x640");

        // Read again on each pass, because every load that succeeds changes the track. The broken
        // file comes last, so its value here is the id left by the program before it.
        const auto idBefore = project.getTracks().getTrack (0)[IDs::instrumentId].toString();
        // Clearing the old message first makes sure that the text awaited below was set by this
        // load.
        window.setStatusText ("Ready");
        UserInput::doubleClick (card);
        ASSERT_TRUE (runUntil ([&] { return window.getStatusText() == c.status; }, 30000)) << window.getStatusText();

        if (c.id.isNotEmpty())
        {
            // The engine is polled apart from the status text, so the test does not demand that
            // both change at the same moment.
            EXPECT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slot) == c.id; }, 10000))
                << engine.getInstruments().getTrackInstrumentId (slot);
            EXPECT_EQ (project.getTracks().getTrack (0)[IDs::instrumentId].toString(), c.id);
        }
        else
        {
            EXPECT_EQ (project.getTracks().getTrack (0)[IDs::instrumentId].toString(), idBefore)
                << "a failed load leaves the track";
        }
    }
}

// The library loads onto the mixer's selected strip, which need not be the arrangement's selected
// track: each file kind's load names the track it went to, and is one step that Ctrl+Z takes back.
TEST (MainComponentInstrumentLibraryOnItsOwnDisplay, ALoadOntoTheMixersStripNamesThatTrackAndIsOneUndoStep)
{
    OfflineLibraryWindow w;
    auto& window = *w.window;
    auto& project = w.appState.getProjectState();
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());

    const auto folder = w.temp.getChildFile ("Keys");
    ASSERT_TRUE (folder.createDirectory());
    instrumenttest::writeConstantWav (folder.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto sfz = folder.getChildFile ("Piano.sfz");
    ASSERT_TRUE (sfz.replaceWithText ("<region> sample=Piano C4.wav lokey=c4 hikey=c4\n"));
    testsupport::Sf2Builder builder;
    const int sample = builder.addSample (std::vector<int16_t> (2000, 8000), 44100, 60, 100, 1900);
    builder.addInstrument ("Organ", { { testsupport::sf2Gen (53, sample) } });
    builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
    const auto sf2 = builder.writeTo (folder.getChildFile ("Organ.sf2"));
    instrumenttest::writeConstantWav (folder.getChildFile ("Rhodes C3.wav"), { 0.4f }, 4410);
    const auto xpm = folder.getChildFile ("Rhodes.xpm");
    testsupport::writeMpcProgram (xpm, "Keygroup", "Rhodes C3");

    // The second track is the mixer's strip; the arrangement keeps the first selected.
    int target = -1;
    // The search starts at index 1 to skip the arrangement's track and stops at the first one that
    // is not an audio track. If track 1 is audio and track 2 is not, `target` becomes 2. An
    // invalid track marks the end of the list and leaves -1.
    for (int i = 1; project.getTracks().getTrack (i).isValid() && target < 0; ++i)
        if (! project.getTracks().isAudioTrackIndex (i))
            target = i;
    ASSERT_GT (target, 0);
    window.getMixer()->selectStrip (target);
    const auto targetName = project.getTracks().getTrack (target)[IDs::name].toString();
    ASSERT_TRUE (targetName.isNotEmpty());
    // Tracks are counted from 0 in the project but from 1 in the message, so a `target` of 1 is
    // expected to read "on Track 2".
    const auto onTarget = " on Track " + juce::String (target + 1) + ": " + targetName + " (Live Mix)";

    auto& panel = *window.getInstrumentBrowser();
    panel.applyScanResult (listingOf ("keys", { sfz, sf2, xpm }));
    window.openToolWindow (MainComponent::instrumentLibraryWindowId);
    ASSERT_TRUE (runUntil ([&] { return window.getInstruments().getInstrumentLibraryWindow() != nullptr
                                        && window.getInstruments().getInstrumentLibraryWindow()->isShowing(); }, 10000));
    auto& list = panel.getInstrumentList();
    ASSERT_EQ (list.getNumItems(), 3);

    struct Case
    {
        juce::File file;
        juce::String id;
    };
    const Case cases[] = { { sfz, "sfz:" + sfz.getFullPathName() },
                           { sf2, "sf2:" + sf2.getFullPathName() },
                           { xpm, "xpm:" + xpm.getFullPathName() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        InstrumentCard* card = nullptr;
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItem (i).absolutePath == c.file.getFullPathName())
                card = list.getCardForRow (i);
        ASSERT_NE (card, nullptr);

        // Both ids are kept: the first track's to show that the load left it alone, the target's
        // to show that undo restores it.
        const auto firstBefore = project.getTracks().getTrack (0)[IDs::instrumentId].toString();
        const auto targetBefore = project.getTracks().getTrack (target)[IDs::instrumentId].toString();
        window.setStatusText ("Ready");
        // This double-click goes through the display input, not `UserInput`, and is aimed at the
        // card's centre in the card's own coordinates.
        display.doubleClick (*card, card->getLocalBounds().getCentre());
        const auto expected = "Loaded " + c.file.getFileName() + onTarget;
        // Status and project id must agree within one poll, so a message that names the right
        // track while the id went elsewhere does not pass.
        ASSERT_TRUE (runUntil (
            [&]
            {
                return window.getStatusText() == expected
                       && project.getTracks().getTrack (target)[IDs::instrumentId].toString() == c.id;
            },
            30000))
            << window.getStatusText();
        EXPECT_EQ (project.getTracks().getTrack (0)[IDs::instrumentId].toString(), firstBefore)
            << "the arrangement's track is left";
        EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Change Instrument");

        if (&c == &cases[0])
            testsupport::writeSnapshot (window, "InstrumentLibrary_loaded_on_mixer_strip_1100x700");

        // One undo gives the strip's track its instrument back.
        ASSERT_TRUE (project.getUndoManager().undo());
        ASSERT_TRUE (runUntil (
            [&]
            { return project.getTracks().getTrack (target)[IDs::instrumentId].toString() == targetBefore; },
            30000))
            << project.getTracks().getTrack (target)[IDs::instrumentId].toString();
    }
}
