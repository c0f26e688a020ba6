#include "app/HarmovexApplication.h"

#include "app/AppLookAndFeel.h"
#include "app/DisplayCheck.h"
#include "app/IdleWindowPaint.h"
#include "state/AppState.h"
#include "app/ShutdownWatchdog.h"
#include "app/SingleInstance.h"
#include "app/MenuFocusReturn.h"
#include "app/PopupsOnTop.h"
#include "app/StrandedXEvents.h"
#include "app/TerminationSignal.h"
#include "backend/JsonRpcClient.h"
#include "backend/UpdateClient.h"
#include "engine/AudioEngine.h"
#include "main/MainComponent.h"
#include "util/ChildSpawn.h"
#include "ui/window/UnsavedChangesPrompt.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <csignal>

HarmovexApplication::HarmovexApplication()
{
    // Before the framework starts anything: descriptors it and the libraries open without
    // close-on-exec must not reach the children they start.
    util::keepDescriptorsFromChildren();
    util::startSpawnThread();
}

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

namespace
{
// A dialog still open at the quit would be deleted by the framework after the window, the engine
// and the project it may use: a file chooser's freed its memory twice. Each is answered as dismissed
// first, its owner still there to hear it; the quit's own message comes after those answers.
void quitAfterOpenDialogs()
{
    if (auto* modals = juce::ModalComponentManager::getInstanceWithoutCreating())
        modals->cancelAllModalComponents();

    juce::JUCEApplicationBase::quit();
}
} // namespace

void startAudioEngine (hxv::AudioEngine& engine)
{
    // A machine without a sound device still gets its window; the error text is not shown.
    engine.initialise();
    // Without a device the start above skips the font; it loads now on its own thread, or the
    // first song to arrive would wait for it on the message thread.
    engine.getInstruments().startDefaultSoundFontLoad();
}

void HarmovexApplication::initialise (const juce::String& commandLine)
{
    // Instrument names are split into words by the C library's letter classes, which know only
    // ASCII in the "C" locale the process starts in.
    std::setlocale (LC_CTYPE, "C.UTF-8");

#if JUCE_LINUX
    // Without a display the framework runs on with no window at all: a process nobody can see or
    // quit, holding the backend's ports and the channel a later start looks for.
    if (! app::hasDisplay())
    {
        const auto* name = std::getenv ("DISPLAY");
        std::fprintf (stderr, "Orvane cannot open the display \"%s\": it needs an X display to show its window.\n",
                      name != nullptr ? name : "");
        setApplicationReturnValue (1);
        quit();
        return;
    }

    // Writes to a child process or socket that went away must fail as values, not end the app.
    std::signal (SIGPIPE, SIG_IGN);

    singleInstance = std::make_unique<SingleInstance>();

    if (singleInstance->sendToRunningInstance (commandLine))
    {
        singleInstance.reset();
        quit();
        return;
    }

    if (const auto error = singleInstance->startListening ([this] (const juce::String& line)
                                                           { anotherInstanceStarted (line); });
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

    // The interpreter's start (a version manager's shim adds a good part of a second to it) runs
    // while the settings, the audio device and the window are set up.
    auto backend = std::make_unique<BackendLink> (BackendLink::Settings {});
    backend->startLauncherEarly();

    lookAndFeel = std::make_unique<AppLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());

    appState = std::make_unique<AppState>();

    audioEngine = std::make_unique<hxv::AudioEngine>();
    startAudioEngine (*audioEngine);

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *appState, *audioEngine, std::move (backend));
    strandedXEvents = std::make_unique<StrandedXEvents>();
    menuFocusReturn = std::make_unique<MenuFocusReturn>();
    popupsOnTop = std::make_unique<PopupsOnTop>();
    idleWindowPaint = std::make_unique<IdleWindowPaint>();
}

void HarmovexApplication::shutdown()
{
    ShutdownWatchdog watchdog;

    terminationSignal.reset();
    strandedXEvents.reset();
    popupsOnTop.reset();
    idleWindowPaint.reset();
    menuFocusReturn.reset();

    if (appState != nullptr)
        appState->getSettingsFile().saveIfNeeded();

    mainWindow.reset();
    // A fade still running (a tile dropped a moment before the quit) owns a window of its own,
    // which the framework would otherwise free after it has closed the display.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);

    if (audioEngine != nullptr)
        audioEngine->shutdown();

    audioEngine.reset();
    appState.reset();
    // A call to the local backend ends in moments; one that hangs is not worth a slow quit.
    JsonRpcClient::waitForCallsInFlight (1000);
    UpdateClient::removeUnfinishedDownloads();

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    singleInstance.reset();

    watchdog.finish();
    ShutdownWatchdog::startFinalExitTimer();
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

void HarmovexApplication::handleQuitAnswer (int answer,
                                            MainComponent* content,
                                            AppState* state,
                                            std::function<void()> quit)
{
    switch (answer)
    {
        case saveAndQuit:
            if (content != nullptr)
                content->saveProject (false,
                                      false,
                                      [quit] (bool saved)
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

juce::MessageBoxOptions HarmovexApplication::quitPromptOptions()
{
    return UnsavedChangesPrompt::options ("quitting");
}

void HarmovexApplication::showQuitPrompt (juce::Component* owner, std::function<void (int)> answered)
{
    // Built at its final size before it maps: the framework's own box first shows button-less.
    UnsavedChangesPrompt::show ("quitting", owner, std::move (answered));
}

void HarmovexApplication::systemRequestedQuit()
{
    if (!needsQuitPrompt (appState.get()))
    {
        quitAfterOpenDialogs();
        return;
    }

    // A second close click while the box is open must not stack another box.
    if (quitPromptShowing)
        return;

    quitPromptShowing = true;

    showQuitPrompt (mainWindow.get(),
                    [this] (int answer)
                    {
                        quitPromptShowing = false;
                        handleQuitAnswer (answer,
                                          mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr,
                                          appState.get(),
                                          [] { quitAfterOpenDialogs(); });
                    });
}
