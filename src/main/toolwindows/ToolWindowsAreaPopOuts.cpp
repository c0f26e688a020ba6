/*
 * Opens, floats and docks the Mastering Suite, spectrum and studio browser windows, and passes web
 * addresses and sandbox files on to the live sampler or the song. The windows are made on first
 * use and kept; docking empties a pop-out and hides it if the close button has not done so. A view
 * that floats still belongs to the workspace, so a floating flag here and one in the workspace
 * have to change together. Window and panel callbacks hold a weak reference to the area, so one
 * that fires after the area has gone does nothing to it.
 */
#include "main/toolwindows/ToolWindowsArea.h"

#include "engine/AudioEngine.h"
#include "engine/pads/UrlStartTime.h"
#include "ui/Palette.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/window/BoxShowing.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/transport/TransportComponent.h"
#include "util/ThreadChecks.h"

// The Mastering Suite window, the spectrum and studio browser pop-outs, and the studio browser's
// hand-offs to the song and the live sampler.

namespace
{
constexpr juce::uint32 toolWindowBackground = 0xff1e1e1e;

// Gives null for an empty pointer as well as for a window of another type, so callers need just
// one test.
FloatingToolWindow* asToolWindow (const std::unique_ptr<juce::DocumentWindow>& window)
{
    return dynamic_cast<FloatingToolWindow*> (window.get());
}

/** Puts a view into its pop-out window, made on first use with the close callback, and presents it. */
void floatInWindow (std::unique_ptr<juce::ResizableWindow>& window, const juce::String& title, juce::Component& view,
                    std::function<void()> onClose, juce::Rectangle<int> size, juce::Component* reference)
{
    // The first call builds the window around the view. Later calls find the window emptied by
    // emptyWindow and put the view back in.
    if (window == nullptr)
    {
        auto made = std::make_unique<FloatingToolWindow> (title, juce::Colour (toolWindowBackground), &view);
        // Set on the first call alone; the onClose of a later call is dropped. A callback must
        // therefore look up what it needs when it runs and not rely on state captured for one
        // opening.
        made->onCloseButtonPressed = std::move (onClose);
        window = std::move (made);
    }
    else
    {
        view.setVisible (true);
        // The window does not own the view, so clearing or deleting the window leaves the view
        // alive for the workspace. The false keeps the window from resizing itself to the view;
        // present is given the size.
        window->setContentNonOwned (&view, false);
    }

    if (auto* tool = dynamic_cast<FloatingToolWindow*> (window.get()))
        tool->present (size.getWidth(), size.getHeight(), reference);
}

/** Takes the view out of its pop-out window; the close button has hidden the window already. */
void emptyWindow (juce::ResizableWindow* window, bool hideWindow)
{
    if (window == nullptr)
        return;

    // Docking from a menu or toggle passes true, since the window is still on screen then. The
    // close callbacks pass false.
    if (hideWindow)
        window->setVisible (false);

    // Takes the view out but keeps the window object, with its close callback, for the next
    // pop-out.
    window->clearContentComponent();
}
} // namespace

juce::String ToolWindowsArea::spectrumWindowTitle()
{
    // The dash is written as three UTF-8 bytes, so the text has to go through CharPointer_UTF8; a
    // juce::String made from a plain char pointer expects ASCII.
    return juce::CharPointer_UTF8 ("Orvane Spectrum \xe2\x80\x94 Tonal Balance Control");
}

// Makes the panel, then the window around it, each once, and presents the window on every call.
// The panel has to come first because the window is given a plain pointer to it, while
// masteringPanel keeps the ownership.
void ToolWindowsArea::openMasteringSuiteWindow()
{
    if (masteringPanel == nullptr)
    {
        masteringPanel = std::make_unique<MasteringSuitePanel>();
        masteringPanel->addListener (&masteringListener);

        juce::WeakReference<ToolWindowsArea> safeThis (this);
        masteringPanel->readMaster = [safeThis]
        {
            MasteringSuitePanel::MasterReading reading;

            // Once the area has gone, the panel gets a default MasterReading instead of engine
            // levels.
            if (auto* self = safeThis.get())
            {
                reading.level = self->context.engine.getLiveRender().getMasterLevel();
                reading.peak = self->context.engine.getLiveRender().getMasterPeak();
            }

            return reading;
        };
        masteringPanel->readMasterChain = [safeThis]
        {
            juce::StringArray names;

            if (auto* self = safeThis.get())
                for (const auto& unit : self->context.panels.fxChain->getChain ("master"))
                    names.add (unit.displayName.isNotEmpty() ? unit.displayName : unit.type);

            return names;
        };
        masteringPanel->onApplyMasterGlue = [safeThis]
        {
            auto* self = safeThis.get();

            if (self == nullptr)
                return;

            // The target is switched before the glue is applied, so the chain panel is on the
            // master and not on whichever track was selected last.
            self->context.panels.fxChain->selectTarget ("master");
            self->context.panels.fxChain->applyMasterGlue();
        };
        masteringPanel->onEditMasterChain = [safeThis]
        {
            if (auto* self = safeThis.get())
                self->context.areas.mix->handleFxChainTarget ("master");
        };
    }

    if (masteringWindow == nullptr)
        masteringWindow = std::make_unique<FloatingToolWindow> ("Mastering Suite", juce::Colour (toolWindowBackground),
                                                                 masteringPanel.get());

    if (auto* window = asToolWindow (masteringWindow))
        window->present (940, 700, &context.frame.getFrameComponent());
}

void ToolWindowsArea::openSpectrumWindow()
{
    auto* workspace = context.panels.workspace;
    auto* view = workspace != nullptr ? workspace->getSpectrumView() : nullptr;

    if (view == nullptr)
        return;

    // All three must hold for a mere raise. If the flag is set but the window is hidden, the code
    // goes on and presents it again.
    if (spectrumFloating && spectrumWindow != nullptr && spectrumWindow->isVisible())
    {
        spectrumWindow->toFront (true);
        return;
    }

    // The workspace is told that the view floats before the window takes it; dockSpectrum goes the
    // other way round.
    workspace->setSpectrumFloating (true);
    spectrumFloating = true;

    floatInWindow (spectrumWindow, spectrumWindowTitle(), *view, [weak = juce::WeakReference<ToolWindowsArea> (this)]
    {
        // The window hid itself; the view goes back to its tab.
        if (auto* self = weak.get())
            self->dockSpectrum (false);
    }, { 1080, 640 }, &context.frame.getFrameComponent());
}

void ToolWindowsArea::dockSpectrum (bool hideWindow)
{
    // The window lets go of the view first, and then the workspace is told that it may have it
    // back. Closing the window by its button ends here too, with hideWindow false.
    emptyWindow (spectrumWindow.get(), hideWindow);
    spectrumFloating = false;

    if (auto* workspace = context.panels.workspace)
        workspace->setSpectrumFloating (false);
}

void ToolWindowsArea::toggleSpectrumWindow()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (spectrumFloating)
        dockSpectrum (true);
    else
        openToolWindow (spectrumWindowId);
}

// Works as a toggle: a docked browser is floated, a floating one is docked and its tab shown. In
// both directions the web views are released before the browser changes parent.
void ToolWindowsArea::openStudioBrowserWindow()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* workspace = context.panels.workspace;
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    // A web view cannot change parent; it is made again on the new one.
    const bool wasAttached = browser->isWebViewAttached();
    browser->releaseWebViews();

    if (studioBrowserFloating)
    {
        dockStudioBrowser (true);
        // View mode 5 is the one showStudioBrowser also uses to bring up the docked browser.
        workspace->setViewMode (5);
        return;
    }

    workspace->setStudioBrowserFloating (true);
    studioBrowserFloating = true;

    floatInWindow (studioBrowserWindow, "Orvane Studio Browser", *browser, [weak = juce::WeakReference<ToolWindowsArea> (this)]
    {
        if (auto* self = weak.get())
        {
            auto* view = self->context.panels.workspace;

            // The close button does not pass through openStudioBrowserWindow, so the web views are
            // released here, while the browser is still in the window.
            if (auto* b = view != nullptr ? view->getStudioBrowser() : nullptr)
                b->releaseWebViews();

            self->dockStudioBrowser (false);
        }
    }, { 1120, 720 }, &context.frame.getFrameComponent());

    // Comes after floatInWindow, so the web view is made with the pop-out as its parent.
    if (wasAttached)
        browser->ensureWebView();
    else
        browser->attachWebView();
}

void ToolWindowsArea::showStudioBrowser()
{
    auto* workspace = context.panels.workspace;

    if (workspace == nullptr)
        return;

    // Goes by the workspace's own flag. The null test covers a window that was never made or is
    // gone, and then the tab is shown.
    if (workspace->isStudioBrowserFloating() && studioBrowserWindow != nullptr)
        UI::bringForward (*studioBrowserWindow);
    else
        workspace->setViewMode (5);
}

void ToolWindowsArea::dockStudioBrowser (bool hideWindow)
{
    emptyWindow (studioBrowserWindow.get(), hideWindow);
    studioBrowserFloating = false;

    if (auto* workspace = context.panels.workspace)
        workspace->setStudioBrowserFloating (false);
}

//==============================================================================
bool ToolWindowsArea::sendUrlToLiveSampler (const juce::String& address)
{
    // Blank text is refused without a status message; other refusals are reported in the status
    // bar.
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto trimmed = address.trim();
    auto* workspace = context.panels.workspace;

    if (workspace == nullptr || trimmed.isEmpty())
        return false;

    // The address ends up as an argument of the grab program, so only a web address goes on.
    const juce::URL url (trimmed);
    const auto scheme = url.getScheme().toLowerCase();
    const bool webAddress = url.isWellFormed() && (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty();

    StudioBrowserComponent::SamplerCaptureSelection selection;
    selection.url = trimmed;
    // A start time found in the address is passed on in seconds, and a negative one becomes 0. The
    // length asked for is a fixed 30 seconds.
    selection.startSeconds = juce::jmax (0.0, parseUrlStartTime (trimmed).seconds);
    selection.lengthSeconds = 30.0;

    // A refused address stops at the left side, so the workspace is not called with it.
    const bool accepted = webAddress && workspace->sendToLiveSampler (selection);
    context.frame.setStatusText (accepted ? "Sent URL to Live Sampler -> " + trimmed
                                          : juce::String ("Could not open Live Sampler URL input"));
    return accepted;
}

namespace
{
/** The deck's chop editor, else one shown in a window of its own. */
MpcSampleChopComponent* findChopEditor (MpcPadDeckComponent* deck)
{
    // The deck is asked whether it has an editor before getChopEditor, which returns a reference
    // and so cannot say that there is none.
    if (deck != nullptr && deck->hasChopEditor())
        return &deck->getChopEditor();

    auto& desktop = juce::Desktop::getInstance();

    // Looks through the top-level windows for one whose content is a chop editor; the first match
    // wins.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            if (auto* editor = dynamic_cast<MpcSampleChopComponent*> (window->getContentComponent()))
                return editor;

    return nullptr;
}
} // namespace

void ToolWindowsArea::showSuccess (const juce::String& text)
{
    context.frame.setStatusText (text);
    context.panels.transport->setStatusMessage (text, juce::Colour (Palette::success));
}

// Opens the pad view, then the chop editor, then loads the file there. The order matters, as each
// step shows what the next one looks for.
void ToolWindowsArea::loadSandboxWavIntoLiveSampler (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* workspace = context.panels.workspace;

    if (! file.existsAsFile() || workspace == nullptr)
        return;

    // Pressed here and now (a triggered click would arrive after the file was looked at).
    const auto press = [] (juce::Button& button, bool toggledOn)
    {
        // Set without a notification because onClick is called by hand just below; with one, the
        // handler would run twice.
        if (toggledOn)
            button.setToggleState (true, juce::dontSendNotification);

        if (button.onClick != nullptr)
            button.onClick();
    };

    workspace->setViewMode (1);

    // The pads button is pressed only when it is off, so pads already in view are left as they
    // are.
    if (auto* roll = workspace->getPianoRoll(); roll != nullptr && ! roll->getPadsButton().getToggleState())
        press (roll->getPadsButton(), true);

    auto* deck = workspace->getPadDeck();

    if (deck != nullptr)
        press (deck->getChopButton(), false);

    // With no editor to be found, or one that will not load the file, the file is opened like any
    // other and no success text is shown.
    if (auto* editor = findChopEditor (deck); editor != nullptr && editor->loadFile (file))
    {
        showSuccess ("Loaded sandbox WAV into Live Sampler -> " + file.getFileName());
        return;
    }

    context.areas.files->openFile (file);
}

void ToolWindowsArea::loadSandboxMidi (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! file.existsAsFile())
        return;

    // Opening the file loads it into the engine and the workspace.
    context.areas.files->openFile (file);

    // The view is chosen after the file is opened, so it has the last word over any view that the
    // opening may have picked.
    if (auto* workspace = context.panels.workspace)
        workspace->setViewMode (0);

    showSuccess ("Loaded sandbox MIDI -> " + file.getFileName());
}
