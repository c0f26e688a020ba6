#pragma once

#include "state/AppState.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"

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

    /** Starts the stand-in, then builds the window on a prepared engine; false when the stand-in
        does not start (its log says why). */
    bool start()
    {
        if (! backend.start())
            return false;

        engine.prepareToPlay (512, 44100.0);
        window = std::make_unique<MainComponent> (appState, engine,
                                                  standInBackend (temp.getFolder(), backend.getOscPort(), replyPort));
        return true;
    }

    TempFolder temp;
    const int replyPort = freeUdpPort();
    HarmobackProcess backend;
    AppState appState;
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace testsupport
