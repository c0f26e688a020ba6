/*
 * Drives the controls panel through its real widgets and checks four things: the calls its
 * listener gets, the JSON built from the widgets, the values kept in the settings file, and the
 * layout. The fixture runs the panel inside its window over an application state on a temporary
 * file, while the JSON cases build a bare panel for each row. Calls are recorded as text, so one
 * list shows their content and order. Changes sent synchronously can be checked on the next line;
 * work that was posted needs the message queue to run first.
 */
#include "ui/prompt/ControlsPanel.h"
#include "ui/PostedMessages.h"
#include "ui/prompt/ControlsWindow.h"

#include "state/AppState.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::UserInput;

namespace
{
// Flattens each call to one string, so that a single list comparison checks the kind of call, its
// arguments, the order and the count.
struct ControlsRecorder : ControlsPanel::Listener
{
    void applyGlobalControls (const juce::var& controls) override { calls.add ("global " + util::toJson (controls)); }
    void clearGlobalControls (const juce::StringArray& keys) override
    {
        // Only the number of keys is kept: "clear global 0" means the listener was handed an empty
        // list.
        calls.add ("clear global " + juce::String (keys.size()));
    }
    void armNextRequestControls (const juce::var& controls, int scope) override
    {
        calls.add ("next " + juce::String (scope) + " " + util::toJson (controls));
    }
    void clearNextRequestControls() override { calls.add ("clear next"); }

    // Keeps growing across restart(), because start() adds this same recorder to the new panel. A
    // test that counts calls from some point on has to clear it there.
    juce::StringArray calls;
};

/** The controls window over an application state whose settings file lives in a temporary folder;
    `restart` ends both and starts them again on the same file, as a new run of the application. */
class ControlsPanelTest : public ::testing::Test
{
protected:
    ControlsPanelTest() { start(); }
    ~ControlsPanelTest() override { stop(); }

    void start()
    {
        appState = std::make_unique<AppState> (settingsFile());
        // The window takes the state by reference, so the state is made first and must outlive it.
        window = std::make_unique<ControlsWindow> (*appState);
        // A borrowed pointer that is good only until the window is reset. stop() nulls it and
        // start() fetches the new one, so a test must not keep its own copy over a restart.
        panel = window->getControlsPanel();
        panel->addListener (&recorder);
        // The boxes report their first choice asynchronously; let that settle as a user's start would.
        testsupport::runMessagesPostedSoFar();
    }

    void stop()
    {
        // The reverse of start(): the window goes while the state it refers to still exists. The
        // destructor calls this in its body, before any member is destroyed, so the recorder is
        // still alive when the panel that lists it ends.
        window.reset();
        panel = nullptr;
        appState.reset();
    }

    void restart()
    {
        stop();
        start();
    }

    juce::String storedValue (const juce::String& key) const
    {
        // Opens the file afresh, so the answer is what has reached the disk and not what appState
        // holds in memory. A key that is not there reads as an empty string.
        juce::PropertiesFile reader (settingsFile(), {});
        return reader.getValue (key);
    }

    juce::File settingsFile() const { return temp.getChildFile ("Orvane Audio/Orvane/settings.xml"); }

    testsupport::TempFolder temp;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<ControlsWindow> window;
    ControlsPanel* panel = nullptr;
    ControlsRecorder recorder;
};
} // namespace

TEST_F (ControlsPanelTest, TheButtonsHandTheControlsToTheListener)
{
    window->present (nullptr);
    ASSERT_TRUE (testsupport::runUntil ([&] { return window->isShowing(); }));
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 700) << "the close strip is above it";

    UserInput::click (panel->getApplyGlobalButton());
    UserInput::click (panel->getClearGlobalButton());
    // Nothing has been armed yet, and neither of the two global buttons enables this one.
    EXPECT_FALSE (panel->getClearNextButton().isEnabled());

    // The box ids are one above the scope the listener gets: id 3 arrives as scope 2 and id 2 as
    // scope 1.
    panel->getApplyNextScopeBox().setSelectedId (3, juce::sendNotificationSync);
    UserInput::click (panel->getApplyNextButton());
    panel->getApplyNextScopeBox().setSelectedId (2, juce::sendNotificationSync);
    UserInput::click (panel->getApplyNextButton());

    // An untouched panel still sends these three controls; the others are left out until they are
    // chosen.
    const juce::String defaults = R"({"num_motifs": 1, "neural_planner": "auto", "duration_bars": 8})";
    EXPECT_EQ (recorder.calls,
               juce::StringArray ("global " + defaults, "clear global 0", "next 2 " + defaults, "next 1 " + defaults));

    // The owner answers with what is armed.
    struct Case
    {
        bool generate, regenerate;
        const char* text;
        juce::uint32 colour;
    };
    const Case cases[] = {
        { true, true, "Next overrides armed: Generate + Regenerate", 0xffffc107 },
        { true, false, "Next overrides armed: Generate", 0xffffc107 },
        { false, true, "Next overrides armed: Regenerate", 0xffffc107 },
        { false, false, "Next overrides: (none)", 0xffa6a6b2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        panel->setNextOverridesState (c.generate, c.regenerate);
        EXPECT_EQ (panel->getArmedOverridesText(), c.text);
        EXPECT_EQ (panel->getArmedOverridesColour(), juce::Colour (c.colour));
        // One armed flag is enough to enable the button; only the last row, with both false,
        // disables it.
        EXPECT_EQ (panel->getClearNextButton().isEnabled(), c.generate || c.regenerate);
    }

    // The last row left the button disabled, so something has to be armed again before the click.
    // Emptying the recorder makes the list below hold this click alone.
    panel->setNextOverridesState (true, false);
    recorder.calls.clear();
    UserInput::click (panel->getClearNextButton());
    EXPECT_EQ (recorder.calls, juce::StringArray ("clear next"));

    panel->getOrchestralStageBox().setSelectedId (4, juce::sendNotificationSync);
    panel->getSeedEditor().setText ("42");
    // Lets work posted by the two changes finish before the picture is taken.
    testsupport::runMessagesPostedSoFar();
    testsupport::writeSnapshot (*window, "controls_window");
}

// Compares the whole JSON text, so the order of the keys, the keys left out and the number format
// all count.
TEST (ControlsPanelJson, HoldsOnlyTheControlsThatWereChosen)
{
    struct Case
    {
        const char* name;
        std::function<void (ControlsPanel&)> set;
        const char* expected;
    };
    // Returns a setter that captures the bare pointer, which is fine for string literals because
    // they live as long as the program.
    const auto seed = [] (const char* text) { return [text] (ControlsPanel& p) { p.getSeedEditor().setText (text); }; };
    const auto withSeed = [] (const char* value)
    {
        return juce::String (R"({"num_motifs": 1, "neural_planner": "auto", "seed": )") + value
               + R"(, "duration_bars": 8})";
    };
    // The table below stores raw pointers into these strings. They must be named locals that
    // outlive it; a temporary would leave the pointers dangling.
    const juce::String defaults = R"({"num_motifs": 1, "neural_planner": "auto", "duration_bars": 8})";
    const juce::String seed42 = withSeed ("42"), seed0 = withSeed ("0"), seedMinus7 = withSeed ("-7"),
                       seed12 = withSeed ("12"), seed5 = withSeed ("5"), seedMax = withSeed ("2147483647");

    // The seed rows show how the text is read: blanks are trimmed, leading digits count ("12abc"
    // gives 12), text without a number leaves the key out, and too large a number stops at
    // 2147483647. Zero is a real seed and is kept, while an intensity of zero is dropped.
    const Case cases[] = {
        { "defaults", [] (ControlsPanel&) {}, defaults.toRawUTF8() },
        { "intensity 0", [] (ControlsPanel& p) { p.getTensionIntensitySlider().setValue (0.0); }, defaults.toRawUTF8() },
        { "intensity 0.01", [] (ControlsPanel& p) { p.getTensionIntensitySlider().setValue (0.01); },
          R"({"tension_intensity": 0.01, "num_motifs": 1, "neural_planner": "auto", "duration_bars": 8})" },
        { "arc, motifs and length", [] (ControlsPanel& p)
          {
              p.getTensionArcBox().setSelectedId (5);
              p.getMotifModeBox().setSelectedId (3);
              p.getNumMotifsSlider().setValue (3.0);
              // Slider values are doubles, yet 64.0 and the 3.0 above must come out as the whole
              // numbers 64 and 3.
              p.getDurationSlider().setValue (64.0);
          },
          R"({"tension_arc_shape": "valley", "motif_mode": "off", "num_motifs": 3, "neural_planner": "auto", )"
          R"("duration_bars": 64})" },
        { "seed with blanks", seed ("  42 "), seed42.toRawUTF8() },
        { "seed 0", seed ("0"), seed0.toRawUTF8() },
        { "seed letters", seed ("abc"), defaults.toRawUTF8() },
        { "seed -7", seed ("-7"), seedMinus7.toRawUTF8() },
        { "seed 12abc", seed ("12abc"), seed12.toRawUTF8() },
        { "seed +5", seed ("+5"), seed5.toRawUTF8() },
        { "seed past the 32-bit limit", seed ("99999999999"), seedMax.toRawUTF8() },
        { "presets", [] (ControlsPanel& p)
          {
              // A preset of blanks alone counts as not chosen, while " warm " is trimmed and kept.
              p.getPresetEditor().setText ("   ");
              p.getStylePresetEditor().setText (" warm ");
          },
          R"({"num_motifs": 1, "style_preset": "warm", "neural_planner": "auto", "duration_bars": 8})" },
        { "stage and planner", [] (ControlsPanel& p)
          {
              p.getOrchestralStageBox().setSelectedId (4);
              p.getPlannerBox().setSelectedId (3);
          },
          R"({"num_motifs": 1, "orchestral_stage_preset": "epic", "neural_planner": "off", "duration_bars": 8})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder and state for each row keep a choice stored by one row from being loaded by
        // the next. They are declared in this order so that the panel ends before the state, and
        // the state before its folder.
        testsupport::TempFolder folder;
        AppState state (folder.getChildFile ("settings.xml"));
        ControlsPanel panel (state);
        c.set (panel);
        // The setters above run without the message queue, so the JSON has to come from what the
        // widgets hold now and not from a change callback that is still waiting.
        EXPECT_EQ (util::toJson (panel.buildControlsJson()), juce::String (c.expected));
    }
}

TEST_F (ControlsPanelTest, StageAndPlannerSurviveARestartThroughTheOneSettingsFile)
{
    appState->addRecentFile (temp.getChildFile ("song.hxv"));
    appState->saveWindowBounds ({ 10, 20, 1100, 700 });
    // Puts the state's own keys on disk first, so that the later checks can tell whether the
    // panel's writes keep them.
    appState->flushSettings();
    EXPECT_EQ (panel->getStageInfoText(), "Stage: Auto | prompt keywords choose chamber/concert/epic");
    EXPECT_EQ (panel->getPlannerInfoText(), "Planner: Auto | uses local Gemma 4 when present, else deterministic");

    // Sent synchronously so that the change is handled before the next line. No flush follows,
    // which shows that the choice itself writes the file. The stage is stored as its shown text,
    // "Epic", and the planner as a lower-case word, "on" for id 2.
    panel->getOrchestralStageBox().setSelectedId (4, juce::sendNotificationSync);
    panel->getPlannerBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (storedValue ("orchestralStagePreset"), "Epic");
    EXPECT_EQ (storedValue ("neuralPlannerMode"), "on");

    // AppState's own keys are still in the file, and no other settings file was made.
    EXPECT_EQ (storedValue ("windowX"), "10");
    EXPECT_TRUE (storedValue ("recentFiles").contains ("song.hxv"));
    EXPECT_FALSE (AppState::getDefaultSettingsFile().exists());

    restart();
    // The restart replaced the state, the window and the panel, so these values can only have come
    // from the file.
    EXPECT_EQ (panel->getOrchestralStageBox().getText(), "Epic");
    EXPECT_EQ (panel->getStageInfoText(), "Stage: Epic | wider L/R seating; stronger support/lead separation");
    EXPECT_EQ (panel->getPlannerBox().getSelectedId(), 2);
    EXPECT_EQ (panel->getPlannerInfoText(), "Planner: Gemma 4 Neural | local GGUF / endpoint (fallback if offline)");
    EXPECT_EQ (appState->getSavedWindowBounds(), juce::Rectangle<int> (10, 20, 1100, 700));
    EXPECT_EQ (appState->getRecentFiles().size(), 1);

    // Values written by hand: capitals still select, unknown words fall back to Auto.
    struct Case
    {
        const char* stage;
        const char* planner;
        const char* stageShown;
        int plannerId;
    };
    // " EPIC " shows that blanks around a stage are ignored as well as capitals. "maybe" selects
    // planner id 1, the same as no stored choice.
    const Case cases[] = { { " EPIC ", "OFF", "Epic", 3 }, { "Chamber", "on", "Chamber", 2 }, { "huge", "maybe", "Auto", 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stage);
        appState->getSettingsFile().setValue ("orchestralStagePreset", c.stage);
        appState->getSettingsFile().setValue ("neuralPlannerMode", c.planner);
        // The raw words must be on disk before the restart, which reads them back through a new
        // state.
        appState->flushSettings();
        restart();
        EXPECT_EQ (panel->getOrchestralStageBox().getText(), c.stageShown);
        EXPECT_EQ (panel->getPlannerBox().getSelectedId(), c.plannerId);
    }

    // Still there after four restarts and the hand-written values.
    EXPECT_EQ (storedValue ("windowY"), "20");
}

TEST_F (ControlsPanelTest, CardsShrinkFromTheBottomAndTheHostScrolls)
{
    // Below 512 pixels the first card takes everything under the title.
    panel->setSize (640, 500);
    // Children without room get height 0, not a negative height or a place over the first card.
    EXPECT_EQ (panel->getApplyGlobalButton().getHeight(), 0);
    EXPECT_EQ (panel->getApplyNextScopeBox().getHeight(), 0);

    // From 706 pixels both cards have their full heights.
    panel->setSize (640, 706);
    EXPECT_EQ (panel->getTensionArcBox().getBounds(), juce::Rectangle<int> (285, 90, 325, 26));
    // the last row of the first card keeps its full height
    EXPECT_EQ (panel->getDurationSlider().getBounds(), juce::Rectangle<int> (285, 462, 325, 26));
    EXPECT_EQ (panel->getApplyNextScopeBox().getBounds(), juce::Rectangle<int> (285, 542, 325, 26));
    // The two buttons share one row: 30 + 286 = 316, a gap of 8, then 324 + 286 = 610, which is
    // also the right edge of the boxes above (285 + 325).
    EXPECT_EQ (panel->getApplyGlobalButton().getBounds(), juce::Rectangle<int> (30, 606, 286, 32));
    EXPECT_EQ (panel->getClearGlobalButton().getBounds(), juce::Rectangle<int> (324, 606, 286, 32));
    EXPECT_EQ (panel->getApplyNextButton().getBounds(), juce::Rectangle<int> (30, 646, 286, 32));

    // The window's host never lets the panel get smaller than 520 by 710.
    auto* host = dynamic_cast<ControlsWindow::ScrollableHost*> (window->getContentComponent());
    ASSERT_NE (host, nullptr);
    const int bar = host->getViewport().getScrollBarThickness();

    // A 300 by 300 host gives a 520 by 710 panel that scrolls. At 900 by 900 the panel fills the
    // height, and at 640 by 700 it is 10 pixels taller than the host, so the vertical bar shows.
    for (const auto size : { juce::Point<int> (300, 300), juce::Point<int> (900, 900), juce::Point<int> (640, 700) })
    {
        SCOPED_TRACE (size.toString());
        host->setSize (size.x, size.y);
        // The bar's width is taken off even at 900 by 900, where no vertical bar is visible.
        EXPECT_EQ (panel->getWidth(), juce::jmax (520, size.x - bar));
        EXPECT_EQ (panel->getHeight(), juce::jmax (710, size.y));
        EXPECT_FALSE (host->getViewport().getHorizontalScrollBar().isVisible());
        EXPECT_EQ (host->getViewport().getVerticalScrollBar().isVisible(), size.y < 710);
    }
}
