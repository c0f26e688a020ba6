#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport
{
/** The whole window against a running stand-in backend, each in a temporary folder. */
struct StandInWindow
{
    explicit StandInWindow (juce::StringArray hooks = { "--no-fluidsynth" })
        : backend (replyPort, std::move (hooks)), appState (temp.getChildFile ("settings.xml"))
    {
    }

    /** Starts the stand-in, runs beforeWindow (which may read the ports the stand-in named), then
        builds the window on a prepared engine; false when the stand-in does not start (its log says why). */
    bool start (const std::function<void()>& beforeWindow = {})
    {
        if (! backend.start())
            return false;

        if (beforeWindow)
            beforeWindow();

        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine,
                                                  standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
        return true;
    }

    /** Points the window's song, repair and feedback calls at the stand-in; songs go into `output`. */
    void routeToStandIn (MainComponent& w, const juce::File& output) const
    {
        output.createDirectory();
        w.getGeneration().getWorkflow().setOutputFolder (output);
        w.getGeneration().getWorkflow().setTaskPollEndpoint (backend.getEndpoint());
        w.setRepairRpcEndpoint (backend.getEndpoint());
        w.getPromptPanel()->getRpcClient().setEndpoint (backend.getEndpoint());
    }

    /** Sizes the window as the tests use it, routes it to the stand-in and waits until it is connected. */
    bool prepare (MainComponent& w, const juce::File& output) const
    {
        w.setSize (1100, 700);
        routeToStandIn (w, output);
        return runUntil ([&] { return w.isBackendConnected(); }, 10000);
    }

    /** The first half of a restart: closes the window (which writes the threads file) and waits for
        the stand-in it started to stop. */
    bool closeForRestart()
    {
        window.reset();
        // The window's reply port is held from the moment its bridge let it go.
        replySocket = boundUdpSocket (replyPort);

        if (! runUntil ([&] { return ! backend.isRunning(); }, 10000))
            return false;

        backend.holdPortsUntilRestart();
        return true;
    }

    /** The second half: starts the stand-in again and opens a window on the fresh state, as starting
        the application does. */
    bool reopen (AppState& state, const juce::File& output)
    {
        if (! backend.restart())
            return false;

        auto settings = standInBackend (temp.getFolder(), backend.getOscPort(), replyPort);
        settings.boundReceiveSocket = std::move (replySocket);
        window = std::make_unique<MainComponent> (state, engine, std::move (settings));
        return prepare (*window, output);
    }

    /** Closes what a flow left open (a message box would take the mouse from the tests that
        follow), then the window. */
    void close()
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        handlePostedMessages();
        window.reset();
        handlePostedMessages();
    }

    TempFolder temp;
    // Held until the first window's bridge takes it; a window opened again binds the port itself.
    const int replyPort = heldUdpPort();
    std::shared_ptr<juce::DatagramSocket> replySocket; // between a close for a restart and the reopen
    HarmobackProcess backend;
    AppState appState;
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
/** The whole window against a FakeOscPeer in the backend's place, in a temporary folder. */
struct FakePeerWindow
{
    TempFolder temp;
    const int replyPort = heldUdpPort();
    FakeOscPeer peer { replyPort };
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    MainComponent window { appState, engine, standInBackend (temp.getFolder(), peer.getPort(), replyPort) };
};

/** The newest chat card whose header starts with the text; null when there is none. */
inline PromptPanel::ChatMessageCard* findChatCard (const PromptPanel& panel, const juce::String& headerStart)
{
    for (int i = panel.getChatCards().size(); --i >= 0;)
        if (panel.getChatCards().get (i)->getHeaderText().startsWith (headerStart))
            return panel.getChatCards().get (i);

    return nullptr;
}

/** A click on a button the user can see in the window, where it is on the screen as a hand gives
    it; the test fails when it is missing or hidden. A window not yet on the desktop is put there
    first, as the user sees it. */
inline void clickShown (juce::Component& window, juce::Button* button)
{
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (window.isParentOf (button));

    for (auto* c = (juce::Component*) button; c != &window; c = c->getParentComponent())
        ASSERT_TRUE (c->isVisible()) << button->getButtonText() << " is hidden";

    if (! window.isOnDesktop())
        UserInput::showOnDesktop (window);

    UserInput::click (*button);
}
} // namespace testsupport
