/*
 * Opens, docks, floats and closes the tool panels, keeping one drawer under the workspace that
 * shows at most one of the FX chain, the mixer and the take lanes. A request enters through
 * openToolWindow, which folds the drawer, fills a panel and docks it, or hands the id to a window
 * or another area. The FX chain panel is a single component that moves between the frame and its
 * own window, and fxChainFloating tells the other methods where it is. Drawer state and panel
 * visibility are changed together, followed by a frame layout. Public entry points that touch
 * windows expect the message thread.
 */
#include "main/toolwindows/ToolWindowsArea.h"

#include "project/ProjectState.h"
#include "state/AppState.h"
#include "ui/arrangement/TakeLanePanel.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/mixer/FXChainPanel.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/window/BoxShowing.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// The Tools menu: the drawer under the workspace, the floating FX rack and the Generation Controls.

namespace
{
constexpr juce::uint32 rackBackground = 0xff1e1e1e;
} // namespace

ToolWindowsArea::ToolWindowsArea (AreaContext& areaContext, ControlsPanel::Listener& controls,
                                  MasteringSuitePanel::Listener& mastering)
    : context (areaContext), controlsListener (controls), masteringListener (mastering)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    wireStudioBrowser();
}

// The studio browser belongs to the workspace and may outlive this area, so its two handoff
// callbacks are emptied after the windows are gone.
ToolWindowsArea::~ToolWindowsArea()
{
    closeWindows();
    closeFxChainRack();

    if (auto* browser = context.panels.workspace != nullptr ? context.panels.workspace->getStudioBrowser() : nullptr)
    {
        browser->onSandboxMidiHandoff = nullptr;
        browser->onSandboxAudioHandoff = nullptr;
    }
}

// Closes the controls, mastering, spectrum and studio browser windows; the FX rack has its own
// closeFxChainRack. It can be called again without effect, since each step tests its window or
// flag.
void ToolWindowsArea::closeWindows()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    controlsWindow.reset();
    masteringWindow.reset();
    auto* workspace = context.panels.workspace;

    // The window is hidden and emptied before it is deleted, and only then is the workspace told
    // that the view no longer floats. The flag is cleared even when there is no workspace to tell.
    if (spectrumWindow != nullptr)
    {
        spectrumWindow->setVisible (false);
        spectrumWindow->clearContentComponent();
        spectrumWindow.reset();
    }

    if (spectrumFloating && workspace != nullptr)
        workspace->setSpectrumFloating (false);

    spectrumFloating = false;

    if (studioBrowserWindow != nullptr)
    {
        // The web views are released while the browser still sits in its window, before that
        // window is emptied and deleted.
        if (workspace != nullptr && workspace->getStudioBrowser() != nullptr)
            workspace->getStudioBrowser()->releaseWebViews();

        studioBrowserWindow->setVisible (false);
        studioBrowserWindow->clearContentComponent();
        studioBrowserWindow.reset();
    }

    if (studioBrowserFloating && workspace != nullptr)
        workspace->setStudioBrowserFloating (false);

    studioBrowserFloating = false;
}

void ToolWindowsArea::closeFxChainRack() { fxChainWindow.reset(); }

//==============================================================================
void ToolWindowsArea::showDockedPanel (int kind)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An id that is not one of the three docks folds the drawer: the kind becomes noDockedPanel,
    // so the comparisons below hide the panels. Showing flag and kind must change together, as
    // they do here.
    dockedPanelShowing = kind == fxChainDock || kind == mixerDock || kind == takeLanesDock;
    dockedPanelKind = dockedPanelShowing ? kind : noDockedPanel;
    // The floating rack's window holds the panel; whatever the drawer shows leaves it alone.
    if (! fxChainFloating)
        context.panels.fxChain->setVisible (dockedPanelKind == fxChainDock);

    context.panels.mixer->setVisible (dockedPanelKind == mixerDock);
    context.panels.takeLanes->setVisible (dockedPanelKind == takeLanesDock);
    context.frame.updateWorkspaceModes();
    context.frame.layOutFrame();
}

// Fills the panel before it is shown. The take lanes are loaded from the project only when they
// have no rows, so rows that came from a takes description are not overwritten.
void ToolWindowsArea::prepareDockedPanel (int panelId)
{
    auto& project = context.appState.getProjectState();

    if (panelId == fxChainDock)
        context.panels.fxChain->refreshTargets();
    else if (panelId == mixerDock)
        context.panels.mixer->rebuildStrips();
    else if (panelId == takeLanesDock && context.panels.takeLanes->getLaneCount() == 0 && project.getTakes().anyTrackHasTakes())
        context.panels.takeLanes->setTakes (util::parseJson (project.getTakes().buildTakesPayload()));
}

// Dock ids toggle, the others do not. With the mixer docked, its id folds the drawer, whereas the
// take lanes id swaps the panel without folding. A caller that wants a dock open regardless must
// test isDrawerShowing first.
void ToolWindowsArea::openToolWindow (int panelId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (panelId == fxChainDock && fxChainFloating && fxChainWindow != nullptr)
    {
        // The chain in its own window comes forward; the drawer stays as it is.
        context.panels.fxChain->refreshTargets();

        // A visible rack is just raised, keeping the size and place the user gave it; a hidden one
        // is presented afresh at 920 by 520.
        if (fxChainWindow->isVisible())
            fxChainWindow->toFront (true);
        else if (auto* window = dynamic_cast<FloatingToolWindow*> (fxChainWindow.get()))
            window->present (920, 520, &context.frame.getFrameComponent());
    }
    else if (panelId == fxChainDock || panelId == mixerDock || panelId == takeLanesDock)
    {
        // The same id again folds the drawer away.
        if (isDrawerShowing (panelId))
        {
            hideDockedPanels();
            return;
        }

        prepareDockedPanel (panelId);
        showDockedPanel (panelId);

        if (panelId == mixerDock)
            context.areas.mix->updateMasterReferenceState (false);
    }
    else if (panelId == controlsWindowId)
    {
        openControlsWindow();
    }
    else if (panelId == instrumentLibraryWindowId)
    {
        context.areas.instruments->openInstrumentLibraryWindow();
    }
    else if (panelId == expansionPacksWindowId)
    {
        context.areas.instruments->openExpansionPacksWindow();
    }
    else if (panelId == masteringWindowId)
    {
        openMasteringSuiteWindow();
    }
    else if (panelId == spectrumWindowId)
    {
        openSpectrumWindow();
    }
    else if (panelId == scanVst3MenuId)
    {
        context.areas.instruments->scanVst3Requested();
    }
}

bool ToolWindowsArea::canOpenToolWindow (int panelId)
{
    // A range test, so it depends on the numeric order of the ids: a tool id added outside these
    // two ends would be refused.
    return panelId >= instrumentLibraryWindowId && panelId <= scanVst3MenuId;
}

bool ToolWindowsArea::isToolPanelShowing (int panelId) const
{
    const auto visible = [] (const juce::Component* w) { return w != nullptr && w->isVisible(); };

    switch (panelId)
    {
        case instrumentLibraryWindowId: return context.areas.instruments->isInstrumentLibraryWindowShowing();
        // This reports the drawer alone. A rack in its own window is counted by isToolWindowOpen
        // instead, so the two answers differ while the chain floats.
        case fxChainDock: return isDrawerShowing (fxChainDock);
        case expansionPacksWindowId: return context.areas.instruments->isExpansionPacksWindowShowing();
        case mixerDock: return isDrawerShowing (mixerDock);
        case takeLanesDock: return isDrawerShowing (takeLanesDock);
        case controlsWindowId: return controlsWindow != nullptr && controlsWindow->isVisible();
        case masteringWindowId: return visible (masteringWindow.get());
        case spectrumWindowId: return spectrumFloating && spectrumWindow != nullptr && spectrumWindow->isVisible();
        default: return false;
    }
}

bool ToolWindowsArea::isToolWindowOpen (int panelId) const
{
    return isToolPanelShowing (panelId)
           || (panelId == fxChainDock && fxChainFloating && fxChainWindow != nullptr && fxChainWindow->isVisible());
}

void ToolWindowsArea::openControlsWindow()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The window is built on first use and kept, and the listener is added at that moment only, so
    // reopening does not register it again.
    if (controlsWindow == nullptr)
    {
        controlsWindow = std::make_unique<ControlsWindow> (context.appState);

        if (auto* panel = controlsWindow->getControlsPanel())
            panel->addListener (&controlsListener);
    }

    // Done on every opening, before the window appears, because the armed overrides may have
    // changed while it was closed.
    context.frame.showArmedOverrides();
    controlsWindow->present (&context.frame.getFrameComponent());
}

//==============================================================================
void ToolWindowsArea::showFxChainEditor (bool showHiddenRack)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (fxChainFloating && fxChainWindow != nullptr)
    {
        if (showHiddenRack)
            fxChainWindow->setVisible (true);

        UI::bringForward (*fxChainWindow);
        return;
    }

    // The test is needed because openToolWindow toggles: without it, asking for the editor while
    // it is docked would fold it away.
    if (! isDrawerShowing (fxChainDock))
        openToolWindow (fxChainDock);
}

// Moves the one FX chain panel between the frame and its window. Asking for the state it is
// already in does nothing, which also makes a repeated close harmless.
void ToolWindowsArea::popOutFxChain (bool popOut)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* fxChainPanel = context.panels.fxChain;
    auto& frameComponent = context.frame.getFrameComponent();

    if (fxChainPanel == nullptr || popOut == fxChainFloating)
        return;

    if (popOut)
    {
        frameComponent.removeChildComponent (fxChainPanel);
        fxChainFloating = true;
        fxChainPanel->setPoppedOut (true);

        // The chain was what the drawer showed, so the drawer is marked empty; the layout at the
        // end of the method then closes the gap.
        if (isDrawerShowing (fxChainDock))
        {
            dockedPanelShowing = false;
            dockedPanelKind = noDockedPanel;
        }

        if (fxChainWindow == nullptr)
        {
            auto window = std::make_unique<FloatingToolWindow> ("FX Chain Rack", juce::Colour (rackBackground), fxChainPanel);
            // The close button docks the chain again instead of deleting the window. That path
            // only hides and empties the window, so the window is not destroyed inside its own
            // callback. The weak reference covers an area that is already gone.
            window->onCloseButtonPressed = [weakThis = juce::WeakReference<ToolWindowsArea> (this)]
            {
                if (auto* self = weakThis.get(); self != nullptr && self->fxChainFloating)
                    self->popOutFxChain (false);
            };
            fxChainWindow = std::move (window);
        }
        else
        {
            // The window was kept from an earlier pop-out and emptied on docking. It does not own
            // the panel, so closing it leaves the panel alive, and false stops the panel's size
            // from driving the window's.
            fxChainWindow->setContentNonOwned (fxChainPanel, false);
        }

        fxChainPanel->setVisible (true);
        fxChainPanel->refreshTargets();
        static_cast<FloatingToolWindow&> (*fxChainWindow).present (920, 520, &frameComponent);
    }
    else
    {
        if (fxChainWindow != nullptr)
        {
            fxChainWindow->setVisible (false);
            fxChainWindow->clearContentComponent();
        }

        // Must be false before showDockedPanel below, which leaves the panel's visibility alone
        // while the rack floats.
        fxChainFloating = false;
        fxChainPanel->setPoppedOut (false);
        frameComponent.addChildComponent (*fxChainPanel);
        fxChainPanel->toFront (false);
        fxChainPanel->refreshTargets();
        showDockedPanel (fxChainDock);
    }

    context.frame.updateWorkspaceModes();
    context.frame.layOutFrame();
}
