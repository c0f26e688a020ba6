/*
 * Stands in for the window behind a GenerationWorkflow, so that tests can run the workflow without
 * a user interface. Calls from the workflow are appended to lists or counted, and the lists keep
 * their order of arrival. The questions it asks are answered from plain fields and two optional
 * callbacks, which a test sets beforehand. Nothing here is locked, so calls and checks belong on
 * one thread.
 */
#pragma once

#include "main/generation/GenerationWorkflow.h"

#include <utility>
#include <vector>

namespace testsupport
{
/** A window stand-in for the generation workflow: records what the workflow asks of it. */
struct RecordingHost : GenerationWorkflow::Host
{
    struct Box
    {
        juce::String title, message;
    };

    juce::StringArray statuses;
    std::vector<Box> boxes;
    juce::StringArray gatheredErrors;
    int reconnects = 0;
    int linkUps = 0;
    int repaints = 0;
    juce::StringArray genrePacks;
    std::vector<std::pair<juce::String, juce::String>> promptPanelStatuses;
    std::vector<std::pair<float, juce::String>> scanProgress;
    juce::StringArray scanFailures;
    // Result and applied data are stored as a pair of values, so a test can inspect them after the
    // callback has returned.
    std::vector<std::pair<GenerationResult, AppliedGeneration>> applied;
    std::vector<GenerationResult> summaries;
    // Keeps each change of the hold in order, so a test can check that a true is later followed by
    // a false.
    std::vector<bool> holds;
    int clearedRepairedBars = 0;
    int clearedHighlights = 0;

    // Returned unchanged for either value of the flag passed to gatherGenerateInputs.
    GenerateInputs inputs;
    bool scanRunning = false;
    bool overlayInBackground = false;
    // Decides whether the host takes a backend error for itself. While it is empty no error is
    // claimed.
    std::function<bool (int, const juce::String&)> claim;
    // Lets a test act in the middle of a reconnect, for instance to bring the link up.
    std::function<void()> onReconnect;

    void statusTextChanged (const juce::String& text) override { statuses.add (text); }
    void repaintRequested() override { ++repaints; }
    void showWarningBox (const juce::String& title, const juce::String& message) override
    {
        boxes.push_back ({ title, message });
    }
    void gatherBackendError (const juce::String& message) override { gatheredErrors.add (message); }
    GenerateInputs gatherGenerateInputs (bool) override { return inputs; }
    void clearRepairedBars() override { ++clearedRepairedBars; }
    void clearArrangementSectionHighlight() override { ++clearedHighlights; }
    void reconnectBackend() override
    {
        // Counted before the callback runs, so the callback already sees the new number.
        ++reconnects;

        if (onReconnect)
            onReconnect();
    }
    void backendLinkUp() override { ++linkUps; }
    void genrePacksReceived (const juce::String& json) override { genrePacks.add (json); }
    void setPromptPanelStatus (const juce::String& title, const juce::String& text) override
    {
        promptPanelStatuses.emplace_back (title, text);
    }
    // The test for an empty function comes first because calling an empty std::function throws.
    bool claimBackendError (int code, const juce::String& message) override { return claim && claim (code, message); }
    bool isInstrumentScanRunning() override { return scanRunning; }
    void instrumentScanProgress (float percent, const juce::String& message) override
    {
        scanProgress.emplace_back (percent, message);
    }
    void instrumentScanFailed (const juce::String& message) override { scanFailures.add (message); }
    void generationResultApplied (const GenerationResult& r, const AppliedGeneration& a) override
    {
        applied.emplace_back (r, a);
    }
    bool isProgressOverlayInBackground() override { return overlayInBackground; }
    void showGenerationSummaryFor (const GenerationResult& r) override { summaries.push_back (r); }
    void midiRefreshHoldChanged (bool held) override { holds.push_back (held); }

    // Gives the titles in the order shown, so one comparison checks the number, order and kind of
    // the boxes.
    juce::StringArray boxTitles() const
    {
        juce::StringArray titles;

        for (const auto& b : boxes)
            titles.add (b.title);

        return titles;
    }
};
} // namespace testsupport
