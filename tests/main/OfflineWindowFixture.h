#pragma once

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "state/AppState.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport
{
/** The real window at 1100 x 700 on the display, with a headless engine, a new project and no
    backend, its settings in the test's own folder. */
class OfflineWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, offlineBackend (temp.getFolder()));
        appState.getProjectState().newProject();
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
    }

    void TearDown() override { window.reset(); }

    TempFolder temp;
    AppState appState{ temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};
} // namespace testsupport
