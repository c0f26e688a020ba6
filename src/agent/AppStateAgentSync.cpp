/*
 * Brings the generation settings held by AppState back in line with the project, or with values
 * handed in, on the message thread.
 */
#include "state/AppState.h"

#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

// AppState's re-read after the agent changed (or an undo took back) the generation settings.

void AppState::syncFromProject()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    syncFromGenerationData();

    const auto generation = getProjectState().getTree().getChildWithName (Project::IDs::GENERATION);
    // A missing property falls back to the current bars, so the test below finds no change.
    const int storedBars = generation.getProperty (Project::IDs::bars, getBars());

    if (storedBars >= 4 && storedBars <= 32 && storedBars != getBars())
        setBars (storedBars);
}

void AppState::restoreGenerationSettings (int bpm, const juce::String& key, const juce::String& genre, int newBars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An out-of-range tempo keeps the old one, yet listeners are still called with it.
    if (bpm >= 40 && bpm <= 240)
        params.bpm = bpm;

    params.key = key;
    params.genre = genre;

    if (newBars >= 4 && newBars <= 32)
        bars = newBars;

    const int tempo = params.bpm;
    listeners.call ([tempo] (Listener& l) { l.bpmChanged (tempo); });
    notifyStateChanged();
}
