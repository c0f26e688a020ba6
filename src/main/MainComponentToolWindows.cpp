/*
 * Opens the tool windows and moves workspace views between their tabs and pop-out windows. The
 * spectrum and browser views are lent, not handed over: floating sets a flag here and in the
 * workspace before the window takes the view, and docking empties the window before the workspace
 * is told to take it back. Windows are made on first use and kept, so a later opening reuses the
 * same one. The rest passes a web address, a WAV or a MIDI file on to the workspace and reports in
 * the status text.
 */
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/pads/UrlStartTime.h"
#include "library/InstrumentCatalog.h"
#include "ui/Palette.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "project/ProjectState.h"
#include "ui/arrangement/TakeLanePanel.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "util/Json.h"

// The floating tool windows of the Tools menu and the workspace's pop-out views.

namespace
{
constexpr juce::uint32 toolWindowBackground = 0xff1e1e1e;

FloatingToolWindow* asToolWindow (const std::unique_ptr<juce::DocumentWindow>& window)
{
    return dynamic_cast<FloatingToolWindow*> (window.get());
}

/** Puts a view into its pop-out window, made on first use with the close callback, and presents it. */
void floatInWindow (std::unique_ptr<juce::ResizableWindow>& window, const juce::String& title, juce::Component& view,
                    std::function<void()> onClose, juce::Rectangle<int> size, juce::Component* reference)
{
    // onClose is kept only when the window is made; later calls drop theirs. The stored callback
    // must therefore hold for the window's whole life, which is why callers capture a weak
    // reference and look their members up anew.
    if (window == nullptr)
    {
        auto made = std::make_unique<FloatingToolWindow> (title, juce::Colour (toolWindowBackground), &view);
        made->onCloseButtonPressed = std::move (onClose);
        window = std::move (made);
    }
    else
    {
        // Docking took the view out through emptyWindow, so a reused window needs it set again. It
        // is set non-owned, so the window does not delete it.
        view.setVisible (true);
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

    if (hideWindow)
        window->setVisible (false);

    // The content was set as non-owned, so this only detaches the view and does not delete it.
    window->clearContentComponent();
}
} // namespace

const juce::String MainComponent::spectrumWindowTitle { juce::CharPointer_UTF8 ("Orvane Spectrum \xe2\x80\x94 Tonal Balance Control") };

void MainComponent::prepareDockedPanel (int panelId)
{
    // Lanes are built from the project only while the panel has none, so takes it already shows
    // are not overwritten. The panel named by the id must exist by now.
    if (panelId == fxChainDock)
        fxChainPanel->refreshTargets();
    else if (panelId == mixerDock)
        mixer->rebuildStrips();
    else if (panelId == takeLanesDock && takeLanePanel->getLaneCount() == 0
             && appState.getProjectState().anyTrackHasTakes())
        takeLanePanel->setTakes (util::parseJson (appState.getProjectState().buildTakesPayload()));
}

void MainComponent::openMasteringSuiteWindow()
{
    if (masteringPanel == nullptr)
    {
        masteringPanel = std::make_unique<MasteringSuitePanel>();
        masteringPanel->addListener (this);

        // The panel keeps these callbacks, so they hold a pointer that turns null when this
        // component is deleted; readMaster then returns a default reading and readMasterChain an
        // empty list.
        juce::Component::SafePointer<MainComponent> safeThis (this);
        masteringPanel->readMaster = [safeThis]
        {
            MasteringSuitePanel::MasterReading reading;

            if (safeThis != nullptr)
            {
                reading.level = safeThis->audioEngine.getMasterLevel();
                reading.peak = safeThis->audioEngine.getMasterPeak();
            }

            return reading;
        };
        masteringPanel->readMasterChain = [safeThis]
        {
            juce::StringArray names;

            if (safeThis != nullptr)
                for (const auto& unit : safeThis->fxChainPanel->getChain ("master"))
                    names.add (unit.displayName.isNotEmpty() ? unit.displayName : unit.type);

            return names;
        };
        masteringPanel->onApplyMasterGlue = [safeThis]
        {
            if (safeThis == nullptr)
                return;

            safeThis->fxChainPanel->selectTarget ("master");
            safeThis->fxChainPanel->applyMasterGlue();
        };
        masteringPanel->onEditMasterChain = [safeThis]
        {
            if (safeThis != nullptr)
                safeThis->handleFxChainTarget ("master");
        };
    }

    // Made after the panel, because the window is given a bare pointer to it.
    if (masteringWindow == nullptr)
        masteringWindow = std::make_unique<FloatingToolWindow> ("Mastering Suite", juce::Colour (toolWindowBackground),
                                                                 masteringPanel.get());

    if (auto* window = asToolWindow (masteringWindow))
        window->present (940, 700, this);
}

void MainComponent::openSpectrumWindow()
{
    auto* view = workspace != nullptr ? workspace->getSpectrumView() : nullptr;

    if (view == nullptr)
        return;

    // An open window is only brought forward. When the flag is set but the window is hidden, the
    // code goes on and presents it again.
    if (spectrumFloating && spectrumWindow != nullptr && spectrumWindow->isVisible())
    {
        spectrumWindow->toFront (true);
        return;
    }

    workspace->setSpectrumFloating (true);
    spectrumFloating = true;

    floatInWindow (spectrumWindow, spectrumWindowTitle, *view, [weak = juce::WeakReference<MainComponent> (this)]
    {
        // The window hid itself; the view goes back to its tab.
        if (auto* self = weak.get())
            self->dockSpectrum (false);
    }, { 1080, 640 }, this);
}

void MainComponent::dockSpectrum (bool hideWindow)
{
    // The window must let go of the view before the workspace is told to take it back. hideWindow
    // is false when the close button has already hidden the window.
    emptyWindow (spectrumWindow.get(), hideWindow);
    spectrumFloating = false;

    if (workspace != nullptr)
        workspace->setSpectrumFloating (false);
}

void MainComponent::toggleSpectrumWindow()
{
    if (spectrumFloating)
        dockSpectrum (true);
    else
        openToolWindow (spectrumWindowId);
}

void MainComponent::spectrumPopOutRequested() { toggleSpectrumWindow(); }

void MainComponent::studioBrowserPopOutRequested() { openStudioBrowserWindow(); }

void MainComponent::openStudioBrowserWindow()
{
    auto* browser = workspace != nullptr ? workspace->getStudioBrowser() : nullptr;

    if (browser == nullptr)
        return;

    // A web view cannot change parent; it is made again on the new one.
    const bool wasAttached = browser->isWebViewAttached();
    browser->releaseWebViews();

    // Asked for while floating, the same request docks the browser again, so the pop-out button
    // works as a toggle.
    if (studioBrowserFloating)
    {
        dockStudioBrowser (true);
        workspace->setViewMode (5);
        return;
    }

    workspace->setStudioBrowserFloating (true);
    studioBrowserFloating = true;

    floatInWindow (studioBrowserWindow, "Orvane Studio Browser", *browser, [weak = juce::WeakReference<MainComponent> (this)]
    {
        if (auto* self = weak.get())
        {
            if (auto* b = self->workspace != nullptr ? self->workspace->getStudioBrowser() : nullptr)
                b->releaseWebViews();

            self->dockStudioBrowser (false);
        }
    }, { 1120, 720 }, this);

    // wasAttached holds the state from before the release, and it picks how the web view is made
    // anew.
    if (wasAttached)
        browser->ensureWebView();
    else
        browser->attachWebView();
}

void MainComponent::dockStudioBrowser (bool hideWindow)
{
    emptyWindow (studioBrowserWindow.get(), hideWindow);
    studioBrowserFloating = false;

    if (workspace != nullptr)
        workspace->setStudioBrowserFloating (false);
}

//==============================================================================
bool MainComponent::sendUrlToLiveSampler (const juce::String& address)
{
    const auto trimmed = address.trim();

    if (workspace == nullptr || trimmed.isEmpty())
        return false;

    // The address ends up as an argument of the grab program, so only a web address goes on.
    const juce::URL url (trimmed);
    const auto scheme = url.getScheme().toLowerCase();
    // A file address fails on its scheme, and a bare scheme with no host fails on its empty
    // domain.
    const bool webAddress = url.isWellFormed() && (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty();

    StudioBrowserComponent::SamplerCaptureSelection selection;
    selection.url = trimmed;
    // A negative start becomes 0; the length is fixed at 30 seconds.
    selection.startSeconds = juce::jmax (0.0, parseUrlStartTime (trimmed).seconds);
    selection.lengthSeconds = 30.0;

    // A refused address does not reach the workspace, because the && stops first; both kinds of
    // failure give the same status text.
    const bool accepted = webAddress && workspace->sendToLiveSampler (selection);
    statusText = accepted ? "Sent URL to Live Sampler -> " + trimmed : juce::String ("Could not open Live Sampler URL input");
    repaint();
    return accepted;
}

void MainComponent::liveSamplerUrlRequested (const juce::String& address) { sendUrlToLiveSampler (address); }

namespace
{
/** The deck's chop editor, else one shown in a window of its own. */
MpcSampleChopComponent* findChopEditor (MpcPadDeckComponent* deck)
{
    // The deck's own editor wins; otherwise the top-level windows are searched and the first one
    // whose content is a chop editor is used. The pointer is borrowed, so it is good only while
    // that editor lives.
    if (deck != nullptr && deck->hasChopEditor())
        return &deck->getChopEditor();

    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
            if (auto* editor = dynamic_cast<MpcSampleChopComponent*> (window->getContentComponent()))
                return editor;

    return nullptr;
}
} // namespace

void MainComponent::loadSandboxWavIntoLiveSampler (const juce::File& file)
{
    if (! file.existsAsFile() || workspace == nullptr)
        return;

    // Pressed here and now (a triggered click would arrive after the file was looked at).
    const auto press = [] (juce::Button& button, bool toggledOn)
    {
        // The toggle is set without notification so that onClick runs once, by the call below, and
        // already sees the new state.
        if (toggledOn)
            button.setToggleState (true, juce::dontSendNotification);

        if (button.onClick != nullptr)
            button.onClick();
    };

    workspace->setViewMode (1);

    if (auto* roll = workspace->getPianoRoll(); roll != nullptr && ! roll->getPadsButton().getToggleState())
        press (roll->getPadsButton(), true);

    // The deck is fetched after the pads button was pressed, and the editor after the chop button,
    // since either press may bring them about.
    auto* deck = workspace->getPadDeck();

    if (deck != nullptr)
        press (deck->getChopButton(), false);

    if (auto* editor = findChopEditor (deck); editor != nullptr && editor->loadFile (file))
    {
        statusText = "Loaded sandbox WAV into Live Sampler -> " + file.getFileName();
        transportBar->setStatusMessage (statusText, juce::Colour (Palette::success));
        repaint();
        return;
    }

    // Reached when no chop editor was found or it refused the file; the WAV then opens like any
    // other file.
    fileOpenRequested (file);
}

void MainComponent::loadSandboxMidi (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // Opening the file loads it into the engine and the workspace.
    fileOpenRequested (file);

    // The view is switched after the open, so the choice made here is the last to act.
    if (workspace != nullptr)
        workspace->setViewMode (0);

    statusText = "Loaded sandbox MIDI -> " + file.getFileName();
    transportBar->setStatusMessage (statusText, juce::Colour (Palette::success));
    repaint();
}
