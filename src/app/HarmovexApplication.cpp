#include "app/HarmovexApplication.h"

#include "app/AppLookAndFeel.h"
#include "app/AppState.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignal.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int watchdogSleepMs = 50;
constexpr int watchdogSleeps = 80; // 4000 ms for the whole shutdown
constexpr int finalExitDelayMs = 2000;

// Runs on the watchdog threads, when shutdown may already have destroyed JUCE's objects.
[[noreturn]] void endProcessNow (const char* reason) noexcept
{
    [[maybe_unused]] const auto written = ::write (2, reason, std::char_traits<char>::length (reason));
    std::_Exit (0);
}
} // namespace

HarmovexApplication::HarmovexApplication() = default;
HarmovexApplication::~HarmovexApplication() = default;

bool HarmovexApplication::moreThanOneInstanceAllowed()
{
   #if JUCE_LINUX
    // The framework's own check cannot reach a running instance here; SingleInstance does the work.
    return true;
   #else
    return false;
   #endif
}

void HarmovexApplication::initialise (const juce::String& commandLine)
{
   #if JUCE_LINUX
    singleInstance = std::make_unique<SingleInstance>();

    if (singleInstance->sendToRunningInstance (commandLine))
    {
        singleInstance.reset();
        quit();
        return;
    }

    if (const auto error = singleInstance->startListening ([this] (const juce::String& line) { anotherInstanceStarted (line); });
        error.isNotEmpty())
    {
        // Another start may have begun listening between our connect and our bind.
        if (singleInstance->sendToRunningInstance (commandLine))
        {
            singleInstance.reset();
            quit();
            return;
        }

        juce::Logger::writeToLog ("Single-instance channel unavailable: " + error);
    }

    terminationSignal = std::make_unique<TerminationSignal> ([this] { systemRequestedQuit(); });
   #else
    juce::ignoreUnused (commandLine);
   #endif

    lookAndFeel = std::make_unique<AppLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    appState = std::make_unique<AppState>();

    // A machine without a sound device still gets its window; the error text is not shown.
    audioEngine = std::make_unique<hxv::AudioEngine>();
    audioEngine->initialise();

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *appState, *audioEngine);
}

void HarmovexApplication::shutdown()
{
    std::atomic<bool> finished { false };
    std::thread watchdog;

    try
    {
        watchdog = std::thread ([&finished]
                                {
                                    for (int sleeps = 0;; ++sleeps)
                                    {
                                        if (finished.load (std::memory_order_acquire))
                                            return;

                                        if (sleeps == watchdogSleeps)
                                            endProcessNow ("Orvane: shutdown took too long, exiting\n");

                                        std::this_thread::sleep_for (std::chrono::milliseconds (watchdogSleepMs));
                                    }
                                });
    }
    catch (const std::system_error&)
    {
        // Without a watchdog the shutdown still runs; only its time limit is lost.
    }

    terminationSignal.reset();

    if (appState != nullptr)
        appState->getSettingsFile().saveIfNeeded();

    mainWindow.reset();

    if (audioEngine != nullptr)
        audioEngine->shutdown();

    audioEngine.reset();
    appState.reset();

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    singleInstance.reset();

    finished.store (true, std::memory_order_release);

    if (watchdog.joinable())
        watchdog.join();

    try
    {
        std::thread ([]
                     {
                         std::this_thread::sleep_for (std::chrono::milliseconds (finalExitDelayMs));
                         endProcessNow ("Orvane: teardown took too long, exiting\n");
                     })
            .detach();
    }
    catch (const std::system_error&)
    {
    }
}

void HarmovexApplication::anotherInstanceStarted (const juce::String&)
{
    if (mainWindow == nullptr)
        return;

    mainWindow->toFront (true);

    if (auto* peer = mainWindow->getPeer())
        peer->grabFocus();
}

//==============================================================================
bool HarmovexApplication::needsQuitPrompt (const AppState* state)
{
    return state != nullptr && state->hasUnsavedChanges();
}

void HarmovexApplication::handleQuitAnswer (int answer, MainComponent* content, AppState* state,
                                            std::function<void()> quit)
{
    switch (answer)
    {
        case saveAndQuit:
            if (content != nullptr)
                content->saveProject (false, false, [quit] (bool saved)
                                      {
                                          if (saved)
                                              quit();
                                      });
            else if (state != nullptr && state->saveToCurrentFile())
                quit();
            break;

        case quitWithoutSaving:
            quit();
            break;

        case cancelQuit:
        default:
            break;
    }
}

void HarmovexApplication::systemRequestedQuit()
{
    if (! needsQuitPrompt (appState.get()))
    {
        quit();
        return;
    }

    // A second close click while the box is open must not stack another box.
    if (quitPromptShowing)
        return;

    quitPromptShowing = true;

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Unsaved Changes")
                             .withMessage ("You have unsaved changes (recorded notes or project edits). "
                                           "Do you want to save before quitting?")
                             .withButton ("Save")
                             .withButton ("Don't Save")
                             .withButton ("Cancel");

    juce::AlertWindow::showAsync (options, [this] (int answer)
                                  {
                                      quitPromptShowing = false;
                                      handleQuitAnswer (answer,
                                                        mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr,
                                                        appState.get(), [] { quit(); });
                                  });
}
