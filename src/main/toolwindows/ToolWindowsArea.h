#pragma once

#include "main/AreaContext.h"
#include "ui/mastering/MasteringSuitePanel.h"
#include "ui/prompt/ControlsPanel.h"
#include "ui/prompt/ControlsWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The Tools menu's windows and the workspace's pop-outs: the drawer under the workspace (FX chain,
    mixer or take lanes) and which of them it shows, the floating FX rack, the Generation Controls
    and Mastering Suite windows, the spectrum and studio browser pop-outs, and the studio browser's
    hand-offs to the song and the live sampler. The controls and the suite answer their listeners
    given here (their answers belong to generation, analysis and files). Message thread only.
*/
class ToolWindowsArea : public ToolWindowsRequests
{
public:
    /** The Tools ids, as the transport bar's menu sends them. */
    enum ToolId
    {
        noDockedPanel = 0,
        instrumentLibraryWindowId = 1,
        fxChainDock = 2,
        expansionPacksWindowId = 3,
        mixerDock = 4,
        takeLanesDock = 5,
        controlsWindowId = 6,
        masteringWindowId = 7,
        spectrumWindowId = 8,
        scanVst3MenuId = 9
    };

    ToolWindowsArea (AreaContext& context, ControlsPanel::Listener& controlsListener,
                     MasteringSuitePanel::Listener& masteringListener);
    ~ToolWindowsArea();

    static juce::String spectrumWindowTitle();

    /** The Tools ids: 2 FX chain, 4 mixer and 5 take lanes dock under the workspace. */
    void openToolWindow (int panelId);
    /** The Tools entries this window opens; the others are offered disabled. */
    static bool canOpenToolWindow (int panelId);
    bool isToolPanelShowing (int panelId) const;
    /** As the menu ticks it: the FX chain counts as open in the drawer and in its own window. */
    bool isToolWindowOpen (int panelId) const;

    /** Shows, hides or switches the docked panel under the workspace. */
    void showDockedPanel (int kind);
    void hideDockedPanels() override { showDockedPanel (noDockedPanel); }
    bool isDrawerShowing() const noexcept { return dockedPanelShowing; }
    /** What the drawer shows (noDockedPanel when it is folded away). */
    int getDrawerKind() const noexcept { return dockedPanelKind; }
    bool isDrawerShowing (int kind) const noexcept { return dockedPanelShowing && dockedPanelKind == kind; }
    void showTakeLanesDrawer() override { showDockedPanel (takeLanesDock); }
    bool isTakeLanesDrawerShowing() const override { return isDrawerShowing (takeLanesDock); }

    /** The chain editor in view: its floating rack raised (shown again first with showHiddenRack),
        else docked under the workspace. */
    void showFxChainEditor (bool showHiddenRack) override;
    /** The chain editor floats in its own rack window, or docks back under the workspace. */
    void popOutFxChain (bool popOut) override;
    bool isFxChainFloating() const noexcept { return fxChainFloating; }

    /** Makes the "Generation Controls" window on first use and presents it. */
    void openControlsWindow();
    ControlsWindow* getControlsWindow() const noexcept { return controlsWindow.get(); }
    juce::DocumentWindow* getMasteringWindow() const noexcept { return masteringWindow.get(); }
    MasteringSuitePanel* getMasteringPanel() const noexcept override { return masteringPanel.get(); }

    /** Floats the spectrum view in its own window, or docks it back. */
    void toggleSpectrumWindow();
    /** Floats the studio browser in its own window, or docks it back into its tab. */
    void openStudioBrowserWindow();
    juce::ResizableWindow* getSpectrumWindow() const noexcept { return spectrumWindow.get(); }
    juce::ResizableWindow* getStudioBrowserWindow() const noexcept { return studioBrowserWindow.get(); }
    bool isSpectrumWindowFloating() const noexcept { return spectrumFloating; }
    bool isStudioBrowserWindowFloating() const noexcept { return studioBrowserFloating; }
    /** The studio browser in view: its floating window raised, else the workspace's browser. */
    void showStudioBrowser() override;

    /** Hands a web address to the live sampler's grab; false when it was refused. */
    bool sendUrlToLiveSampler (const juce::String& address);
    /** The sandbox's hand-offs: a WAV for the chop editor, a MIDI file for the song. */
    void loadSandboxWavIntoLiveSampler (const juce::File& file);
    void loadSandboxMidi (const juce::File& file);
    /** The sandbox pauses while audio records (or waits for its count-in) and runs again after. */
    void followRecordingForSandbox (bool awaitingCountIn) override;

    /** The tool windows and pop-outs go, their views back where they were made. */
    void closeWindows();
    void closeFxChainRack();

private:
    /** Brings a drawer's panel up to date before it shows: targets, strips or the project's takes. */
    void prepareDockedPanel (int panelId);
    void openMasteringSuiteWindow();
    void openSpectrumWindow();
    void dockSpectrum (bool hideWindow);
    void dockStudioBrowser (bool hideWindow);
    void wireStudioBrowser();
    void showSuccess (const juce::String& text);

    AreaContext& context;
    ControlsPanel::Listener& controlsListener;
    MasteringSuitePanel::Listener& masteringListener;

    bool dockedPanelShowing = false;
    int dockedPanelKind = noDockedPanel;
    std::unique_ptr<juce::DocumentWindow> fxChainWindow;
    bool fxChainFloating = false;
    std::unique_ptr<juce::DocumentWindow> masteringWindow;
    std::unique_ptr<ControlsWindow> controlsWindow;
    std::unique_ptr<MasteringSuitePanel> masteringPanel;
    std::unique_ptr<juce::ResizableWindow> spectrumWindow;
    bool spectrumFloating = false;
    std::unique_ptr<juce::ResizableWindow> studioBrowserWindow;
    bool studioBrowserFloating = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ToolWindowsArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolWindowsArea)
};
