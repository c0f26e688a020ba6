#pragma once

#include "backend/AnalysisResult.h"
#include "main/AreaContext.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/workspace/VisualizationPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GenerationWorkflow;

/** Reference analysis: a file or an address goes to "/analyze", and the findings come back as a
    dialog that offers to apply them to the next request (tempo, key, genre, prompt hints), or as
    hints on the mastering suite's reference tab. It answers the prompt panel's and the workspace's
    analysis requests; the frame hands over the mastering suite's and the backend's notices.
    Message thread only.
*/
class ReferenceAnalysisArea : private PromptPanel::Listener,
                              private VisualizationPanel::Listener
{
public:
    ReferenceAnalysisArea (AreaContext& context, GenerationWorkflow& generation);
    ~ReferenceAnalysisArea() override;

    /** The mastering suite's reference tab asks for hints; the result is shown there, never applied. */
    void analyzeReferenceForMastering (const juce::File& audioFile);
    /** The "Apply" of the analysis box: tempo, key, genre and hints of a reference track. */
    void applyAnalysisResult (const AnalysisResult& analysis);
    /** The open "Analyze Result" box, or null. */
    juce::AlertWindow* getAnalyzeResultDialog() const noexcept { return analyzeResultDialog.getComponent(); }

    // The backend's answers, handed over by the frame.
    void analysisCompleted (const AnalysisResult& result);
    void analysisFailed (int code, const juce::String& message);

private:
    // PromptPanel::Listener: the analysis requests. Generation and the agent are answered elsewhere.
    void generateRequested (const juce::String&) override {}
    void cancelRequested() override {}
    void analyzeFileRequested (const juce::File& audioFile) override { startReferenceAnalysis (audioFile); }
    // The prompt panel's and the workspace's: one answer for both.
    void analyzeUrlRequested (const juce::String& url) override;

    // VisualizationPanel::Listener: the files panel's analysis, which ends in the result dialog.
    void fileOpenRequested (const juce::File&) override {}
    void referenceAnalyzeRequested (const juce::File& audioFile) override { startReferenceAnalysis (audioFile); }

    void startReferenceAnalysis (const juce::File& audioFile);
    void showAnalyzeResultDialog (const AnalysisResult& result);
    /** The mastering suite, or null before its window was first opened. */
    MasteringSuitePanel* findMasteringPanel() const { return context.areas.toolWindows->getMasteringPanel(); }

    AreaContext& context;
    AppState& appState;
    AreaFrame& frame;
    const AreaPanels& panels;
    GenerationWorkflow& generation;
    bool analysisFromMastering = false;
    AnalysisResult lastAnalysisResult;
    juce::Component::SafePointer<juce::AlertWindow> analyzeResultDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ReferenceAnalysisArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceAnalysisArea)
};
