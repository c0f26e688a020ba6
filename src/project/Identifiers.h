/*
 * Supplies the shared keys with which code finds nodes and properties in the project's ValueTree.
 * Each constant pairs a C++ name with the text that the tree carries, and that text becomes a tag
 * or attribute name when the tree is written as XML, so it must be a valid XML name and is case
 * sensitive. Changing a text cuts the code off from values saved under the old one, while changing
 * only the C++ name does not. Callers keep the IDs:: prefix because many constants share their
 * names with parameters and locals, as in { IDs::prompt, prompt }.
 */
#pragma once

#include <juce_core/juce_core.h>

// Every node type and property name of the project tree, declared once.
namespace Project::IDs
{
// Node types
inline const juce::Identifier PROJECT { "PROJECT" };
// A project can lack this child: setGenerationData and setGeneratedFiles then write nothing, while
// setGenerationBpm creates it without an undo step.
inline const juce::Identifier GENERATION { "GENERATION" };
inline const juce::Identifier MIXER { "MIXER" };
inline const juce::Identifier TRACK { "TRACK" };
inline const juce::Identifier AUDIO_CLIPS { "AUDIO_CLIPS" };
inline const juce::Identifier AUDIO_CLIP { "AUDIO_CLIP" };
inline const juce::Identifier MIDI_CLIPS { "MIDI_CLIPS" };
// A clip can be listed by getMidiClips without having such a node; it is then implicit. An edit
// first stores all the implicit clips of the track, so code that searches only for these nodes can
// miss clips.
inline const juce::Identifier MIDI_CLIP { "MIDI_CLIP" };
inline const juce::Identifier MPC_PADS { "MPC_PADS" };
inline const juce::Identifier PAD { "PAD" };
inline const juce::Identifier INSTRUMENTS { "INSTRUMENTS" };
inline const juce::Identifier INSTRUMENT { "INSTRUMENT" };
// One child of the root holds the notes of different tracks, told apart by their c property. Notes
// are not children of their clip's node, so removing a MIDI_CLIP does not remove them:
// deleteMidiClip takes them out of here itself, in the same undo step.
inline const juce::Identifier NOTES { "NOTES" };
inline const juce::Identifier NOTE { "NOTE" };
inline const juce::Identifier MIDI_EVENTS { "MIDI_EVENTS" };
inline const juce::Identifier MIDI_EVENT { "MIDI_EVENT" };
inline const juce::Identifier FX_CHAINS { "FX_CHAINS" };
inline const juce::Identifier FX_BUS { "FX_BUS" };
inline const juce::Identifier FX_UNIT { "FX_UNIT" };
// Exists in the tree only, since a saved file carries the same values as the unit's parameters
// text. A unit whose text is not a JSON object keeps that text and gets no such child on reading,
// so a missing child does not mean that the file had no text.
inline const juce::Identifier FX_PARAMETERS { "FX_PARAMETERS" };
inline const juce::Identifier TAKES { "TAKES" };
inline const juce::Identifier TAKE_TRACK { "TAKE_TRACK" };
inline const juce::Identifier TAKE_ITEM { "TAKE_ITEM" };
inline const juce::Identifier AGENT_CHAT { "AGENT_CHAT" };
inline const juce::Identifier AGENT_THREAD { "AGENT_THREAD" };
inline const juce::Identifier AGENT_MESSAGE { "AGENT_MESSAGE" };

// PROJECT
inline const juce::Identifier version { "version" };
inline const juce::Identifier preferLiveMix { "preferLiveMix" };
// A node without this property returns a void var, which converts to false. Only hasProperty, or a
// default passed to getProperty, tells a project that never had the flag from one that stores
// false.
inline const juce::Identifier legacyTrackChannelsFixed { "legacyTrackChannelsFixed" };

// GENERATION
inline const juce::Identifier prompt { "prompt" };
// The stored type varies: setGenerationData writes an int and setGenerationBpm a double, so read
// it as a double to keep a tempo such as 92.5. LastAnalysis uses the same key, which makes the
// parent node the only thing that tells the two tempos apart.
inline const juce::Identifier bpm { "bpm" };
inline const juce::Identifier key { "key" };
inline const juce::Identifier genre { "genre" };
inline const juce::Identifier bars { "bars" };
inline const juce::Identifier masteringPreset { "masteringPreset" };
// Written together with audioPath by setGeneratedFiles, so an undoable change restores the pair in
// one step.
inline const juce::Identifier midiPath { "midiPath" };
inline const juce::Identifier audioPath { "audioPath" };
inline const juce::Identifier durationPreset { "durationPreset" };

// LastAnalysis, a child of the root: the reference analysis applied last ("bpm", "key" as above)
inline const juce::Identifier LastAnalysis { "LastAnalysis" };
inline const juce::Identifier bpmConfidence { "bpmConfidence" };
inline const juce::Identifier keyConfidence { "keyConfidence" };
inline const juce::Identifier genreConfidence { "genreConfidence" };
inline const juce::Identifier mode { "mode" };
inline const juce::Identifier estimatedGenre { "estimatedGenre" };
inline const juce::Identifier promptHints { "promptHints" };

// MIXER
inline const juce::Identifier masterVolume { "masterVolume" };
inline const juce::Identifier masterMuted { "masterMuted" };
inline const juce::Identifier returnALevel { "returnALevel" };
inline const juce::Identifier returnAMuted { "returnAMuted" };
inline const juce::Identifier returnBLevel { "returnBLevel" };
inline const juce::Identifier returnBMuted { "returnBMuted" };
inline const juce::Identifier sendReverbRoomSize { "sendReverbRoomSize" };
inline const juce::Identifier sendReverbDamping { "sendReverbDamping" };
inline const juce::Identifier mixerRevision { "mixerRevision" }; // a notification name only, never stored

// TRACK, all tracks
inline const juce::Identifier index { "index" };
// MIDI_CLIP uses this key too. Storing an implicit clip copies its listed name here, and
// renameMidiClip trims the new name and refuses one that is then empty: " Verse " is stored as
// "Verse", and a name of spaces changes nothing.
inline const juce::Identifier name { "name" };
inline const juce::Identifier trackType { "trackType" };
inline const juce::Identifier volume { "volume" };
inline const juce::Identifier pan { "pan" };
inline const juce::Identifier stereoWidth { "stereoWidth" };
inline const juce::Identifier mute { "mute" };
inline const juce::Identifier solo { "solo" };
inline const juce::Identifier sendA { "sendA" };
inline const juce::Identifier sendB { "sendB" };
inline const juce::Identifier path { "path" };

// TRACK, MIDI tracks
inline const juce::Identifier midiChannel { "midiChannel" };
inline const juce::Identifier instrumentId { "instrumentId" };
inline const juce::Identifier defaultSynthWaveform { "defaultSynthWaveform" };
inline const juce::Identifier defaultSynthAttack { "defaultSynthAttack" };
inline const juce::Identifier defaultSynthDecay { "defaultSynthDecay" };
inline const juce::Identifier defaultSynthSustain { "defaultSynthSustain" };
inline const juce::Identifier defaultSynthRelease { "defaultSynthRelease" };
inline const juce::Identifier defaultSynthCutoff { "defaultSynthCutoff" };
inline const juce::Identifier defaultSynthCutoffVelocityDelta { "defaultSynthCutoffVelocityDelta" };
inline const juce::Identifier defaultSynthLfoRate { "defaultSynthLfoRate" };
inline const juce::Identifier defaultSynthLfoDepth { "defaultSynthLfoDepth" };
inline const juce::Identifier midiProgram { "midiProgram" };
inline const juce::Identifier midiInstrumentName { "midiInstrumentName" };
inline const juce::Identifier midiSourceTrackIndex { "midiSourceTrackIndex" };
inline const juce::Identifier activeTakeNumber { "activeTakeNumber" };
inline const juce::Identifier takeRatingsRevision { "takeRatingsRevision" };
inline const juce::Identifier pluginStateBase64 { "pluginStateBase64" };
inline const juce::Identifier pluginFormat { "pluginFormat" };
inline const juce::Identifier synthMacroTone { "synthMacroTone" };
inline const juce::Identifier synthMacroResonance { "synthMacroResonance" };
inline const juce::Identifier synthMacroDrive { "synthMacroDrive" };
inline const juce::Identifier synthMacroAttack { "synthMacroAttack" };
inline const juce::Identifier synthMacroRelease { "synthMacroRelease" };
inline const juce::Identifier synthMacroGlide { "synthMacroGlide" };
inline const juce::Identifier synthMacroBreath { "synthMacroBreath" };
inline const juce::Identifier synthMacroSpace { "synthMacroSpace" };
inline const juce::Identifier synthMacroSource { "synthMacroSource" };
inline const juce::Identifier synthMacroAiBaseline { "synthMacroAiBaseline" };
inline const juce::Identifier synthUserPresetId { "synthUserPresetId" };
inline const juce::Identifier synthDeepParamsJson { "synthDeepParamsJson" };
inline const juce::Identifier mpcKitName { "mpcKitName" };
inline const juce::Identifier mpcKitPath { "mpcKitPath" };

// TRACK, audio tracks
inline const juce::Identifier audioTrackId { "audioTrackId" };
inline const juce::Identifier inputChannel { "inputChannel" };
inline const juce::Identifier stereoInput { "stereoInput" };
inline const juce::Identifier monitorMode { "monitorMode" };
inline const juce::Identifier inputTrimDb { "inputTrimDb" };
inline const juce::Identifier gainTrimDb { "gainTrimDb" };
inline const juce::Identifier hpfMode { "hpfMode" };
inline const juce::Identifier hpfCutoffHz { "hpfCutoffHz" };
inline const juce::Identifier lpfCutoffHz { "lpfCutoffHz" };
inline const juce::Identifier phaseInvert { "phaseInvert" };
inline const juce::Identifier armed { "armed" };

// AUDIO_CLIP and MIDI_CLIP
inline const juce::Identifier clipId { "clipId" };
inline const juce::Identifier startBeats { "startBeats" };
inline const juce::Identifier endBeats { "endBeats" };
inline const juce::Identifier recordedBpm { "recordedBpm" };
inline const juce::Identifier sourceOffsetSeconds { "sourceOffsetSeconds" };
inline const juce::Identifier durationSeconds { "durationSeconds" };
inline const juce::Identifier gainDb { "gainDb" };
inline const juce::Identifier fadeInSeconds { "fadeInSeconds" };
inline const juce::Identifier fadeOutSeconds { "fadeOutSeconds" };
// A separate text from a track's mute and a pad's padMuted, so reading a clip with either of those
// finds nothing. Setting a clip to the state it already has returns before an undo step is opened.
inline const juce::Identifier clipMuted { "clipMuted" };
// An implicit clip gets a 64-bit 0 here when it is stored. Split and duplicated clips keep the
// source's value, because their nodes start as a copy of the source node.
inline const juce::Identifier colour { "colour" };
inline const juce::Identifier loopEnabled { "loopEnabled" };
inline const juce::Identifier loopStartFrac { "loopStartFrac" };
inline const juce::Identifier loopEndFrac { "loopEndFrac" };
// The text is the same as padReverse, and only the C++ names differ, as one namespace cannot
// declare a name twice. The values do not collide because they sit on different nodes.
inline const juce::Identifier clipReverse { "reverse" };

// NOTE: the note keys are one letter to keep large projects small
inline const juce::Identifier n { "n" };
// Start in beats on the song's timeline, not relative to the clip, so moving a clip must shift its
// notes as well. Moving a clip of 4..8 by -6 is held to -4, which puts the clip at 0..4 and a note
// at 5 at beat 1.
inline const juce::Identifier s { "s" };
// Length in beats; a split reads a negative one as 0. A note at 3 with length 2, split at 4, keeps
// length 1 and gains a tail at 4 with length 1. A rest shorter than 0.03125 gets no tail.
inline const juce::Identifier l { "l" };
inline const juce::Identifier v { "v" };
// Compared with the track index when a clip's notes are gathered. A note without it reads as -1
// and belongs to no clip being edited, as the edits refuse negative track indices.
inline const juce::Identifier c { "c" };

// MIDI_EVENT
inline const juce::Identifier eventType { "eventType" };
inline const juce::Identifier controller { "controller" };
inline const juce::Identifier value { "value" };

// FX_BUS and FX_UNIT
inline const juce::Identifier bus { "bus" };
inline const juce::Identifier id { "id" };
// An ordinary property, separate from the node type that hasType tests: for a unit that one is
// FX_UNIT, whatever is stored here.
inline const juce::Identifier type { "type" };
inline const juce::Identifier displayName { "displayName" };
inline const juce::Identifier enabled { "enabled" };
inline const juce::Identifier parameters { "parameters" }; // the file's JSON text; FX_PARAMETERS in the tree

// MPC_PADS and PAD
inline const juce::Identifier playbackTrack { "playbackTrack" };
inline const juce::Identifier trackMuteMasks { "trackMuteMasks" };
inline const juce::Identifier midiNote { "midiNote" };
inline const juce::Identifier keyCode { "keyCode" };
inline const juce::Identifier sourceType { "sourceType" };
inline const juce::Identifier samplePath { "samplePath" };
inline const juce::Identifier rootNote { "rootNote" };
inline const juce::Identifier tune { "tune" };
inline const juce::Identifier muteGroup { "muteGroup" };
inline const juce::Identifier playMode { "playMode" };
inline const juce::Identifier polyphonyMode { "polyphonyMode" };
inline const juce::Identifier padMuted { "padMuted" };
// Compares equal to clipReverse, so a listener that receives this property must check the node's
// type to know whether a pad or a clip changed.
inline const juce::Identifier padReverse { "reverse" };
inline const juce::Identifier sliceStartSample { "sliceStartSample" };
inline const juce::Identifier sliceEndSample { "sliceEndSample" };
inline const juce::Identifier sampleStartFrac { "sampleStartFrac" };
inline const juce::Identifier sampleEndFrac { "sampleEndFrac" };
inline const juce::Identifier attackMs { "attackMs" };
inline const juce::Identifier decayMs { "decayMs" };
inline const juce::Identifier releaseMs { "releaseMs" };
inline const juce::Identifier filterCutoffHz { "filterCutoffHz" };
// The numbering starts at 0, so the fourth property is muteTarget3.
inline const juce::Identifier muteTarget0 { "muteTarget0" };
inline const juce::Identifier muteTarget1 { "muteTarget1" };
inline const juce::Identifier muteTarget2 { "muteTarget2" };
inline const juce::Identifier muteTarget3 { "muteTarget3" };

// TAKE_TRACK and TAKE_ITEM
inline const juce::Identifier trackIndex { "trackIndex" };
inline const juce::Identifier baseName { "baseName" };
inline const juce::Identifier takeNumber { "takeNumber" };
inline const juce::Identifier takeId { "takeId" };
inline const juce::Identifier originalTrackName { "originalTrackName" };
inline const juce::Identifier takeRating { "takeRating" };

// AGENT_CHAT, AGENT_THREAD and AGENT_MESSAGE
inline const juce::Identifier activeThreadId { "activeThreadId" };
inline const juce::Identifier attachContext { "attachContext" };
inline const juce::Identifier threadId { "threadId" };
inline const juce::Identifier title { "title" };
inline const juce::Identifier providerId { "providerId" };
inline const juce::Identifier agencyMode { "agencyMode" };
inline const juce::Identifier updatedAt { "updatedAt" };
inline const juce::Identifier role { "role" };
inline const juce::Identifier body { "body" };
inline const juce::Identifier suggestedPrompt { "suggestedPrompt" };
// A message without this property converts to 0 when read, so a count that was never stored looks
// like a stored 0 unless hasProperty is asked.
inline const juce::Identifier inputTokens { "inputTokens" };
inline const juce::Identifier outputTokens { "outputTokens" };
inline const juce::Identifier totalTokens { "totalTokens" };
inline const juce::Identifier tokensEstimated { "tokensEstimated" };
inline const juce::Identifier toolActivitiesJson { "toolActivitiesJson" };
inline const juce::Identifier actionCardsJson { "actionCardsJson" };
inline const juce::Identifier dawActionsJson { "dawActionsJson" };
inline const juce::Identifier regenerationRevertJson { "regenerationRevertJson" };
inline const juce::Identifier actionsApplied { "actionsApplied" };
inline const juce::Identifier actionsAppliedCount { "actionsAppliedCount" };
// Not interchangeable with durationPreset: identifiers match on their whole text, so a lookup with
// one never finds a value stored under the other.
inline const juce::Identifier durationPresetId { "durationPresetId" };

} // namespace Project::IDs
