/*
 * Drives the main window on a live display through its menus, buttons, shortcuts and file chooser,
 * and checks the outcome in the engine, the project and the status text together. The fixture
 * writes the plug-in search path first, then builds engine and window over one shared AppState
 * with two MIDI tracks. One test scans, chooses a plug-in, undoes and redoes that choice, then
 * opens and closes its editor; the other loads SFZ files. Loading, scanning and window changes
 * finish on the message loop, so the tests wait with runUntil before they look at the result.
 */
#include "main/MainComponent.h"

#include "../instruments/SampleFiles.h"
#include "../instruments/TestPlugins.h"
#include "app/MenuFocusReturn.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/PluginEditorWindow.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/transport/TransportComponent.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::UserInput;

// Passed on unchanged as a menu item id, which suits a scan that finds exactly one instrument.
constexpr int vst3MenuBase = 1002000;
constexpr int loadSfzItem = 1000001;
constexpr int scanVst3Item = 9;

juce::File orvaneFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane");
}

// Searches depth first: a child is tested before its own descendants, and the parent itself is not
// tested. The caller gets a borrowed pointer, or null when nothing matches.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* deeper = findChild<Type> (*child))
            return deeper;
    }
    return nullptr;
}

// Same walk as findChild, but the button text must match exactly, including case. Visibility is
// not considered, so a hidden button can be returned.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* deeper = findButton (*child, text))
            return deeper;
    }
    return nullptr;
}

// The plug-in's editor is a window of the plug-in's own (embedded through XEmbed), which a component
// snapshot cannot see; a capture of the whole display can, when ImageMagick's "import" is there.
void captureDisplay (const juce::String& name)
{
    // The capture is an extra for people to look at. Without the tool the function returns
    // quietly, and a capture that fails does not fail the test either.
    const juce::File import ("/usr/bin/import");
    if (! import.existsAsFile())
        return;

    juce::ChildProcess capture;
    // The arguments go in as separate strings, so an output path with spaces stays one argument.
    if (capture.start (juce::StringArray { import.getFullPathName(), "-window", "root",
                                           testsupport::testOutputFolder().getChildFile (name + ".png").getFullPathName() }))
        capture.waitForProcessToFinish (20000);
}

// Editor windows are top-level, so they are found through the desktop and not among the main
// window's children. The pointer is borrowed and dies with the window; look it up again after
// messages have run.
hxv::PluginEditorWindow* findEditorWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<hxv::PluginEditorWindow*> (desktop.getComponent (i)))
            return window;
    return nullptr;
}

/** The real window, with the test plug-ins in a folder the engine's search-path file names. */
class MainComponentPluginsOnItsOwnDisplay : public ::testing::Test
{
protected:
    // The search-path file is written before the engine is constructed, so it is there however
    // early the engine reads it. If the copy fails, the test body is skipped but TearDown still
    // runs, with engine and window still null.
    void SetUp() override
    {
        ASSERT_TRUE (instrumenttest::copyTestPluginsInto (plugins));
        orvaneFolder().createDirectory();
        orvaneFolder().getChildFile ("vst3_paths.json")
            .replaceWithText ("{\"paths\": [\"" + plugins.getFullPathName() + "\"]}");

        engine = std::make_unique<hxv::AudioEngine>();
        enginetest::prepareHeadless (*engine);
        window = std::make_unique<MainComponent> (appState, *engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);

        auto& project = appState.getProjectState();
        project.newProject();
        // Bass becomes track index 0 and Keys index 1; the tests address them by these indexes.
        for (const auto* name : { "Bass", "Keys" })
            project.getTracks().addMidiTrack (name, {}, false);
        // Adding tracks must not leave undo steps behind, or the scan test could not expect the
        // instrument change as its own latest step.
        project.getUndoManager().clearUndoHistory();
        UserInput::showOnDesktop (*window);
    }

    // The window holds a reference to the engine and goes first. The deleted files lie in the
    // user's home folder, outside the temporary one, and would otherwise carry one test's scan
    // results into the next.
    void TearDown() override
    {
        window.reset();
        engine.reset();
        for (const auto* name : { "vst3_paths.json", "vst3_plugins.xml", "vst3_deadmanspedal.txt" })
            orvaneFolder().getChildFile (name).deleteFile();
    }

    // The index counts from 0 and must name an existing track, since the header is dereferenced
    // without a null check.
    UI::TrackHeaderComponent& header (int track)
    {
        return *window->getWorkspace()->getArrangementView()->getTrackList().getTrackHeader (track);
    }

    // Engine calls take this channel while project calls take the track index; the two must not be
    // mixed up even where the numbers agree.
    int slotOf (int track) { return getTrackMidiChannel (appState.getProjectState(), track); }

    // Declared first because the plug-in folder and the settings path are built from it, and
    // therefore destroyed last.
    testsupport::TempFolder temp;
    juce::File plugins = temp.getChildFile ("plugins");
    AppState appState { temp.getChildFile ("settings.xml") };
    std::unique_ptr<hxv::AudioEngine> engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput input;
    MenuFocusReturn menuFocusReturn; // as the application installs it
};

TEST_F (MainComponentPluginsOnItsOwnDisplay, ScanFromTheToolsMenuChooseThePluginAndToggleItsEditor)
{
    auto& transport = *window->getTransportBar();
    ASSERT_TRUE (testsupport::chooseFromMenuOf (transport.toolsButton, [&] { return transport.buildToolsMenu(); }, scanVst3Item))
        << "the Tools menu offers the scan: " << testsupport::shownMenuItems().joinIntoString (", ");

    // The status text marks the end of the scan. The folder also holds a module that crashes, so a
    // count of 1 shows that the scan got past it.
    ASSERT_TRUE (testsupport::runUntil (
        [this] { return window->getStatusText() == "VST3 scan complete: 1 instruments found"; }, 120000))
        << window->getStatusText();
    EXPECT_TRUE (hxv::PluginHostManager::getKnownPluginsFile().existsAsFile()) << "the scanned list is saved";
    EXPECT_FALSE (engine->getInstruments().getPluginHost().getBlacklist().isEmpty()) << "the crashing module is blacklisted";

    auto& keys = header (1);
    ASSERT_TRUE (testsupport::chooseInstrument (keys, vst3MenuBase)) << "the header's menu offers the scanned instrument";
    ASSERT_TRUE (testsupport::runUntil ([&] { return engine->getInstruments().getTrackHostedInstrument (slotOf (1)) != nullptr; }));
    const auto id = engine->getInstruments().getTrackInstrumentId (slotOf (1));
    EXPECT_TRUE (id.startsWith ("vst3:orvanetestsynth_")) << id;
    EXPECT_EQ (appState.getProjectState().getTracks().getTrack (1)[IDs::instrumentId].toString(), id);

    // The choice is one step: Ctrl+Z plays the track's instrument before it, Ctrl+Shift+Z the plug-in again.
    EXPECT_EQ (appState.getProjectState().getUndoManager().getUndoDescription(), "Change Instrument");
    ASSERT_TRUE (testsupport::pressUndoKey (input, appState.getProjectState().getUndoManager(), false, XK_z));
    // An empty instrument pointer means the plug-in has left the slot; the project's id is then
    // compared separately.
    EXPECT_TRUE (testsupport::runUntil ([&] { return engine->getInstruments().getTrackHostedInstrument (slotOf (1)) == nullptr; }));
    EXPECT_NE (appState.getProjectState().getTracks().getTrack (1)[IDs::instrumentId].toString(), id);
    ASSERT_TRUE (testsupport::pressUndoKey (input, appState.getProjectState().getUndoManager(), true, XK_z, true));
    ASSERT_TRUE (testsupport::runUntil ([&] { return engine->getInstruments().getTrackHostedInstrument (slotOf (1)) != nullptr; }));
    EXPECT_EQ (engine->getInstruments().getTrackInstrumentId (slotOf (1)), id);

    ASSERT_TRUE (testsupport::runUntil ([&] { return keys.pluginEditorButton.isShowing(); }));
    UserInput::click (keys.pluginEditorButton);
    ASSERT_TRUE (testsupport::runUntil ([] { return findEditorWindow() != nullptr; }));
    auto* editor = findEditorWindow();
    // The title counts tracks from 1, so index 1 reads "Track 2".
    EXPECT_TRUE (editor->getName().startsWith ("Track 2 - ")) << editor->getName();
    EXPECT_FALSE (editor->showsGenericEditor());
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponentPlugins_vst3_1100x700");
    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "MainComponentPlugins_vst3_1920x1080");
    editor->toFront (false);
    // Gives the display 300 ms to draw the raised editor before it is captured.
    testsupport::pumpMessages (300);
    captureDisplay ("MainComponentPlugins_vst3_display_1920x1080");

    UserInput::click (keys.pluginEditorButton);
    EXPECT_TRUE (testsupport::runUntil ([] { return findEditorWindow() == nullptr; })) << "a second click closes it";

    // The editor's close button ends it as well, the window going only after its callback, and
    // keeps what the user set in the plug-in with the project.
    UserInput::click (keys.pluginEditorButton);
    ASSERT_TRUE (testsupport::runUntil ([] { return findEditorWindow() != nullptr; }));
    // Refers into the live plug-in instance, so it stays usable after the editor closes, as long
    // as the track keeps this instrument.
    auto& level = *engine->getInstruments().getTrackHostedInstrument (slotOf (1))->getPluginInstance()->getParameters()[0];
    level.setValueNotifyingHost (0.9f);
    // Taken from the engine before the close, to be compared with what the close writes into the
    // project.
    const auto edited = engine->getInstruments().getTrackPluginState (slotOf (1));
    ASSERT_TRUE (edited.isNotEmpty());
    EXPECT_NE (appState.getProjectState().getInstruments().getTrackPluginState (1), edited) << "nothing is stored before the close";
    findEditorWindow()->closeButtonPressed();
    EXPECT_EQ (appState.getProjectState().getInstruments().getTrackPluginState (1), edited) << "stored inside the close callback";
    EXPECT_TRUE (testsupport::runUntil ([] { return findEditorWindow() == nullptr; }));

    // The stored state gives the plug-in its value back.
    level.setValueNotifyingHost (0.1f);
    // The value was moved to 0.1 just before, so reading 0.9 again can come only from the stored
    // state.
    ASSERT_TRUE (engine->getInstruments().setTrackPluginState (slotOf (1), appState.getProjectState().getInstruments().getTrackPluginState (1)));
    EXPECT_NEAR (level.getValue(), 0.9f, 1.0e-4f);
}

TEST_F (MainComponentPluginsOnItsOwnDisplay, LoadSfzFromTheInstrumentMenu)
{
    // The sample lies beside the SFZ file, which names it by a relative path containing a space.
    // No gone.wav is written, so the other file has no sample to load.
    instrumenttest::writeConstantWav (temp.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto sfz = temp.getChildFile ("Piano.sfz");
    sfz.replaceWithText ("<region> sample=Piano C4.wav lokey=c4 hikey=c4\n");
    const auto broken = temp.getChildFile ("Broken.sfz");
    broken.replaceWithText ("<region> sample=gone.wav\n");

    struct Case { juce::File file; juce::String status; bool loads; };
    // A failed load says why.
    const Case cases[] = {
        { broken,
          "Failed to load SFZ: Failed to load any samples (1 failures; the first: sample not found: "
              + temp.getChildFile ("gone.wav").getFullPathName() + ")",
          false },
        { sfz,
          "Loaded Piano.sfz on Track 1: "
              + appState.getProjectState().getTracks().getTrack (0)[IDs::name].toString() + " (Live Mix)",
          true }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto before = engine->getInstruments().getTrackInstrumentId (slotOf (0));
        ASSERT_TRUE (testsupport::chooseInstrument (header (0), loadSfzItem));

        // The chooser is JUCE's own modal dialog and not a native one, which is why the test can
        // reach into it.
        ASSERT_TRUE (testsupport::runUntil (
            [] { return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }))
            << "the menu item opens the file chooser";
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        EXPECT_EQ (dialog->getName(), "Load SFZ Instrument");
        auto* browser = findChild<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        // The typed name is resolved against the browser's root, so the root is set before the
        // name.
        browser->setRoot (temp.getFolder());
        browser->setFileName (c.file.getFileName());
        // Lets the dialog react to the new name before Open is clicked.
        testsupport::pumpMessages (100);
        auto* open = findButton (*dialog, "Open");
        ASSERT_NE (open, nullptr);
        UserInput::click (*open);

        ASSERT_TRUE (testsupport::runUntil ([&] { return window->getStatusText() == c.status; }, 20000))
            << window->getStatusText();

        const auto now = engine->getInstruments().getTrackInstrumentId (slotOf (0));
        if (c.loads)
        {
            // The id carries the full path, while the slot's display name is the file name without
            // its extension: Piano.sfz shows as "Piano".
            EXPECT_EQ (now, "sfz:" + c.file.getFullPathName());
            EXPECT_EQ (appState.getProjectState().getTracks().getTrack (0)[IDs::instrumentId].toString(),
                       now);
            EXPECT_EQ (engine->getSlots().getTrackSlot (slotOf (0))->getDisplayName(), "Piano");
        }
        else
        {
            EXPECT_EQ (now, before) << "the previous sound keeps playing";
        }
    }

    testsupport::writeSnapshot (*window, "MainComponentPlugins_sfz_1100x700");
}
} // namespace
