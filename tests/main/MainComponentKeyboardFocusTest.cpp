#include "main/MainComponent.h"

#include "app/AudioSettingsDialog.h"
#include "app/MenuFocusReturn.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/GenerationSummaryDialog.h"
#include "main/MainComponentTestSupport.h"
#include "main/instruments/InstrumentsArea.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/ShownMenus.h"
#include "support/TestSupport.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/UserInput.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/ControlsWindow.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"
#include "ui/window/FloatingToolWindow.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using testsupport::runUntil;

namespace
{
/** The window at 1100x700 on a display of its own, shown as the application shows it: nothing
    asks the display for the focus on its behalf, so only the user's clicks give it. */
struct WindowOnTheDisplay
{
    WindowOnTheDisplay()
    {
        enginetest::prepareHeadless (engine, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        testsupport::showAtDefaultSizeOnTheDisplay (*window, 300);
    }

    ~WindowOnTheDisplay() { window = nullptr; }

    /** What typing into the main window's single-key shortcuts would have done. */
    juce::String shortcutsFired() const
    {
        juce::StringArray fired;
        auto& transport = *window->getTransportBar();

        if (transport.recordButton.getToggleState())
            fired.add ("Rec armed");
        if (transport.loopButton.getToggleState())
            fired.add ("Loop on");
        if (engine.getPlayback().isRecordingAudio())
            fired.add ("recording");
        if (engine.getTransport().isRunning())
            fired.add ("playing");

        return fired.joinIntoString (", ");
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput input;
    MenuFocusReturn menuFocusReturn; // as the application installs it
};

/** A window manager answers a new window with the focus, which a click made before it would lose to:
    true once the window has it, or at once without a manager. */
bool focusedWhereAManagerFocusesIt (WindowOnTheDisplay& w, juce::Component& shown)
{
    return ! w.input.hasWindowManager()
           || runUntil ([&] { return shown.getPeer() != nullptr && shown.getPeer()->isFocused(); });
}

const char* typed = "funk groove 100 bpm";
} // namespace

// The user chooses "2 takes" from the takes menu, clicks into the composer and types: the words go
// into the composer, and none of them reaches the window's single-key shortcuts ("r" Rec, "l"
// Loop, space Play). The same after the generation summary was closed with its own button.
TEST (MainComponentKeyboardFocus, AClickIntoTheComposerAfterAMenuOrADialogTakesTheKeyboardMovingThePointer)
{
    WindowOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& panel = *w.window->getPromptPanel();
    auto& composer = panel.getComposerEditor();
    auto& takes = panel.getTakesControls().getBox();
    ASSERT_TRUE (takes.isShowing());
    ASSERT_TRUE (composer.isShowing());

    w.input.click (takes);
    ASSERT_TRUE (testsupport::waitForShownMenu());
    auto* two = testsupport::findShownMenuItem ("2 takes");
    ASSERT_NE (two, nullptr);
    w.input.click (*two);
    ASSERT_TRUE (runUntil ([] { return testsupport::shownMenuItems().isEmpty(); }));
    EXPECT_EQ (takes.getSelectedId(), 2);

    w.input.click (composer);
    w.input.type (typed);
    EXPECT_TRUE (runUntil ([&] { return panel.getComposerText() == typed; })) << panel.getComposerText();
    EXPECT_EQ (w.shortcutsFired(), "");
    testsupport::writeSnapshot (*w.window, "keyboard-after-takes-menu");

    composer.clear();
    w.window->getGeneration().showGenerationSummary ({});
    auto* summary = w.window->getGeneration().getSummaryDialog();
    ASSERT_NE (summary, nullptr);
    ASSERT_TRUE (runUntil ([&] { return summary->isShowing(); }));
    ASSERT_TRUE (focusedWhereAManagerFocusesIt (w, *summary));
    auto* close = testsupport::findButtonByText (*summary, "Close");
    ASSERT_NE (close, nullptr);
    w.input.click (*close);
    ASSERT_TRUE (runUntil ([&] { return ! summary->isVisible(); }));

    w.input.click (composer);
    w.input.type (typed);
    EXPECT_TRUE (runUntil ([&] { return panel.getComposerText() == typed; })) << panel.getComposerText();
    EXPECT_EQ (w.shortcutsFired(), "");
}

namespace
{
/** The window on the desktop that shows `title`, or a file dialog when the title is empty. */
juce::Component* shownWindow (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);

        if (c != nullptr && c->isShowing()
            && (title.isEmpty() ? dynamic_cast<juce::FileChooserDialogBox*> (c) != nullptr : c->getName() == title))
            return c;
    }

    return nullptr;
}

juce::TextButton* buttonIn (juce::Component& root, const std::function<bool (juce::TextButton&)>& matches)
{
    for (auto* child : root.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->isShowing() && matches (*b))
            return b;

        if (auto* found = buttonIn (*child, matches))
            return found;
    }

    return nullptr;
}
} // namespace

// A track was muted; the user picks "2 takes" from the takes menu with the mouse, moves the pointer
// off the window and, without clicking the window again, presses Ctrl+Z: the mute is taken back.
// The press in the menu's own window took the display's focus, which went to no window when the
// menu closed.
TEST (MainComponentKeyboardFocus, CtrlZRightAfterAMenuPickWithTheMouseUndoesMovingThePointer)
{
    WindowOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& project = w.appState.getProjectState();
    const int index =
        project.getTracks().addMidiTrack ("Lead", "default_sine", false).getProperty (Project::IDs::index);
    const auto muted = [&]
    { return (bool) project.getTracks().getTrack (index).getProperty (Project::IDs::mute); };
    project.getUndoManager().beginNewTransaction ("Toggle Mute");
    project.getMixer().setTrackMute (index, true);
    ASSERT_TRUE (muted());

    auto& takes = w.window->getPromptPanel()->getTakesControls().getBox();
    const int otherTakes = takes.getSelectedId() == 2 ? 3 : 2;
    ASSERT_TRUE (testsupport::chooseFromMenuOf (takes, juce::String (otherTakes) + " takes"));
    ASSERT_EQ (takes.getSelectedId(), otherTakes);

    // The pointer leaves the window, so only the window that has the keyboard gets the key.
    const auto area = w.window->getScreenBounds();
    w.input.moveTo ({ juce::jmin (area.getRight() + 100, 1900), juce::jmin (area.getBottom() + 100, 1060) });
    ASSERT_TRUE (testsupport::pressUndoKey (w.input, project.getUndoManager(), false, XK_z));
    EXPECT_FALSE (muted());
    EXPECT_EQ (takes.getSelectedId(), otherTakes) << "the takes count is no edit of the song";
}

// A menu item that opens a dialog ("Export MIDI (.mid)..." from the Save menu, picked with the
// mouse) leaves the keyboard with that dialog: the main window does not take it back.
TEST (MainComponentKeyboardFocus, ADialogAMenuPickOpensKeepsTheKeyboardMovingThePointer)
{
    WindowOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& bar = *w.window->getTransportBar();
    w.input.click (bar.barBeatLabel);
    ASSERT_TRUE (testsupport::chooseFromMenuOf (bar.saveButton, "Export MIDI (.mid)..."));

    juce::Component* dialog = nullptr;
    ASSERT_TRUE (runUntil ([&] { return (dialog = shownWindow ({})) != nullptr; }, 20000));
    const juce::Component::SafePointer<juce::Component> shown (dialog);
    ASSERT_TRUE (runUntil ([&] { return shown != nullptr && shown->getPeer() != nullptr && shown->getPeer()->isFocused(); }))
        << "the file dialog has the keyboard";
    ASSERT_TRUE (runUntil ([&] { return ! w.menuFocusReturn.isWaiting(); }));
    testsupport::handlePostedMessages();
    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->getPeer()->isFocused());
    EXPECT_FALSE (w.window->getPeer()->isFocused());

    w.input.pressKey (XK_Escape);
    EXPECT_TRUE (runUntil ([&] { return shown == nullptr || ! shown->isShowing(); }));
}

// After each kind of dialog and tool window closes (a file dialog by Cancel, Escape or Save, the
// audio settings, the agent's settings, the Generation Controls by their own control), the user
// clicks into the composer and types: the words go into the composer, and none reaches the main
// window's single-key shortcuts ("r" Rec, "l" Loop).
TEST (MainComponentKeyboardFocus, AClickIntoTheComposerAfterAFileDialogOrAToolWindowClosesTakesTheKeyboardMovingThePointer)
{
    struct Case
    {
        const char* name;
        std::function<void (WindowOnTheDisplay&)> open;
        juce::String title; // empty for the file dialog
        std::function<void (WindowOnTheDisplay&, juce::Component& dialog)> close;
    };

    const auto exportMidi = [] (WindowOnTheDisplay& w) { w.window->saveProject (true, true, {}); };
    const auto clickButton = [] (const juce::String& text)
    {
        return [text] (WindowOnTheDisplay& w, juce::Component& dialog)
        {
            auto* button = buttonIn (dialog, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
            ASSERT_NE (button, nullptr) << text;
            w.input.click (*button);
        };
    };
    const auto pressEscape = [] (WindowOnTheDisplay& w, juce::Component&) { w.input.pressKey (XK_Escape); };

    const Case cases[] {
        { "Export MIDI, Cancel", exportMidi, {}, clickButton ("Cancel") },
        { "Export MIDI, Escape", exportMidi, {}, pressEscape },
        { "Export MIDI, Save", exportMidi, {},
          [] (WindowOnTheDisplay& w, juce::Component& dialog)
          {
              auto* box = dynamic_cast<juce::FileChooserDialogBox*> (&dialog);
              ASSERT_NE (box, nullptr);
              auto* browser = dynamic_cast<juce::FileBrowserComponent*> (box->getContentComponent());
              if (browser == nullptr)
                  for (auto* child : box->getContentComponent()->getChildren())
                      if ((browser = dynamic_cast<juce::FileBrowserComponent*> (child)) != nullptr)
                          break;
              ASSERT_NE (browser, nullptr);
              browser->setRoot (w.temp.getFolder());
              browser->setFileName ("song.mid");
              auto* save = buttonIn (dialog, [] (juce::TextButton& b)
                                     { return b.getButtonText() != "Cancel" && ! b.getButtonText().containsIgnoreCase ("folder"); });
              ASSERT_NE (save, nullptr);
              w.input.click (*save);
          } },
        { "Audio Settings, Escape", [] (WindowOnTheDisplay& w) { showAudioSettingsDialog (w.engine, w.window.get()); },
          "Audio I/O Settings", pressEscape },
        { "Agent Settings, Escape", [] (WindowOnTheDisplay& w) { w.window->getPromptPanel()->openAgentSettings (true); },
          "Orvane Producer Agent Settings", pressEscape },
        { "Generation Controls, its Close", [] (WindowOnTheDisplay& w) { w.window->openToolWindow (MainComponent::controlsWindowId); },
          "Generation Controls",
          [] (WindowOnTheDisplay& w, juce::Component& dialog)
          {
              auto* controls = dynamic_cast<ControlsWindow*> (&dialog);
              ASSERT_NE (controls, nullptr);
              w.input.click (controls->getCloseControl());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WindowOnTheDisplay w;
        ASSERT_TRUE (w.input.isAvailable());
        SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
        auto& panel = *w.window->getPromptPanel();
        auto& composer = panel.getComposerEditor();

        // The user works in the window first, as after the application starts: a click on the
        // transport, as on the menu button that opens a dialog.
        w.input.click (w.window->getTransportBar()->barBeatLabel);
        c.open (w);
        juce::Component* dialog = nullptr;
        ASSERT_TRUE (runUntil ([&] { return (dialog = shownWindow (c.title)) != nullptr; }, 20000)) << c.title;
        ASSERT_TRUE (focusedWhereAManagerFocusesIt (w, *dialog));
        const juce::Component::SafePointer<juce::Component> shown (dialog);
        c.close (w, *dialog);
        ASSERT_TRUE (runUntil ([&] { return shown == nullptr || ! shown->isShowing(); }));

        w.input.click (composer);
        w.input.type ("rl");
        EXPECT_TRUE (runUntil ([&] { return panel.getComposerText() == "rl"; })) << panel.getComposerText();
        EXPECT_EQ (w.shortcutsFired(), "");
        testsupport::writeSnapshot (*w.window, juce::String ("keyboard-after-") + c.name);
    }
}

// Every tool window the window opens closes with Escape and with a close control of its own (there
// is no title bar without a window manager), and the application's shortcuts work from it as from
// the main window: Space plays and pauses, Ctrl+Z takes the last edit back. Its Tools entry brings
// the same window back.
TEST (MainComponentKeyboardFocus, EveryToolWindowClosesWithEscapeOrItsCloseControlAndTakesTheApplicationsShortcuts)
{
    using testsupport::UserInput;
    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine, 44100.0);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    UserInput::showOnDesktop (window);
    auto& project = appState.getProjectState();

    struct Case
    {
        const char* name;
        std::function<void()> open;
        std::function<juce::Component*()> find;
    };

    auto& chain = *window.getFxChainPanel();
    const auto openTool = [&] (int id) { return [&window, id] { window.openToolWindow (id); }; };
    const std::vector<Case> cases {
        { "Generation Controls", openTool (MainComponent::controlsWindowId), [&] { return (juce::Component*) window.getControlsWindow(); } },
        { "Instrument Library", openTool (MainComponent::instrumentLibraryWindowId), [&] { return (juce::Component*) window.getInstruments().getInstrumentLibraryWindow(); } },
        { "Expansions", openTool (MainComponent::expansionPacksWindowId), [&] { return (juce::Component*) window.getInstruments().getExpansionPacksWindow(); } },
        { "Mastering Suite", openTool (MainComponent::masteringWindowId), [&] { return (juce::Component*) window.getMasteringWindow(); } },
        { "Spectrum", openTool (MainComponent::spectrumWindowId), [&] { return (juce::Component*) window.getSpectrumWindow(); } },
        { "FX rack",
          [&]
          {
              if (! chain.isShowing())
                  window.openToolWindow (MainComponent::fxChainDock);
              if (! chain.isPoppedOut())
                  UserInput::click (chain.getPopOutButton());
              else
                  window.openToolWindow (MainComponent::fxChainDock);
          },
          [&] { return chain.isPoppedOut() ? chain.getTopLevelComponent() : nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();
        ASSERT_TRUE (runUntil ([&] { return c.find() != nullptr && c.find()->isShowing(); }));
        auto* tool = c.find();
        ASSERT_NE (tool, &window);
        UserInput::click (*tool, { tool->getWidth() / 2, tool->getHeight() - 4 });

        UserInput::press (*tool, juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_TRUE (engine.getTransport().isRunning());
        UserInput::press (*tool, juce::KeyPress (juce::KeyPress::spaceKey));
        EXPECT_FALSE (engine.getTransport().isRunning());

        project.getUndoManager().beginNewTransaction ("Toggle Mute");
        project.getMixer().setTrackMute (0, true);
        const auto muted = [&]
        { return (bool) project.getTracks().getTrack (0).getProperty (Project::IDs::mute); };
        ASSERT_TRUE (muted());
        UserInput::press (*tool, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
        EXPECT_FALSE (muted()) << window.getStatusText();

        UserInput::press (*tool, juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (runUntil ([&] { return ! tool->isVisible(); }));

        // Its Tools entry (or, for the rack, FX Chain) brings the same window forward.
        c.open();
        ASSERT_TRUE (runUntil ([&] { return c.find() != nullptr && c.find()->isShowing(); }));
        EXPECT_EQ (c.find(), tool);
        testsupport::writeSnapshot (*tool, juce::String ("tool-window-keys-") + c.name);
        EXPECT_EQ (testsupport::cutButtonTexts (*tool).joinIntoString (", "), "");

        // Its own close control, at the top right above the content, closes it too.
        juce::Button* close = nullptr;
        if (auto* floating = dynamic_cast<FloatingToolWindow*> (tool))
            close = &floating->getCloseControl();
        else if (auto* controls = dynamic_cast<ControlsWindow*> (tool))
            close = &controls->getCloseControl();
        ASSERT_NE (close, nullptr);
        ASSERT_TRUE (close->isShowing());
        EXPECT_EQ (close->getBounds().getRight(), tool->getWidth() - 4);
        EXPECT_EQ (close->getY(), 3);
        if (auto* content = dynamic_cast<juce::ResizableWindow*> (tool)->getContentComponent())
        {
            EXPECT_GE (content->getY(), close->getBottom()) << "the control covers none of the content";
        }
        UserInput::click (*close);
        EXPECT_TRUE (runUntil ([&] { return ! tool->isVisible(); }));
    }
}

// The user opens each tool window from the Tools menu, clicks into it, closes it with Escape or with
// its own close control, moves the pointer off the windows and, without clicking the main window,
// presses Space: the song plays. The display hands a hidden window's focus to no window, so the
// main window's shortcuts did nothing until the user clicked it again.
TEST (MainComponentKeyboardFocus,
      ClosingAToolWindowThatHasTheKeyboardGivesItBackToTheMainWindowMovingThePointer)
{
    struct Case
    {
        const char* name;
        const char* toolsItem;
        std::function<juce::Component* (MainComponent&)> find;
    };

    const Case cases[]{
        { "Generation Controls",
          "Controls",
          [] (MainComponent& m) { return (juce::Component*) m.getControlsWindow(); } },
        { "Instrument Library",
          "Instruments",
          [] (MainComponent& m)
          { return (juce::Component*) m.getInstruments().getInstrumentLibraryWindow(); } },
        { "Expansions",
          "Expansions",
          [] (MainComponent& m) { return (juce::Component*) m.getInstruments().getExpansionPacksWindow(); } },
        { "Mastering Suite",
          "Mastering Suite",
          [] (MainComponent& m) { return (juce::Component*) m.getMasteringWindow(); } },
        { "Spectrum",
          "Spectrum / Tonal Balance",
          [] (MainComponent& m) { return (juce::Component*) m.getSpectrumWindow(); } },
        { "FX rack",
          "FX Chain",
          [] (MainComponent& m)
          {
              auto& chain = *m.getFxChainPanel();
              return chain.isPoppedOut() ? chain.getTopLevelComponent() : nullptr;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WindowOnTheDisplay w;
        ASSERT_TRUE (w.input.isAvailable());
        SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
        auto& transport = *w.window->getTransportBar();
        auto& chain = *w.window->getFxChainPanel();
        w.input.click (transport.barBeatLabel);

        for (const bool byEscape : { true, false })
        {
            SCOPED_TRACE (byEscape ? "closed with Escape" : "closed with its close control");
            // The rack docks again when its window closes; its pop-out button floats it once more.
            const bool rack = juce::String (c.toolsItem) == "FX Chain";
            if (! rack || ! chain.isShowing())
            {
                ASSERT_TRUE (testsupport::chooseFromMenuOf (transport.toolsButton, c.toolsItem));
            }
            if (rack && ! chain.isPoppedOut())
            {
                ASSERT_TRUE (runUntil ([&] { return chain.getPopOutButton().isShowing(); }));
                w.input.click (chain.getPopOutButton());
            }

            juce::Component* tool = nullptr;
            ASSERT_TRUE (runUntil ([&]
                                   { return (tool = c.find (*w.window)) != nullptr && tool->isShowing(); },
                                   20000));
            ASSERT_NE (tool, w.window->getTopLevelComponent());
            ASSERT_TRUE (focusedWhereAManagerFocusesIt (w, *tool));
            w.input.click (*tool, { tool->getWidth() / 2, tool->getHeight() - 4 });
            ASSERT_TRUE (
                runUntil ([&] { return tool->getPeer() != nullptr && tool->getPeer()->isFocused(); }))
                << "the click gave the tool window the keyboard";

            if (byEscape)
            {
                w.input.pressKey (XK_Escape);
            }
            else
            {
                auto* floating = dynamic_cast<FloatingToolWindow*> (tool);
                auto* controls = dynamic_cast<ControlsWindow*> (tool);
                ASSERT_TRUE (floating != nullptr || controls != nullptr);
                w.input.click (floating != nullptr ? floating->getCloseControl()
                                                   : controls->getCloseControl());
            }
            ASSERT_TRUE (runUntil ([&] { return ! tool->isVisible(); }));

            // Off every window, so only the window that has the keyboard gets the key.
            const auto area = w.window->getScreenBounds();
            w.input.moveTo (
                { juce::jmin (area.getRight() + 100, 1900), juce::jmin (area.getBottom() + 100, 1060) });
            w.input.pressKey (XK_space);
            EXPECT_TRUE (runUntil ([&] { return w.engine.getTransport().isRunning(); }, 20000))
                << "Space after the window closed reached the main window";
            w.input.pressKey (XK_space);
            EXPECT_TRUE (runUntil ([&] { return ! w.engine.getTransport().isRunning(); }, 20000));
        }
    }
}
