#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "main/instruments/InstrumentsArea.h"
#include "support/DisplayInput.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "support/XWindowProbe.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/prompt/ControlsWindow.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/window/OwnerWindow.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
/** The window at 1100x700 on a display of its own, shown as the application shows it. */
struct WindowOnTheDisplay
{
    WindowOnTheDisplay()
    {
        enginetest::prepareHeadless (engine, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        testsupport::showAtDefaultSizeOnTheDisplay (*window, 300);
    }

    ~WindowOnTheDisplay() { window = nullptr; }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    testsupport::DisplayInput input;
    testsupport::XWindowProbe probe;
};

unsigned long nativeWindowOf (juce::Component& c)
{
    auto* peer = c.getTopLevelComponent()->getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

juce::TooltipWindow* shownTooltip()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)); tip != nullptr && tip->isShowing())
            return tip;

    return nullptr;
}

/** The window a manager framed `window` in (the window itself without one): the child of the root
    that holds it. */
unsigned long frameOf (testsupport::XWindowProbe& probe, unsigned long window)
{
    while (probe.parentOf (window) != 0)
        window = probe.parentOf (window);

    return window;
}

/** Where the frame lies among the root's children, bottom first; -1 when it is not there. */
int stackingPlace (testsupport::XWindowProbe& probe, unsigned long window)
{
    const auto frame = frameOf (probe, window);
    const auto children = probe.childrenOf (probe.rootWindow());
    const auto found = std::find (children.begin(), children.end(), frame);
    return found == children.end() ? -1 : (int) std::distance (children.begin(), found);
}
} // namespace

// The pointer rests on a control of the main window, and then on one of a tool window: each time
// the control's hint shows in a window of its own on the display beside the pointer, and goes when
// the pointer leaves.
TEST (MainComponentOnTheDesktop, AControlsHintShowsWhereThePointerRestsInTheWindowAndInAToolWindowMovingThePointer)
{
    WindowOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    ASSERT_TRUE (w.probe.isAvailable());
    SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");

    // A user works in the window they clicked into; hints show for the application in use.
    auto& transport = *w.window->getTransportBar();
    w.input.click (transport.barBeatLabel);

    w.window->openToolWindow (MainComponent::controlsWindowId);
    ASSERT_TRUE (runUntil ([&] { return w.window->getControlsWindow() != nullptr && w.window->getControlsWindow()->isShowing(); },
                           10000));
    auto& controls = *w.window->getControlsWindow();

    struct Case
    {
        const char* where;
        juce::Component* control;
    };

    const Case cases[] { { "the transport's Rec button", &transport.recordButton },
                         { "a tool window's close control", &controls.getCloseControl() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        ASSERT_TRUE (c.control->isShowing());
        ASSERT_TRUE (dynamic_cast<juce::TooltipClient*> (c.control)->getTooltip().isNotEmpty());

        // The pointer comes from elsewhere, as a hand's does, and rests on the control.
        const auto centre = c.control->getScreenBounds().getCentre();
        w.input.moveTo (centre + juce::Point<int> (0, 200));
        w.input.moveTo (centre);
        ASSERT_TRUE (runUntil ([] { return shownTooltip() != nullptr; }, 30000)) << "no hint showed";

        auto* tip = shownTooltip();
        EXPECT_EQ (w.probe.mapState (nativeWindowOf (*tip)), testsupport::XWindowProbe::MapState::viewable);
        EXPECT_LT (tip->getScreenBounds().getCentre().getDistanceFrom (centre), 200) << "the hint is beside the pointer";
        testsupport::writeSnapshot (*tip, juce::String ("tooltip-") + c.where);

        // Away from every control, the hint goes.
        w.input.moveTo (w.window->getScreenBounds().getBottomRight() + juce::Point<int> (40, 40));
        EXPECT_TRUE (runUntil ([] { return shownTooltip() == nullptr; }, 30000));
    }
}

// Each tool window belongs to the main window: with a window manager, a click into the main window
// leaves the tool window above it, as on every desktop, instead of burying it.
TEST (MainComponentOnTheDesktop, AToolWindowStaysAboveTheMainWindowWhenTheMainWindowIsClickedMovingThePointer)
{
    WindowOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    ASSERT_TRUE (w.probe.isAvailable());
    const bool managed = w.input.hasWindowManager();
    SCOPED_TRACE (managed ? "with a window manager" : "without a window manager");
    auto& window = *w.window;
    const auto mainWindow = nativeWindowOf (window);

    struct Case
    {
        const char* name;
        int id;
        std::function<juce::Component*()> find;
    };

    const Case cases[] {
        { "Generation Controls", MainComponent::controlsWindowId, [&] { return (juce::Component*) window.getControlsWindow(); } },
        { "Mastering Suite", MainComponent::masteringWindowId, [&] { return (juce::Component*) window.getMasteringWindow(); } },
        { "Instrument Library", MainComponent::instrumentLibraryWindowId,
          [&] { return (juce::Component*) window.getInstruments().getInstrumentLibraryWindow(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        window.openToolWindow (c.id);
        ASSERT_TRUE (runUntil ([&] { return c.find() != nullptr && c.find()->isShowing(); }, 10000));
        auto& tool = *c.find();
        const auto toolWindow = nativeWindowOf (tool);
        EXPECT_EQ ((unsigned long) UI::ownerWindowOf (tool), mainWindow);

        if (managed)
        {
            ASSERT_TRUE (runUntil ([&] { return stackingPlace (w.probe, toolWindow) > stackingPlace (w.probe, mainWindow); },
                                   10000));

            // The status line at the bottom left of the main window, clear of every tool window.
            const auto spot = window.getScreenBounds().getBottomLeft() + juce::Point<int> (30, -8);
            ASSERT_FALSE (tool.getScreenBounds().contains (spot));
            w.input.clickAt (spot);
            // The manager restacks on the click; the tool window stays above.
            testsupport::pumpMessages (500);
            EXPECT_GT (stackingPlace (w.probe, toolWindow), stackingPlace (w.probe, mainWindow));
        }

        if (auto* floating = dynamic_cast<FloatingToolWindow*> (&tool))
            floating->closeButtonPressed();
        else if (auto* controls = dynamic_cast<ControlsWindow*> (&tool))
            testsupport::UserInput::click (controls->getCloseControl());

        ASSERT_TRUE (runUntil ([&] { return ! tool.isVisible(); }, 10000));
    }
}

// A tool window or dialog a press in the main window opens shows above it, even where the raise of
// the main window the press asked for comes only after the window showed (a busy manager, or none
// and another program raising it).
TEST (MainComponentOnTheDesktop, AWindowAPressOpensStaysAboveTheMainWindowRaisedAfterItMovingThePointer)
{
    WindowOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    ASSERT_TRUE (w.probe.isAvailable());
    SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& window = *w.window;
    auto& chain = *window.getFxChainPanel();
    auto& prompt = *window.getPromptPanel();
    window.openToolWindow (MainComponent::fxChainDock);
    ASSERT_TRUE (runUntil ([&] { return chain.isShowing(); }, 10000));
    const auto mainWindow = nativeWindowOf (window);

    struct Case
    {
        const char* name;
        juce::Component* press;
        std::function<juce::Component*()> find;
    };

    const Case cases[] {
        { "FX Chain Rack", &chain.getPopOutButton(), [&] { return chain.isPoppedOut() ? chain.getTopLevelComponent() : nullptr; } },
        { "Agent Settings", testsupport::findButtonByText (prompt, "Settings"),
          [&] { return (juce::Component*) prompt.getAgentSettingsDialog(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (c.press, nullptr);
        w.input.click (*c.press);
        ASSERT_TRUE (runUntil ([&]
                               {
                                   auto* shown = c.find();
                                   return shown != nullptr && shown->isShowing()
                                          && w.probe.mapState (nativeWindowOf (*shown)) == testsupport::XWindowProbe::MapState::viewable;
                               },
                               30000));
        auto& shown = *c.find();
        const auto shownWindow = nativeWindowOf (shown);

        // The raise the press asked for, late: through the display, and as the framework asks it.
        w.probe.raise (mainWindow);
        window.getPeer()->toFront (false);
        EXPECT_TRUE (runUntil ([&] { return stackingPlace (w.probe, shownWindow) > stackingPlace (w.probe, mainWindow); }, 30000))
            << stackingPlace (w.probe, shownWindow) << " under " << stackingPlace (w.probe, mainWindow);

        if (auto* document = dynamic_cast<juce::DocumentWindow*> (&shown))
            document->closeButtonPressed();

        ASSERT_TRUE (runUntil ([&] { return c.find() == nullptr || ! c.find()->isShowing(); }, 10000));
    }

    // The closed dialog is deleted by a message of its own.
    ASSERT_TRUE (testsupport::handlePostedMessages());
}

// A status longer than the pill at the window's foot can show is narrowed and may end short there;
// where the pointer rests on the pill, the hint holds the whole of it.
TEST (MainComponentOnTheDesktop, TheWholeStatusShowsWhereThePointerRestsOnItsPillMovingThePointer)
{
    WindowOnTheDisplay w;
    ASSERT_TRUE (w.input.isAvailable());
    SCOPED_TRACE (w.input.hasWindowManager() ? "with a window manager" : "without a window manager");
    auto& window = *w.window;
    w.input.click (window.getTransportBar()->barBeatLabel);

    const juce::String status ("No file manager answered - copy it from here: /home/someone/Music/Orvane/"
                               "a-folder-for-every-song-of-this-session/renders-of-the-second-verse/song.wav");
    window.setStatusText (status);
    const auto pill = w.input.screenPositionIn (window, window.getStatusArea().getCentre());
    w.input.moveTo (pill - juce::Point<int> (0, 200));
    w.input.moveTo (pill);
    ASSERT_TRUE (runUntil ([] { return shownTooltip() != nullptr; }, 30000)) << "no hint showed";

    auto* tip = shownTooltip();
    const auto whole = tip->getLookAndFeel().getTooltipBounds (status, pill, tip->getParentMonitorArea());
    EXPECT_EQ (tip->getWidth(), whole.getWidth()) << "the hint is as wide as the whole status";
    EXPECT_TRUE (tip->getScreenBounds().expanded (60).contains (pill))
        << "the hint is beside the pointer: " << tip->getScreenBounds().toString() << " for " << pill.toString();
    testsupport::writeSnapshot (*tip, "tooltip-whole-status");
}
