#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/SlotTestRig.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "main/MainComponentTestSupport.h"
#include "main/generation/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/transport/TransportComponent.h"

#include <gtest/gtest.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::runUntil;
using testsupport::UserInput;

} // namespace

// Tools > Instruments opens the instrument library, which scans the configured folders through the
// stand-in backend; a double-click on a card makes the selected track play that sample.
TEST (MainComponentInstrumentLibraryOnItsOwnDisplay, ToolsOpensTheLibraryItScansAndADoubleClickLoadsTheSampleAsOneStep)
{
    testsupport::TempFolder temp;
    const auto library = temp.getChildFile ("My Samples");
    ASSERT_TRUE (library.createDirectory());
    const auto rhodes = slottest::writeSineWav (library.getChildFile ("Dusty Rhodes Keys.wav"), 220.0, 0.5);
    slottest::writeSineWav (library.getChildFile ("Boom Kick.wav"), 60.0, 0.2);

    const int replyPort = testsupport::freeUdpPort();
    testsupport::HarmobackProcess backend (replyPort);
    ASSERT_TRUE (backend.start()) << backend.getLog();

    AppState appState (temp.getChildFile ("settings.xml"));
    appState.setLastInstrumentPath (library.getFullPathName());
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 10000)) << backend.getLog();

    // The link's coming up scanned the configured folders.
    auto& panel = *window.getInstrumentBrowser();
    ASSERT_TRUE (runUntil ([&] { return ! panel.isLibraryEmpty() && ! panel.isScanning(); }, 20000)) << panel.getStatusText();
    // The genres the link brings may arrive after the listing and refresh the tab's list.
    const juce::StringArray afterScan { "Loaded 2 instruments from 1 folder", "Browsing 1 drums instruments" };
    EXPECT_TRUE (afterScan.contains (panel.getStatusText())) << panel.getStatusText();

    // Tools, then its first item, "Instruments", with the keys.
    UserInput::click (window.getTransportBar()->toolsButton);
    ASSERT_TRUE (runUntil ([] { return ! UserInput::openMenuWindows().empty(); }, 10000));
    UserInput::press (window, juce::KeyPress (juce::KeyPress::downKey));
    UserInput::press (window, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (runUntil ([&] { return window.getInstrumentLibraryWindow() != nullptr
                                        && window.getInstrumentLibraryWindow()->isShowing(); }, 10000));
    auto* libraryWindow = window.getInstrumentLibraryWindow();
    EXPECT_EQ (libraryWindow->getName(), "Instrument Library");

    EXPECT_EQ (panel.getWidth(), 860);
    // A library that lists instruments is not scanned again.
    EXPECT_FALSE (panel.isScanning());

    // The keys tab lists the Rhodes; a click previews it, a double-click loads it.
    auto& tabs = panel.getCategoryTabs();
    int keysTab = -1;
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (tabs.getTab (i)->getButtonText().startsWithIgnoreCase ("keys"))
            keysTab = i;
    ASSERT_GE (keysTab, 0);
    UserInput::click (*tabs.getTab (keysTab));
    auto& list = panel.getInstrumentList();
    ASSERT_EQ (list.getNumCards(), 1);
    UserInput::click (*list.getCard (0));
    EXPECT_TRUE (panel.getPreview().hasLoadedAudio());
    testsupport::writeSnapshot (*libraryWindow, "InstrumentLibraryWindow_860x640");

    auto& project = appState.getProjectState();
    const auto idBefore = project.getTrack (0)[IDs::instrumentId].toString();
    UserInput::doubleClick (*list.getCard (0));
    const auto id = "sample:" + rhodes.getFullPathName();
    const int slot = getTrackMidiChannel (project, 0);
    ASSERT_TRUE (runUntil ([&] { return engine.getTrackInstrumentId (slot) == id
                                        && project.getTrack (0)[IDs::instrumentId].toString() == id; },
                           10000));
    EXPECT_TRUE (engine.getTrackSlot (slot)->isSampleLoaded());
    EXPECT_EQ (project.getTrack (0)[IDs::instrumentId].toString(), id);
    EXPECT_TRUE (window.getStatusText().startsWith ("Loaded Dusty Rhodes Keys to Track 1")) << window.getStatusText();

    // The choice is one step: Ctrl+Z gives the track its instrument back and plays it, Ctrl+Shift+Z the sample.
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Change Instrument");
    UserInput::press (window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_TRUE (runUntil ([&] { return project.getTrack (0)[IDs::instrumentId].toString() == idBefore
                                        && engine.getTrackInstrumentId (slot) != id; },
                           10000))
        << project.getTrack (0)[IDs::instrumentId].toString();
    UserInput::press (window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (runUntil ([&] { return project.getTrack (0)[IDs::instrumentId].toString() == id
                                        && engine.getTrackInstrumentId (slot) == id; },
                           10000));

    for (auto size : { juce::Point<int> (1100, 700), juce::Point<int> (1920, 1080) })
    {
        window.setSize (size.x, size.y);
        testsupport::writeSnapshot (window, "InstrumentLibraryChosen_" + juce::String (size.x) + "x" + juce::String (size.y));
    }
}
