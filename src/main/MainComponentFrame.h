#pragma once

#include "main/AreaContext.h"

class MainComponent;

/** The main window's side of AreaFrame: what the areas ask of the frame, and the window's part of
    what the areas announce. Owned by the window, which it outlives only as its member; message
    thread only. */
class MainComponentFrame final : public AreaFrame,
                                 private AreaAnnouncements::Listener
{
public:
    explicit MainComponentFrame (MainComponent& window) noexcept : main (window) {}

    /** The window follows what the areas announce, after every area built so far. */
    void followAnnouncements (AreaAnnouncements& announcements);

    void setStatusText (const juce::String& text) override;
    const juce::String& getStatusText() const override;
    void keepNotice (const juce::String& text) override;
    void repaintFrame() override;
    bool isBackendConnected() const override;

    void layOutFrame() override;
    void updateWorkspaceModes() override;
    EngineMidiRefresh& getMidiRefresh() override;
    bool ensureBackendConnected (const juce::String& action) override;
    juce::String getLastGenerationGenre() const override;
    juce::String getCurrentGenreId() const override;
    const juce::String& getPromptAtLastResult() const override;
    juce::String getLastPrompt() const override;
    juce::String getGenerationGenreId() const override;
    juce::File getGenerationOutputFolder() const override;
    const juce::String& getLastKey() const override;
    void syncAudioTracks() override;

    juce::Component& getFrameComponent() override;
    void showStatusMessage (const juce::String& text, bool isError) override;
    bool isApplyingResult() const override;
    void rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt, const juce::String& genre,
                             const juce::String& key, const juce::String& mode) override;
    void rememberPromptAtOpen (const juce::String& genreId) override;
    bool hasSessionContentToKeep() const override;
    bool masterExportNeedsBounce (const juce::String& masterPath) const override;
    void pushFxChainsToEngine() override;
    void syncTracksToEngine() override;
    void applyResultInstruments (const GenerationResult& result) override;

    bool isMidiRefreshHeldByGeneration() const override;

    void chooseGenre (const juce::String& genre) override;
    SongFacts getSongFacts() const override;
    void setSongFacts (const SongFacts& facts) override;
    void requestTargetedRegeneration (int firstBar, int endBar, const juce::StringArray& trackNames,
                                      const juce::String& notes, const juce::StringArray& sectionNames) override;
    void dropStartedTrackLoads() override;
    void startTrackInstrumentFileLoad (const TrackFileLoad& load) override;
    void assignResultTrackInstruments (const juce::String& genre) override;
    void showArmedOverrides() override;
    void showWarning (const juce::String& title, const juce::String& message) override;

    void reconnectBackend() override;
    void backendLinkUp() override;
    bool claimBackendError (int code, const juce::String& message) override;
    bool instrumentScanShowsInStatus() override;
    void instrumentScanFailed (const juce::String& message) override;
    void syncLibraryGenreFilter() override;
    void applyResultTrackPresets (const juce::String& synthMacrosJson) override;
    void showResultSections (const GenerationResult& result) override;
    void showResultInChat (const GenerationResult& result) override;
    void loadResultMidiIntoWorkspace (const juce::File& midiFile) override;
    void noteRegenerationResult (const GenerationResult& result, const AppliedGeneration& applied) override;
    void importGeneratedTakes (const juce::String& takesJson) override;

private:
    // AreaAnnouncements::Listener: the content counter, the workspace's modes and a repaint.
    void songReplaced() override;
    void projectLoaded (bool audioFile) override;

    MainComponent& main;

    JUCE_DECLARE_NON_COPYABLE (MainComponentFrame)
};
