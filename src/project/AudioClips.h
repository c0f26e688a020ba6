#pragma once

/*  The audio tracks' clips and their own settings, kept in the tree: each clip's file, place,
    source window, gain, fades, mute, colour and looplet, and each audio track's filter cutoffs and
    gain trim.

    What it owns: the "AUDIO_CLIPS" nodes of the audio tracks and those track properties, with the
    rules that bound them (a clip's gain, a cutoff, the shortest half of a split). Each clip edit is
    a named undo step; a knob joins the open step of its gesture.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;

class AudioClips
{
public:
    explicit AudioClips (ProjectState& owner) : project (owner) {}

    juce::ValueTree findAudioClip (const juce::String& clipId) const;
    juce::ValueTree getTrackByAudioTrackId (int audioTrackId) const;
    juce::ValueTree getOrCreateAudioClips (juce::ValueTree track);
    bool getAudioClipLooplet (const juce::String& clipId, bool& loopEnabled, float& loopStart, float& loopEnd,
                              bool& reverse) const;
    float getAudioTrackHpfCutoffHz (int trackIndex) const;
    float getAudioTrackLpfCutoffHz (int trackIndex) const;
    float getAudioTrackGainTrimDb (int trackIndex) const;
    bool setAudioTrackParameter (int trackIndex, const juce::Identifier& property, const juce::var& value);
    /** A step of its own, or (newStep false) in the open step of the gesture that turns the knob. */
    void setAudioTrackFilterCutoffs (int trackIndex, float highPassHz, float lowPassHz, bool newStep = true);
    /** A step of its own, or (newStep false) in the open step of the gesture that turns the knob. */
    void setAudioTrackGainTrim (int trackIndex, float gainDb, bool newStep = true);
    juce::ValueTree addAudioClip (int trackIndex, const juce::String& clipId, const juce::String& name,
                                  const juce::String& path, double startBeats, double recordedBpm,
                                  double sourceOffsetSeconds, double durationSeconds, float gainDb,
                                  double fadeInSeconds, double fadeOutSeconds, bool clipMuted, juce::uint32 colour,
                                  bool beginTransaction);
    bool deleteAudioClip (const juce::String& clipId);
    bool setAudioClipMuted (const juce::String& clipId, bool muted);
    /** A step of its own, or (newStep false) in the open step of the gesture that turns the knob. */
    bool setAudioClipGain (const juce::String& clipId, float gainDb, bool newStep = true);
    bool setAudioClipFades (const juce::String& clipId, double fadeInSeconds, double fadeOutSeconds);
    juce::ValueTree duplicateAudioClip (const juce::String& clipId, double newStartBeats);
    bool splitAudioClip (const juce::String& clipId, double splitBeat, double tempoBpm);
    bool trimAudioClip (const juce::String& clipId, double startBeats, double sourceOffsetSeconds,
                        double durationSeconds);
    bool moveAudioClip (const juce::String& clipId, double startBeats);
    void setAudioClipLooplet (int trackIndex, const juce::String& clipId, bool loopEnabled, float loopStart,
                              float loopEnd, bool reverse);
    void setAudioClipLoopletByNumber (int trackIndex, int clipNumber, bool loopEnabled, float loopStart,
                                      float loopEnd, bool reverse);

private:
    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClips)
};
} // namespace Project
