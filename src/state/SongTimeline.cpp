#include "state/SongTimeline.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "state/AppState.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace
{
namespace IDs = Project::IDs;

constexpr int minTempo = 40, maxTempo = 240;

int clampTempo (int bpm) { return juce::jlimit (minTempo, maxTempo, bpm); }

/** The engine's tempo when it is usable, else 120. */
double engineTempoOr120 (const hxv::AudioEngine& engine)
{
    const auto bpm = engine.getTransport().getBpm();
    return std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
}
} // namespace

SongTimeline::SongTimeline (AppState& state, hxv::AudioEngine& audioEngine)
    : appState (state)
    , engine (audioEngine)
    , bpm (juce::jlimit (30, 300, state.getBpm()))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

//==============================================================================
void SongTimeline::setTempoEverywhere (double newBpm, bool writeToProject)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const double tempo = std::isfinite (newBpm) && newBpm > 0.0
                             ? juce::jlimit ((double) minTempo, (double) maxTempo, newBpm)
                             : 120.0;

    engine.getPlayback().setBpm (tempo);

    if (writeToProject)
        appState.getProjectState().getGeneration().setGenerationBpm (tempo);

    showEditorTempo (clampTempo (juce::roundToInt (tempo)));
}

void SongTimeline::applyTempo (int newBpm, bool fromUndoableEdit)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int tempo = clampTempo (newBpm);

    if (playsRenderedAudioOnly())
    {
        // A rendered mix without MIDI keeps the tempo it was made at; only its playback rate follows.
        const double material = engineTempoOr120 (engine);
        engine.getPlayback().setPlaybackTempo (tempo);

        if (! fromUndoableEdit)
            appState.getProjectState().getGeneration().setGenerationBpm (material);

        showEditorTempo (clampTempo (juce::roundToInt (material)));
        return;
    }

    // The engine takes the tempo from the project tree (see projectTempoChanged), as it does for
    // an undo or a reopened copy; an undoable edit has written it there already.
    if (! fromUndoableEdit)
        appState.getProjectState().getGeneration().setGenerationBpm (tempo);

    projectTempoChanged();
}

bool SongTimeline::playsRenderedAudioOnly() const
{
    // A song with MIDI beside its mastered file (a generated one) re-times its MIDI as a reopened
    // copy plays it; the mastered file then plays at the tempo it was rendered at.
    return engine.getPlayback().isAudioFileLoaded() && ! engine.getPlayback().isMidiSequenceLoaded()
           && appState.getProjectState().getTree().getChildWithName (IDs::NOTES).getNumChildren() == 0;
}

void SongTimeline::projectTempoChanged()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = appState.getProjectState();
    const double tempo = juce::jlimit ((double) minTempo, (double) maxTempo,
                                       project.getGeneration().getBpm (engineTempoOr120 (engine)));
    const int shown = clampTempo (juce::roundToInt (tempo));

    // A save writes the state's tempo: after an undo it must be the project's again.
    if (appState.getBpm() != shown)
        appState.syncFromGenerationData();

    listeners.call ([shown] (Listener& l) { l.transportTempoChanged (shown); });

    if (playsRenderedAudioOnly())
        return;

    showEditorTempo (shown);

    if (std::abs (engine.getTransport().getBpm() - tempo) < 1.0e-9 && std::abs (engine.getTransport().getPlaybackRate() - 1.0) < 1.0e-9)
        return;

    // The MIDI really changes tempo; positions stay where they are in beats.
    const double beatsPerSecond = engineTempoOr120 (engine) / 60.0;
    const bool loopValid = engine.getTransport().hasValidLoopRegion();
    const double loopStartBeat = engine.getTransport().getLoopStart() * beatsPerSecond;
    const double loopEndBeat = engine.getTransport().getLoopEnd() * beatsPerSecond;
    const double playheadBeat = juce::jmax (engine.getPlayback().getCurrentPosition(), 0.0) * beatsPerSecond;

    engine.getPlayback().setBpm (tempo);

    const auto notes = project.getTree().getChildWithName (IDs::NOTES);

    if (engine.getPlayback().isMidiSequenceLoaded() || notes.getNumChildren() > 0)
        engine.getPlayback().updateMidiFileLive (project.getMidiFiles().buildMidiSequences());

    const double secondsPerBeat = 60.0 / tempo;

    if (loopValid && loopStartBeat < loopEndBeat)
        engine.getTransport().setLoopRegion (loopStartBeat * secondsPerBeat, loopEndBeat * secondsPerBeat);

    if (playheadBeat > 0.0)
        engine.getPlayback().setPosition (playheadBeat * secondsPerBeat, false);
}

void SongTimeline::setBpm (int newBpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    bpm = juce::jlimit (30, 300, newBpm);
}

void SongTimeline::showEditorTempo (int shown)
{
    listeners.call ([shown] (Listener& l) { l.editorTempoChanged (shown); });
    setBpm (juce::jmin (shown, 300));
}

//==============================================================================
void SongTimeline::setLoopRange (double start, double end)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! std::isfinite (start) || ! std::isfinite (end) || start < 0.0 || start >= end)
        return;

    loopStart = start;
    loopEnd = end;
    engine.getTransport().setLoopRegion (start, end);
    listeners.call ([start, end] (Listener& l) { l.loopRangeChanged (start, end); });
}

void SongTimeline::clearLoopRange()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    loopStart = loopEnd = -1.0;
    engine.getTransport().setLoopRegion (-1.0, -1.0);
    listeners.call ([] (Listener& l) { l.loopRangeChanged (-1.0, -1.0); });
}

//==============================================================================
void SongTimeline::setSongSections (std::vector<ArrangementSection> newSections)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    sections = std::move (newSections);
    listeners.call ([this] (Listener& l) { l.songSectionsChanged (sections); });
}
