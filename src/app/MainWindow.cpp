#include "state/AppState.h"
#include "app/HarmovexApplication.h"
#include "main/MainComponent.h"
#include "ui/window/DarkTitleBar.h"
#include "ui/window/DesktopWorkArea.h"
#include "ui/window/ManagedPlacement.h"

using MainWindow = HarmovexApplication::MainWindow;

MainWindow::MainWindow (const juce::String& name,
                        AppState& state,
                        hxv::AudioEngine& audioEngine,
                        BackendLink::Settings backend)
    : MainWindow (name, state, audioEngine, std::make_unique<BackendLink> (std::move (backend)))
{
}

MainWindow::MainWindow (const juce::String& name,
                        AppState& state,
                        hxv::AudioEngine& audioEngine,
                        std::unique_ptr<BackendLink> startedBackend)
    : juce::DocumentWindow (
        name,
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        juce::DocumentWindow::allButtons,
        false)
    , appState (state)
    , engine (audioEngine)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent (appState, engine, std::move (startedBackend)), true);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);

    // Not visible yet, so restoring writes nothing back.
    restoreSavedBounds();
    // A loaded manager that reads the place hint only after the framework rewrote it without the
    // place puts the window in a corner; it is set back once shown.
    UI::keepPlaceOnceShown (*this);

    // Kept off the desktop until now: the framework maps a window that is on it as soon as its
    // title bar or resizability changes, at the size it has then, and a manager places it twice.
    addToDesktop();
    UI::askToKeepPlace (*this);
    setVisible (true);
    applyDarkTitleBar (*this);
    toFront (true);

    // The shortcuts live in the content, which gets the keys only while it holds the focus.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();

    // Window managers often place and focus a new window only after it is mapped.
    juce::MessageManager::callAsync (
        [safeWindow = juce::Component::SafePointer<MainWindow> (this)]
        {
            if (safeWindow == nullptr)
                return;

            auto* peer = safeWindow->getPeer();

            if (auto* content = safeWindow->getContentComponent();
                content != nullptr && juce::Component::getCurrentlyFocusedComponent() == nullptr)
                content->grabKeyboardFocus();

            if (peer != nullptr && peer->isFocused())
                return;

            safeWindow->toFront (true);

            if (peer != nullptr && !peer->isMinimised())
                peer->grabFocus();
        });
}

MainComponent* MainWindow::getMainComponent() const
{
    return dynamic_cast<MainComponent*> (getContentComponent());
}

juce::Rectangle<int> MainWindow::chooseInitialBounds (juce::Rectangle<int> saved,
                                                      juce::Rectangle<int> savedDisplayWorkArea,
                                                      juce::Rectangle<int> mainWorkArea)
{
    auto centred = juce::Rectangle<int> (defaultWidth, defaultHeight).withCentre (mainWorkArea.getCentre());

    // Whether the frame is put at the window's place or around it, it stays on this area.
    if (! mainWorkArea.isEmpty() && (mainWorkArea.getWidth() < defaultWidth + 2 * frameAllowanceSide
                                     || mainWorkArea.getHeight() < defaultHeight + 2 * frameAllowanceTop))
    {
        const auto room = mainWorkArea.reduced (frameAllowanceSide, frameAllowanceTop);
        const auto width = juce::jmin (defaultWidth, room.getWidth());
        const auto height = juce::jmin (defaultHeight, room.getHeight());
        centred = juce::Rectangle<int> (room.getCentreX() - width / 2, room.getY(), width, height);
    }

    if (saved.getWidth() < 1 || saved.getHeight() < 1)
        return centred;

    if (savedDisplayWorkArea.isEmpty() || !saved.intersects (savedDisplayWorkArea))
        return centred;

    // A window saved at the size of the whole screen opens at the default size instead.
    if (saved.getWidth() >= savedDisplayWorkArea.getWidth() - 8
        && saved.getHeight() >= savedDisplayWorkArea.getHeight() - 8)
        return centred;

    return saved.withSize (juce::jlimit (minimumWidth, maximumSize, saved.getWidth()),
                           juce::jlimit (minimumHeight, maximumSize, saved.getHeight()));
}

void MainWindow::restoreSavedBounds()
{
    const auto saved = appState.getSavedWindowBounds();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* primary = displays.getPrimaryDisplay();
    const auto* display = displays.getDisplayForRect (saved);

    if (display == nullptr)
        display = primary;

    const auto mainArea = primary != nullptr ? desktopWorkArea (*primary) : juce::Rectangle<int>();
    const auto workArea = display != nullptr ? desktopWorkArea (*display) : juce::Rectangle<int>();

    setBounds (chooseInitialBounds (saved, workArea, mainArea));
}

juce::Rectangle<int> MainWindow::boundsToSave() const
{
    // The place asked for before the window maps is taken by a manager as its frame's (the window
    // came up a title bar lower at each start), so the frame's corner is kept with the window's size.
    juce::BorderSize<int> frame;

    if (auto* peer = getPeer())
        if (const auto known = peer->getFrameSizeIfPresent())
            frame = *known;

    return getBounds().translated (-frame.getLeft(), -frame.getTop());
}

void MainWindow::saveBoundsIfVisible()
{
    if (isVisible())
        appState.saveWindowBounds (boundsToSave());
}

void MainWindow::moved()
{
    juce::DocumentWindow::moved();
    saveBoundsIfVisible();
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    saveBoundsIfVisible();
}

void MainWindow::closeButtonPressed()
{
    appState.saveWindowBounds (boundsToSave());

    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    if (auto* content = getMainComponent())
        return content->keyPressed (key);

    return juce::DocumentWindow::keyPressed (key);
}
