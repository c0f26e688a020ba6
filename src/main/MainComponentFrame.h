#pragma once

#include "main/AreaContext.h"

class MainComponent;

/** The main window's side of AreaFrame: what the areas ask of the frame and of each other, each
    step handed to the window or to the area that carries it out. Owned by the window, which it
    outlives only as its member; message thread only. */
class MainComponentFrame final : public AreaFrame
{
public:
    explicit MainComponentFrame (MainComponent& window) noexcept : main (window) {}

    void setStatusText (const juce::String& text) override;
    const juce::String& getStatusText() const override;
    void keepNotice (const juce::String& text) override;
    void repaintFrame() override;
    bool isBackendConnected() const override;

    bool refreshTakeLanes (const juce::String& description, bool showPanel) override;
    void clearTakeLanes() override;
    void showTakeLanesDrawer() override;
    bool isTakeLanesDrawerShowing() const override;
    void hideDockedPanels() override;
    void layOutFrame() override;
    void updateWorkspaceModes() override;
    void setLiveMixMode (bool liveMix, const juce::String& status, bool allowFade) override;
    void updateMasterReferenceState (bool allowFade) override;
    MasterReferenceSwitch& getMasterReferenceSwitch() override;
    EngineMidiRefresh& getMidiRefresh() override;
    void saveProject (bool saveAs, bool midiOnly, std::function<void (bool saved)> onDone) override;
    void exportLiveMixWav() override;
    const std::vector<ArrangementSection>& getArrangementSections() const override;
    AgentApplyOutcome applyAgentActionBatch (const std::vector<AgentAction>& actions,
                                             const juce::String& undoName) override;
    void endSoloTakeAudition() override;
    void followRecordingForSandbox() override;
    void applyTempo (int bpm) override;
    void syncGenreToPromptPanel() override;

    juce::Component& getFrameComponent() override;
    void showStatusMessage (const juce::String& text, bool isError) override;
    void storePluginStatesInProject() override;
    void autoAssignTrackInstruments (const juce::String& genre) override;
    void setTempoEverywhere (double bpm, bool writeToProject) override;
    void holdMidiRefreshAndMarkCleanAfterLoad() override;
    void followOpenedFile (bool audioFile) override;
    void noteContentChanged() override;
    bool setLiveMixSwitchSuppressed (bool suppressed) override;
    void askToSaveFirst (const juce::String& beforeWhat, std::function<void()> proceed) override;

    void closePluginEditorWindows() override;
    void showSongSections (std::vector<ArrangementSection> sections) override;
    void showFxChainEditor (bool showHiddenRack) override;
    void popOutFxChain (bool popOut) override;
    bool isLiveMixExportRunning() const override;

    void applyTempo (int bpm, bool fromUndoableEdit) override;
    void showStudioBrowser() override;
    bool beginSongReplacement() override;
    void endSongReplacement (bool liveMixSwitchSuppressedBefore) override;
    void setCurrentMidiFile (const juce::String& path) override;
    void showArmedOverrides() override;
    MasteringSuitePanel* findMasteringPanel() override;
    void showWarning (const juce::String& title, const juce::String& message) override;

    void openInstrumentLibraryWindow() override;
    void openExpansionPacksWindow() override;
    bool isInstrumentLibraryWindowShowing() const override;
    bool isExpansionPacksWindowShowing() const override;
    void startVst3Scan() override;
    void showFxChainTarget (const juce::String& chainKey) override;
    void openFileByKind (const juce::File& file) override;

    void reconnectBackend() override;
    void showResultSections (const GenerationResult& result) override;

private:
    MainComponent& main;

    JUCE_DECLARE_NON_COPYABLE (MainComponentFrame)
};
