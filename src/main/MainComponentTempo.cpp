#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

// The two tempo operations every tempo change goes through.

namespace
{
namespace IDs = Project::IDs;

constexpr int minTempo = 40, maxTempo = 240;

int clampTempo (int bpm) { return juce::jlimit (minTempo, maxTempo, bpm); }

/** The engine's tempo when it is usable, else 120. */
double engineTempoOr120 (const hxv::AudioEngine& engine)
{
    const auto bpm = engine.getBpm();
    return std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
}
} // namespace

void MainComponent::setTempoEverywhere (double bpm, bool writeToProject)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const double tempo = std::isfinite (bpm) && bpm > 0.0 ? juce::jlimit ((double) minTempo, (double) maxTempo, bpm) : 120.0;
    const int shown = clampTempo (juce::roundToInt (tempo));

    audioEngine.setBpm (tempo);

    if (writeToProject)
        appState.getProjectState().setGenerationBpm (tempo);

    if (workspace != nullptr)
        workspace->setBpm (shown);

    if (timeline != nullptr)
    {
        timeline->setBpm (juce::jmin (shown, 300));
        timeline->repaint();
    }
}

void MainComponent::applyTempo (int bpm) { applyTempo (bpm, false); }

void MainComponent::applyTempo (int bpm, bool fromUndoableEdit)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int tempo = clampTempo (bpm);

    if (audioEngine.isAudioFileLoaded())
    {
        // A rendered mix keeps the tempo it was made at; only its playback rate follows.
        const double material = engineTempoOr120 (audioEngine);
        const int shown = clampTempo (juce::roundToInt (material));
        audioEngine.setPlaybackTempo (tempo);

        if (! fromUndoableEdit)
            appState.getProjectState().setGenerationBpm (material);

        if (workspace != nullptr)
            workspace->setBpm (shown);

        if (timeline != nullptr)
        {
            timeline->setBpm (juce::jmin (shown, 300));
            timeline->repaint();
        }

        return;
    }

    // The engine takes the tempo from the project tree (see projectTempoChanged), as it does for
    // an undo or a reopened copy; an undoable edit has written it there already.
    if (! fromUndoableEdit)
        appState.getProjectState().setGenerationBpm (tempo);

    projectTempoChanged();
}

void MainComponent::projectTempoChanged()
{
    auto& project = appState.getProjectState();
    const double tempo = juce::jlimit ((double) minTempo, (double) maxTempo, project.getBpm (engineTempoOr120 (audioEngine)));
    const int shown = clampTempo (juce::roundToInt (tempo));

    // A save writes the state's tempo: after an undo it must be the project's again.
    if (appState.getBpm() != shown)
        appState.syncFromGenerationData();

    if (transportBar != nullptr)
        transportBar->setBpm (shown);

    if (audioEngine.isAudioFileLoaded())
        return;

    if (workspace != nullptr)
        workspace->setBpm (shown);

    if (timeline != nullptr)
    {
        timeline->setBpm (juce::jmin (shown, 300));
        timeline->repaint();
    }

    if (std::abs (audioEngine.getBpm() - tempo) < 1.0e-9 && std::abs (audioEngine.getPlaybackRate() - 1.0) < 1.0e-9)
        return;

    // The MIDI really changes tempo; positions stay where they are in beats.
    const double beatsPerSecond = engineTempoOr120 (audioEngine) / 60.0;
    const bool loopValid = audioEngine.hasValidLoopRegion();
    const double loopStartBeat = audioEngine.getLoopStart() * beatsPerSecond;
    const double loopEndBeat = audioEngine.getLoopEnd() * beatsPerSecond;
    const double playheadBeat = juce::jmax (audioEngine.getCurrentPosition(), 0.0) * beatsPerSecond;

    audioEngine.setBpm (tempo);

    const auto notes = project.getTree().getChildWithName (IDs::NOTES);

    if (audioEngine.isMidiSequenceLoaded() || notes.getNumChildren() > 0)
        audioEngine.updateMidiFileLive (project.buildMidiSequences());

    const double secondsPerBeat = 60.0 / tempo;

    if (loopValid && loopStartBeat < loopEndBeat)
        audioEngine.setLoopRegion (loopStartBeat * secondsPerBeat, loopEndBeat * secondsPerBeat);

    if (playheadBeat > 0.0)
        audioEngine.setPosition (playheadBeat * secondsPerBeat, false);
}
