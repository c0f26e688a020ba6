#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/window/NoticeArea.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <functional>

using testsupport::runUntil;

// Every gesture on a control is one undo step of its own, named after it: a knob turned in the
// mixer after a click or a turn in the track header is taken back alone by one Ctrl+Z, and the
// status line says which step moved.
namespace
{
namespace IDs = Project::IDs;

struct MixerOnTheDisplay
{
    MixerOnTheDisplay()
    {
        enginetest::prepareHeadless (engine, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        appState.getProjectState().newProject();
        testsupport::showAtDefaultSizeOnTheDisplay (*window, 300);
        window->openToolWindow (MainComponent::mixerDock);
        auto* mixer = window->getMixer();
        runUntil ([mixer] { return mixer->isShowing() && ! mixer->isRebuildPending() && mixer->getStripCount() >= 2; },
                  30000);
        testsupport::handlePostedMessages();
    }

    ~MixerOnTheDisplay() { window = nullptr; }

    Project::ProjectState& project() { return appState.getProjectState(); }
    UI::TrackHeaderComponent& header (int track)
    {
        return *window->getWorkspace()->getArrangementView()->getTrackList().getTrackHeader (track);
    }
    UI::ChannelStrip& strip (int track) { return *window->getMixer()->getStrip (track); }
    double property (int track, const juce::Identifier& id, double fallback)
    {
        return project().getTracks().getTrack (track).getProperty (id, fallback);
    }

    /** A drag upwards from the middle of the control, as a hand turns a knob or moves a fader. */
    void turn (juce::Component& control, int pixels)
    {
        const auto centre = control.getScreenBounds().getCentre();
        input.drag (centre, centre.translated (0, -pixels));
        // What the gesture's end posted (its step) has run.
        testsupport::handlePostedMessages();
    }

    void pressUndo() { pressAndWaitForTheStatus (XK_z); }
    void pressRedo() { pressAndWaitForTheStatus (XK_y); }

    /** Ctrl and the key, then the status line the window answers with (each says what it did). */
    void pressAndWaitForTheStatus (unsigned long keysym)
    {
        window->setStatusText ({});
        input.pressKey (keysym, true);
        runUntil ([this] { return window->getStatusText().isNotEmpty(); });
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput input;
};
} // namespace

TEST (MainComponentUndoSteps, AMixerControlTurnedAfterAHeaderEditIsAStepOfItsOwnMovingThePointer)
{
    MixerOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
    constexpr int track = 1;
    ASSERT_TRUE (w.header (track).panSlider.isShowing());
    ASSERT_EQ (w.strip (track).getNameLabel().getText(), "Track 2");

    struct Control
    {
        const char* name;
        std::function<juce::Slider&()> slider;
        const juce::Identifier& property;
        double untouched;
        int pixels;
    };
    const Control controls[] = {
        { "REV Send", [&] () -> juce::Slider& { return w.strip (track).getSendKnob (0); }, IDs::sendA, 0.0, 40 },
        { "DLY Send", [&] () -> juce::Slider& { return w.strip (track).getSendKnob (1); }, IDs::sendB, 0.0, 40 },
        { "Pan", [&] () -> juce::Slider& { return w.strip (track).getPanKnob(); }, IDs::pan, 0.0, 40 },
        { "Width", [&] () -> juce::Slider& { return w.strip (track).getWidthKnob(); }, IDs::stereoWidth, 1.0, -40 },
        { "Volume", [&] () -> juce::Slider& { return w.strip (track).getFader(); }, IDs::volume, 0.8, 30 },
    };

    // What the user did first: a pan turn in the header, or a click on its Mute.
    struct Before
    {
        const char* name;
        std::function<void()> make;
        std::function<bool()> done;
        const char* stepName;
    };
    const Before befores[] = {
        { "header pan",
          [&] { w.turn (w.header (track).panSlider, 30); },
          [&] { return w.property (track, IDs::pan, 0.0) != 0.0; },
          "Pan Track 2" },
        { "header mute",
          [&] { w.input.click (w.header (track).muteButton); },
          [&] { return (bool) w.project().getTracks().getTrack (track).getProperty (IDs::mute, false); },
          "Toggle Mute" },
    };

    for (const auto& before : befores)
    {
        for (const auto& control : controls)
        {
            SCOPED_TRACE (juce::String (before.name) + ", then the mixer's " + control.name);
            const auto treeAtStart = w.project().getTree().toXmlString();
            auto& slider = control.slider();
            ASSERT_TRUE (slider.isShowing());
            before.make();
            ASSERT_TRUE (before.done());
            const auto treeAfterFirst = w.project().getTree().toXmlString();
            // The header's pan and the mixer's pan are the same property.
            const auto untouched = w.property (track, control.property, control.untouched);

            w.turn (slider, control.pixels);
            ASSERT_NE (w.property (track, control.property, control.untouched), untouched) << "the turn reached the project";
            const auto stepName = juce::String (control.name) + " Track 2";
            EXPECT_EQ (w.project().getUndoManager().getUndoDescription(), stepName);

            w.pressUndo();
            EXPECT_EQ (w.property (track, control.property, control.untouched), untouched);
            EXPECT_TRUE (before.done()) << "the first edit stays";
            EXPECT_EQ (w.project().getTree().toXmlString(), treeAfterFirst);
            EXPECT_EQ (w.window->getStatusText(), "Undo " + stepName);

            w.pressRedo();
            EXPECT_NE (w.property (track, control.property, control.untouched), untouched);
            EXPECT_EQ (w.window->getStatusText(), "Redo " + stepName);

            w.pressUndo();
            w.pressUndo();
            EXPECT_FALSE (before.done()) << "the second Ctrl+Z takes the first edit back";
            EXPECT_EQ (w.window->getStatusText(), juce::String ("Undo ") + before.stepName);
            EXPECT_EQ (w.project().getTree().toXmlString(), treeAtStart);
            w.project().getUndoManager().clearUndoHistory();
        }
    }

    w.pressUndo();
    EXPECT_EQ (w.window->getStatusText(), "Nothing to undo");
    testsupport::writeSnapshot (*w.window, "MainComponentUndoSteps_mixer");
}

// The history keeps a bounded number of steps: once a long session of fader moves fills it, the
// window says that its oldest steps now go, and a Ctrl+Z past the oldest kept step says why it stops.
TEST (MainComponentUndoSteps, AFullHistorySaysThatItsOldestStepsGoMovingThePointer)
{
    MixerOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    constexpr int track = 1;
    auto& undo = w.project().getUndoManager();
    const juce::String kept (Project::UndoHistory::stepsKept);
    const auto full = "Undo history is full: it keeps the last " + kept + " steps, and the oldest go as new ones are made";
    const auto told = [&] { return w.window->getNoticeArea()->getNotices().contains (full); };

    // A session's fader moves, as the strip hands each gesture to the project, up to one short of full.
    while (undo.getUndoDescriptions().size() < Project::UndoHistory::stepsKept - 1)
    {
        undo.beginNewTransaction ("Volume Track 2");
        w.project().getMixer().setTrackVolume (track, 0.1f + (float) (undo.getUndoDescriptions().size() % 50) / 100.0f);
        undo.dispatchPendingMessages();
    }

    ASSERT_FALSE (told()) << "the history has room for one more";

    // The hand's move fills it.
    int moves = 0;
    ASSERT_TRUE (runUntil ([&]
    {
        w.turn (w.strip (track).getFader(), (moves++ % 2 == 0) ? 20 : -20);
        return told();
    }, 60000)) << "after " << moves << " moves";
    EXPECT_EQ (undo.getUndoDescription(), "Volume Track 2");
    testsupport::writeSnapshot (*w.window, "MainComponentUndoSteps_history_full");

    while (undo.undo())
        ;

    w.pressUndo();
    EXPECT_EQ (w.window->getStatusText(), "Nothing more to undo: the undo history keeps the last " + kept + " steps");
}
