#pragma once

#include <juce_core/juce_core.h>

#include <functional>

struct GenerationResult;

namespace Project
{
class ProjectState;
}

/** What giving a result's instruments to the project's placeholder tracks works with. */
struct ResultInstrumentTargets
{
    Project::ProjectState& project;
    /** The project-metadata record written beside a MIDI file, void when there is none; may be empty. */
    std::function<juce::var (const juce::String& midiPath)> metadataRecord;
    /** Told of each instrument set on a track (track index, instrument id); may be empty. */
    std::function<void (int, const juce::String&)> instrumentChanged;
    /** While the General MIDI SoundFont is loaded or loading, no designed voice is written. */
    bool generalMidiSoundFontInUse = false;
};

/** The copy of "outputs"[key] of the record, void when the record or the key is missing. */
juce::var readProjectMetadataOutput (const ResultInstrumentTargets& targets, const juce::String& midiPath,
                                     const juce::String& key);

/** Gives each placeholder MIDI track off the drum channel the first listed instrument whose
    category its name points to ("instruments_used", else the project metadata's). Message thread. */
void applyInstrumentsUsed (const GenerationResult& result, ResultInstrumentTargets& targets);

/** Gives each instrument patch to the one placeholder track its role and family fit, and only to a
    track no other patch chose: its single sample layer when that names an instrument, else its
    designed voice as the track's default-voice settings. Message thread. */
void applyInstrumentPatches (const GenerationResult& result, ResultInstrumentTargets& targets);
