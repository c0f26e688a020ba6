#pragma once

#include "main/AreaContext.h"
#include "main/common/SongFacts.h"
#include "main/generation/GenerationWorkflow.h"
#include "ui/prompt/ControlsPanel.h"
#include "ui/prompt/GenreSelector.h"
#include "ui/prompt/ProgressOverlay.h"
#include "util/DelayedCalls.h"

#include <memory>

class GenerationSummaryDialog;
struct GenerationSummary;

/** The road from a prompt to a song, as the main window drives it: it owns the generation workflow
    and is its host, keeps what the song in hand said of itself and the genre the next request uses,
    answers the progress overlay, the genre selector and the generation controls, and shows an
    applied result in the views. The result's instruments it asks of the instruments area first;
    what the result means for the chat, regeneration and takes it announces. The frame hands over the prompt panel's generate and
    cancel and the backend's generation notices. Message thread only.
*/
class GenerationArea : public GenerationRequests,
                       private GenerationWorkflow::Host,
                       private ProgressOverlay::Listener,
                       private GenreSelector::Listener,
                       private ControlsPanel::Listener
{
public:
    explicit GenerationArea (AreaContext& context);
    ~GenerationArea() override;

    GenerationWorkflow& getWorkflow() noexcept { return workflow; }
    /** The tool windows make the controls window on first use and add this to its panel. */
    ControlsPanel::Listener& getControlsPanelListener() noexcept { return *this; }

    //==============================================================================
    // GenerationRequests: what the other areas ask of this one.
    bool ensureBackendConnected (const juce::String& action) override
    {
        return workflow.getConnection().ensureBackendConnected (action);
    }
    const SongFacts& getSongFacts() const noexcept override { return song; }
    void setSongFacts (const SongFacts& facts) override { song = facts; }
    juce::String getLastGenerationGenre() const override { return song.lastGenerationGenre; }
    const juce::String& getPromptAtLastResult() const override { return song.promptAtLastResult; }
    const juce::String& getLastKey() const override { return song.key; }
    juce::String getLastPrompt() const override { return workflow.getLastPrompt(); }
    juce::String getGenerationGenreId() const override { return workflow.getGenreId(); }
    juce::File getGenerationOutputFolder() const override { return workflow.getOutputFolder(); }
    void rememberOpenedSong (const juce::String& midiPath, const juce::String& prompt,
                             const juce::String& genre, const juce::String& key, const juce::String& mode) override;
    void rememberPromptAtOpen (const juce::String& genreId) override;
    /** The selector's genre, "auto" when none is chosen. */
    const juce::String& getCurrentGenreId() const noexcept override { return currentGenreId; }
    bool isApplyingResult() const noexcept override { return applyingResult; }
    void assignResultTrackInstruments (const juce::String& genre) override;
    void askBeforeReplacingSong (const juce::String& beforeWhat, std::function<void()> proceed) override;
    /** Set while a result replaces the project's MIDI. */
    bool isMidiRefreshHeld() const noexcept override { return workflow.getResultApply().isMidiRefreshHeld(); }
    void chooseGenre (const juce::String& genre) override;

    /** The render report summary of the result applied last. */
    const juce::String& getRenderReportSummary() const noexcept { return renderReportSummary; }

    //==============================================================================
    // The panels' requests; the frame's entry points of the same names hand over here.
    void generateRequested (const juce::String& prompt) { workflow.generateRequested (prompt); }
    /** The prompt panel's Cancel (handed over) and the progress overlay's. */
    void cancelRequested() override { workflow.cancelRequested(); }
    void backgroundRequested() override { workflow.backgroundRequested(); }
    void sponsorLinkOpened (const juce::String& url, const SponsorCard& card,
                            const juce::String& sponsor) override;
    void genreChanged (const juce::String& genreId, const GenrePackInfo& pack) override;
    /** The backend's genre list (and the packs of "genre/list_packs") fill the selector. */
    void genresReceived (const juce::String& json);
    /** The selector's genre and the tempo as the prompt panel's context. */
    void syncGenreToPromptPanel() override;
    void applyGlobalControls (const juce::var& controls) override;
    void clearGlobalControls (const juce::StringArray& keys) override;

    /** Shows the modeless summary of an applied generation, replacing an earlier one. */
    void showGenerationSummary (const GenerationSummary& summary);
    GenerationSummaryDialog* getSummaryDialog() const noexcept { return summaryDialog.get(); }

    //==============================================================================
    // The backend's generation notices, handed over by the frame's bridge listener.
    void backendConnectionChanged (bool connected) { workflow.getConnection().backendConnectionChanged (connected); }
    void generationProgressReceived (float percent, const juce::String& step, const juce::String& message)
    {
        workflow.generationProgressReceived (percent, step, message);
    }
    void generationAcknowledged (const juce::String& requestId, const juce::String& taskId)
    {
        workflow.generationAcknowledged (requestId, taskId);
    }
    void generationCompleted (const GenerationResult& result) { workflow.generationCompleted (result); }
    void backendErrorReceived (int code, const juce::String& message)
    {
        workflow.backendErrorReceived (code, message);
    }
    void schemaVersionWarning (int clientVersion, int serverVersion, const juce::String& message)
    {
        workflow.schemaVersionWarning (clientVersion, serverVersion, message);
    }

private:
    // GenerationWorkflow::Host
    void statusTextChanged (const juce::String& text) override { frame.setStatusText (text); }
    void repaintRequested() override { frame.repaintFrame(); }
    void showWarningBox (const juce::String& title, const juce::String& message) override;
    void gatherBackendError (const juce::String& message) override;
    GenerateInputs gatherGenerateInputs (bool wantsAutoPrompt) override;
    void clearRepairedBars() override;
    void clearArrangementSectionHighlight() override;
    void clearRegeneratingBars() override;
    void armedOverridesChanged() override { frame.showArmedOverrides(); }
    void reconnectBackend() override { frame.reconnectBackend(); }
    juce::String backendNotComing() override;
    void backendLinkUp() override { announcements.announceBackendLinkChanged (true); }
    void backendLinkDown() override { announcements.announceBackendLinkChanged (false); }
    void genrePacksReceived (const juce::String& json) override { genresReceived (json); }
    void setPromptPanelStatus (const juce::String& title, const juce::String& text) override;
    bool claimBackendError (int code, const juce::String& message) override;
    bool isInstrumentScanRunning() override;
    void instrumentScanProgress (float percent, const juce::String& message) override;
    bool instrumentScanShowsInStatus() override { return areas.instruments->instrumentScanShowsInStatus(); }
    void instrumentScanFailed (const juce::String& message) override { areas.instruments->instrumentScanFailed (message); }
    void generationResultApplied (const GenerationResult&, const AppliedGeneration&) override;
    bool isProgressOverlayInBackground() override;
    bool isProgressOverlayShowingFinished() override;
    void showGenerationSummaryFor (const GenerationResult&) override;
    void midiRefreshHoldChanged (bool held) override;

    // ControlsPanel::Listener: the overrides armed for the next request.
    void armNextRequestControls (const juce::var& overrides, int scope) override;
    void clearNextRequestControls() override;

    void showResultInViews (const GenerationResult& result, const AppliedGeneration& applied);
    void returnFocusToComposer (int attemptsLeft);

    AppState& appState;
    hxv::AudioEngine& engine;
    AreaFrame& frame;
    // Set once every area is built: used only after the constructors.
    const AreaRequests& areas;
    AreaAnnouncements& announcements;
    BackendLink& backend;
    const AreaPanels& panels;
    SongTimeline& timeline;
    SongFacts song;
    juce::String currentGenreId { "auto" };
    juce::String renderReportSummary;
    bool applyingResult = false;
    std::unique_ptr<GenerationSummaryDialog> summaryDialog;
    // Retries that give the composer the display's focus back after the summary closed.
    util::DelayedCalls focusReturns;
    // Last: it goes first, while the host it calls is whole.
    GenerationWorkflow workflow;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GenerationArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerationArea)
};
