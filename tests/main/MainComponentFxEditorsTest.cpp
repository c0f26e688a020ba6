#include "main/MainComponent.h"

#include "app/MenuFocusReturn.h"
#include "main/EveryToolWindow.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"

#include "dsp/FxUnitDescriptions.h"
#include "dsp/TrackFxChain.h"
#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/Track.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/inspectors/TrackDeviceStripCards.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

/** The value the engine's running chain holds for a unit's parameter; NaN when it has none. */
float engineValue (const juce::String& stateJson, const juce::String& unitId, const juce::String& parameter)
{
    const auto state = juce::JSON::parse (stateJson);

    if (const auto* units = state.getArray())
        for (const auto& unit : *units)
            if (unit.getProperty ("id", {}).toString() == unitId)
                return (float) (double) unit.getProperty ("parameters", {}).getProperty (parameter, NAN);

    return NAN;
}

juce::String trackChainState (hxv::AudioEngine& engine, int slot)
{
    auto* instrumentSlot = engine.getSlots().getTrackSlot (slot);
    const auto chain = instrumentSlot != nullptr ? instrumentSlot->getFxChain() : nullptr;
    return chain != nullptr ? chain->getStateJson() : juce::String();
}

/** The text of the effect menus' item that adds a unit of this type. */
juce::String addMenuTextOf (const juce::String& type) { return hxv::findFxUnitDescription (type)->menuText; }

/** A drag of the slider as the mouse makes it, with a look at the world between the move and the
    release. */
void dragSlider (juce::Slider& slider, double to, const std::function<void()>& whileHeld)
{
    slider.onDragStart();
    slider.setValue (to, juce::sendNotificationSync);
    whileHeld();
    slider.onDragEnd();
}

int undoSteps (Project::ProjectState& project) { return project.getUndoManager().getUndoDescriptions().size(); }
} // namespace

// From a track's device strip and the FX Chain drawer: units are added, edited live in the
// project and the engine while a knob is held, and each gesture is one undo step.
TEST (MainComponentFxEditors, TheDeviceStripAndTheDrawerEditATracksChainLiveOnItsOwnDisplay)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    auto& engine = standIn.engine;
    auto& project = standIn.appState.getProjectState();
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 30000)) << standIn.backend.getLog();

    auto* workspace = window.getWorkspace();
    auto& trackList = workspace->getArrangementView()->getTrackList();
    const int before = project.getMixerNode().getNumChildren();
    const auto track = project.getTracks().addMidiTrack ("Lead", "default_sine", false);
    const int index = track.getProperty (IDs::index);
    const int slot = Project::Track (track).getMidiChannel();
    ASSERT_TRUE (runUntil ([&] { return trackList.getTrackHeader (index) != nullptr; }, 15000)) << before;
    testsupport::selectTrackByItsHeader (window, index);

    auto* strip = workspace->getDeviceStrip();
    ASSERT_TRUE (runUntil ([&] { return strip->isShowing() && strip->getTrackName() == "Lead"; }, 15000))
        << strip->isShowing() << " " << strip->getTrackName() << " " << workspace->getSelectedTrackIndex() << " " << index;
    const auto key = strip->getChainKey();
    EXPECT_EQ (key, "track_" + juce::String (index));

    // "+" opens the module menu; its clipper item adds a clipper. Beside the docked synth inspector
    // the rack is narrow, so the user scrolls it to the button first.
    auto& rack = strip->getRackViewport();
    rack.setViewPosition (juce::jmax (0, rack.getViewedComponent()->getWidth() - rack.getViewWidth()), 0);
    ASSERT_TRUE (testsupport::chooseFromMenuOf (strip->getAddButton(), addMenuTextOf ("clipper")))
        << testsupport::shownMenuItems().joinIntoString (", ");
    ASSERT_EQ (strip->getNumCards(), 1);
    const auto unitId = strip->getChain()[0].id;
    EXPECT_EQ (strip->getChain()[0].type, "clipper");
    EXPECT_EQ (juce::JSON::parse (project.getFxChains().fxBusToJson (key)).size(), 1);
    ASSERT_TRUE (runUntil ([&] { return ! std::isnan (engineValue (trackChainState (engine, slot), unitId, "drive_db")); }, 15000))
        << trackChainState (engine, slot);

    const int stepsBefore = undoSteps (project);
    auto* card = strip->getCard (0);
    auto* drive = dynamic_cast<juce::Slider*> (card->getKnob (0));
    ASSERT_NE (drive, nullptr);
    dragSlider (*drive, 9.0, [&]
    {
        EXPECT_FLOAT_EQ (engineValue (trackChainState (engine, slot), unitId, "drive_db"), 9.0f);
        EXPECT_EQ (undoSteps (project), stepsBefore + 1) << "the gesture's one step is open";
    });
    EXPECT_EQ (undoSteps (project), stepsBefore + 1);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Update FX Chain");
    EXPECT_TRUE (project.getFxChains().fxBusToJson (key).contains ("\"drive_db\": 9") || project.getFxChains().fxBusToJson (key).contains ("\"drive_db\":9"))
        << project.getFxChains().fxBusToJson (key);

    // A real drag of the same knob with the mouse, the card scrolled into view.
    rack.setViewPosition (juce::jmax (0, strip->getCard (0)->getX() - 6), 0);
    UserInput::drag (*strip->getCard (0)->getKnob (0), { 0, -25 });
    EXPECT_EQ (undoSteps (project), stepsBefore + 2);
    const float dragged = strip->getChain()[0].parameters.at ("drive_db");
    EXPECT_GT (dragged, 9.0f);
    EXPECT_FLOAT_EQ (engineValue (trackChainState (engine, slot), unitId, "drive_db"), dragged);
    testsupport::writeSnapshot (window, "fx_device_strip_1100x700");

    // The strip's menu opens the same chain in the drawer.
    rack.setViewPosition (juce::jmax (0, rack.getViewedComponent()->getWidth() - rack.getViewWidth()), 0);
    ASSERT_TRUE (testsupport::chooseFromMenuOf (strip->getAddButton(), "Open in FX Chain Editor..."));
    auto* panel = window.getFxChainPanel();
    ASSERT_TRUE (runUntil ([&] { return panel->isShowing(); }, 15000));
    EXPECT_EQ (panel->getSelectedKey(), key);
    auto& chainStrip = panel->getChainStrip();
    auto& parameters = panel->getParameterPanel();
    ASSERT_EQ (chainStrip.getNumUnits(), 1);
    EXPECT_EQ (parameters.getTitleText(), "Clipper (CLIP) Inspector");

    // "+ Add FX" in the drawer, then the reverb's mix knob, held and released.
    ASSERT_TRUE (testsupport::chooseFromMenuOf (chainStrip.getAddButton(), addMenuTextOf ("reverb")));
    ASSERT_EQ (chainStrip.getNumUnits(), 2);
    EXPECT_EQ (parameters.getTitleText(), "Reverb (REV) Inspector");
    const auto reverbId = chainStrip.getUnit (1)->getDescriptor().id;
    ASSERT_TRUE (runUntil ([&] { return trackChainState (engine, slot).contains (reverbId); }, 15000));
    ASSERT_TRUE (runUntil ([&] { return strip->getNumCards() == 2; }, 15000)) << "the device strip follows the drawer";

    const int stepsWithReverb = undoSteps (project);
    auto* mix = dynamic_cast<juce::Slider*> (parameters.getControl (3));
    ASSERT_NE (mix, nullptr);
    dragSlider (*mix, 0.8, [&]
    {
        EXPECT_FLOAT_EQ (engineValue (trackChainState (engine, slot), reverbId, "mix"), 0.8f);
        EXPECT_EQ (undoSteps (project), stepsWithReverb + 1) << "the gesture's one step is open";
    });
    EXPECT_EQ (undoSteps (project), stepsWithReverb + 1);
    EXPECT_FLOAT_EQ (engineValue (trackChainState (engine, slot), reverbId, "mix"), 0.8f);

    UserInput::drag (*parameters.getControl (1), { 0, -30 }); // decay
    EXPECT_EQ (undoSteps (project), stepsWithReverb + 2);
    testsupport::writeSnapshot (window, "fx_chain_drawer_1100x700");

    window.setSize (1920, 1080);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    testsupport::writeSnapshot (window, "fx_chain_drawer_1920x1080");

    // Bypassing the reverb from its tile reaches the project and the engine.
    UserInput::click (chainStrip.getUnit (1)->getEnableButton());
    ASSERT_TRUE (runUntil ([&] { return project.getFxChains().fxBusToJson (key).contains ("\"enabled\": false"); }, 15000)) << project.getFxChains().fxBusToJson (key);
    EXPECT_EQ (parameters.getStatusText(), "Bypassed");
}

// The device strip's chooser takes it to the master bus, whose knobs play in the engine at once.
TEST (MainComponentFxEditors, TheMasterBusIsEditedFromTheDeviceStripOnItsOwnDisplay)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    engine.prepareToPlay (512, 44100.0);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    auto& project = appState.getProjectState();

    auto* strip = window.getWorkspace()->getDeviceStrip();
    ASSERT_TRUE (runUntil ([&] { return strip->isShowing(); }, 15000));
    strip->getTargetChooser().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (strip->getChainKey(), "master");

    // The user picks the EQ from "+" with the mouse; the keyboard stays with the window after it.
    MenuFocusReturn menuFocusReturn; // as the application installs it
    testsupport::DisplayInput input;
    auto& rack = strip->getRackViewport();
    rack.setViewPosition (juce::jmax (0, rack.getViewedComponent()->getWidth() - rack.getViewWidth()), 0);
    ASSERT_TRUE (testsupport::chooseFromMenuOf (strip->getAddButton(), addMenuTextOf ("eq")))
        << testsupport::shownMenuItems().joinIntoString (", ");
    ASSERT_EQ (strip->getNumCards(), 1);
    const auto unitId = strip->getChain()[0].id;
    EXPECT_EQ (strip->getBusCard().title, "Master Bus");
    EXPECT_EQ (strip->getBusCard().getStatusText(), "1 / 1 active inserts");
    // A new chain is built once the message loop runs, as it does before any hand reaches a knob.
    ASSERT_TRUE (runUntil ([&] { return engine.getFxChains().getBusFxChainState ("master").contains (unitId); }, 15000));

    const int stepsBefore = undoSteps (project);
    auto* low = dynamic_cast<juce::Slider*> (strip->getCard (0)->getKnob (0));
    ASSERT_NE (low, nullptr);
    dragSlider (*low, -4.0, [&]
    {
        EXPECT_FLOAT_EQ (engineValue (engine.getFxChains().getBusFxChainState ("master"), unitId, "low_gain"), -4.0f);
        EXPECT_EQ (undoSteps (project), stepsBefore + 1) << "the gesture's one step is open";
    });
    EXPECT_EQ (undoSteps (project), stepsBefore + 1);

    // Ctrl+Z takes the edit back out of the project, the drawer and the engine; the strip's
    // refresh after a project change shows the selected track's own chain again.
    ASSERT_TRUE (testsupport::pressUndoKey (input, project.getUndoManager(), false, XK_z));
    const auto masterChain = [&] { return parseFxChain (project.getFxChains().fxBusToJson ("master")); };
    ASSERT_TRUE (runUntil ([&] { return masterChain().size() == 1 && masterChain()[0].parameters.count ("low_gain") == 0; },
                           15000))
        << project.getFxChains().fxBusToJson ("master");
    ASSERT_TRUE (runUntil ([&] { return engineValue (engine.getFxChains().getBusFxChainState ("master"), unitId, "low_gain") != -4.0f; },
                           15000));
    EXPECT_EQ (window.getFxChainPanel()->getChain ("master").size(), 1);
    EXPECT_EQ (window.getFxChainPanel()->getChain ("master")[0].parameters.count ("low_gain"), 0u);
    testsupport::writeSnapshot (window, "fx_device_strip_master_1100x700");
}
