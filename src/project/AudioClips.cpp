#include "project/AudioClips.h"

#include "project/ProjectState.h"

#include "project/AudioClipRules.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace Project
{
namespace
{
constexpr double minimumSplitSeconds = 0.05; // each half of a split keeps at least this much audio

juce::String makeClipId()
{
    return juce::Uuid().toString(); // 32 lower-case hex digits, no dashes
}

float clampClipGainDb (float db) { return juce::jlimit (-60.0f, 24.0f, db); }

juce::ValueTree findAudioTrackByIndex (const juce::ValueTree& mixer, int trackIndex)
{
    for (const auto& child : mixer)
        if (isAudioTrack (child) && (int) child.getProperty (IDs::index, -1) == trackIndex)
            return child;

    return {};
}
} // namespace

void normaliseAudioClipLoopWindow (float& start, float& end)
{
    start = (!std::isfinite (start) || start < 0.0f) ? 0.0f : juce::jmin (start, 0.99f);
    end = !std::isfinite (end) ? 1.0f : (end < 0.01f ? 0.01f : juce::jmin (end, 1.0f));

    if (end <= start + 0.005f)
        end = juce::jmin (start + 0.01f, 1.0f);

    if (end <= start + 0.005f)
    {
        start = 0.0f;
        end = 1.0f;
    }
}

float clampHighPassCutoffHz (float hz)
{
    if (!std::isfinite (hz) || hz <= 0.0f)
        return 0.0f;

    return juce::jlimit (20.0f, 2000.0f, hz);
}

float clampLowPassCutoffHz (float hz)
{
    if (!std::isfinite (hz))
        return 20000.0f;

    return juce::jlimit (400.0f, 20000.0f, hz);
}

float clampGainTrimDb (float db)
{
    if (!std::isfinite (db))
        return 0.0f;

    return juce::jlimit (-24.0f, 24.0f, db);
}

//==============================================================================
juce::ValueTree AudioClips::findAudioClip (const juce::String& clipId) const
{
    if (clipId.isEmpty())
        return {};

    for (const auto& track : project.getMixerNode())
    {
        if (!isAudioTrack (track))
            continue;

        for (const auto& clip : track.getChildWithName (IDs::AUDIO_CLIPS))
            if (clip.hasType (IDs::AUDIO_CLIP) && clip.getProperty (IDs::clipId).toString() == clipId)
                return clip;
    }

    return {};
}

juce::ValueTree AudioClips::getTrackByAudioTrackId (int audioTrackId) const
{
    for (const auto& track : project.getMixerNode())
        if (isAudioTrack (track) && (int) track.getProperty (IDs::audioTrackId, -1) == audioTrackId)
            return track;

    return {};
}

juce::ValueTree AudioClips::getOrCreateAudioClips (juce::ValueTree track)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!isAudioTrack (track))
        return {};

    auto clips = track.getOrCreateChildWithName (IDs::AUDIO_CLIPS, nullptr);

    return clips;
}

bool AudioClips::getAudioClipLooplet (
    const juce::String& clipId, bool& loopEnabled, float& loopStart, float& loopEnd, bool& reverse) const
{
    loopEnabled = false;
    loopStart = 0.0f;
    loopEnd = 1.0f;
    reverse = false;

    const auto clip = findAudioClip (clipId);

    if (!clip.isValid())
        return false;

    loopEnabled = clip.getProperty (IDs::loopEnabled, false);
    loopStart = (float) (double) clip.getProperty (IDs::loopStartFrac, 0.0);
    loopEnd = (float) (double) clip.getProperty (IDs::loopEndFrac, 1.0);
    reverse = clip.getProperty (IDs::clipReverse, false);
    normaliseAudioClipLoopWindow (loopStart, loopEnd);
    return true;
}

float AudioClips::getAudioTrackHpfCutoffHz (int trackIndex) const
{
    const auto track = project.getTracks().getTrack (trackIndex);
    return isAudioTrack (track)
               ? clampHighPassCutoffHz ((float) (double) track.getProperty (IDs::hpfCutoffHz, 0.0))
               : 0.0f;
}

float AudioClips::getAudioTrackLpfCutoffHz (int trackIndex) const
{
    const auto track = project.getTracks().getTrack (trackIndex);
    return isAudioTrack (track)
               ? clampLowPassCutoffHz ((float) (double) track.getProperty (IDs::lpfCutoffHz, 20000.0))
               : 20000.0f;
}

float AudioClips::getAudioTrackGainTrimDb (int trackIndex) const
{
    const auto track = project.getTracks().getTrack (trackIndex);
    return isAudioTrack (track) ? clampGainTrimDb ((float) (double) track.getProperty (IDs::gainTrimDb, 0.0))
                                : 0.0f;
}

//==============================================================================
bool AudioClips::setAudioTrackParameter (int trackIndex,
                                           const juce::Identifier& property,
                                           const juce::var& value)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = findAudioTrackByIndex (project.getMixerNode(), trackIndex);

    if (!track.isValid())
        return false;

    project.undoManager.beginNewTransaction ("Update Audio Track Parameter");
    track.setProperty (property, value, &project.undoManager);
    return true;
}

void AudioClips::setAudioTrackFilterCutoffs (int trackIndex, float highPassHz, float lowPassHz, bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = project.getTracks().getTrack (trackIndex);

    if (!isAudioTrack (track))
        return;

    if (newStep)
        project.undoManager.beginNewTransaction ("Set Audio Track Filter Cutoffs");

    track.setProperty (IDs::hpfCutoffHz, (double) clampHighPassCutoffHz (highPassHz), &project.undoManager);
    track.setProperty (IDs::lpfCutoffHz, (double) clampLowPassCutoffHz (lowPassHz), &project.undoManager);
}

void AudioClips::setAudioTrackGainTrim (int trackIndex, float gainDb, bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = project.getTracks().getTrack (trackIndex);

    if (!isAudioTrack (track))
        return;

    if (newStep)
        project.undoManager.beginNewTransaction ("Set Audio Track Gain Trim");

    track.setProperty (IDs::gainTrimDb, (double) clampGainTrimDb (gainDb), &project.undoManager);
}

//==============================================================================
juce::ValueTree AudioClips::addAudioClip (int trackIndex,
                                            const juce::String& clipId,
                                            const juce::String& name,
                                            const juce::String& path,
                                            double startBeats,
                                            double recordedBpm,
                                            double sourceOffsetSeconds,
                                            double durationSeconds,
                                            float gainDb,
                                            double fadeInSeconds,
                                            double fadeOutSeconds,
                                            bool clipMuted,
                                            juce::uint32 colour,
                                            bool beginTransaction)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto track = project.getTracks().getTrack (trackIndex);

    if (!isAudioTrack (track))
        return {};

    auto clips = getOrCreateAudioClips (track);

    juce::ValueTree clip (IDs::AUDIO_CLIP);
    clip.setProperty (IDs::clipId, clipId.isNotEmpty() ? clipId : makeClipId(), nullptr);
    clip.setProperty (IDs::name, name, nullptr);
    clip.setProperty (IDs::path, path, nullptr);
    clip.setProperty (IDs::startBeats, juce::jmax (0.0, startBeats), nullptr);
    clip.setProperty (IDs::recordedBpm, recordedBpm > 0.0 ? recordedBpm : 120.0, nullptr);
    clip.setProperty (IDs::sourceOffsetSeconds, juce::jmax (0.0, sourceOffsetSeconds), nullptr);
    clip.setProperty (IDs::durationSeconds, juce::jmax (0.0, durationSeconds), nullptr);
    clip.setProperty (IDs::gainDb, (double) clampClipGainDb (gainDb), nullptr);
    clip.setProperty (IDs::fadeInSeconds, juce::jmax (0.0, fadeInSeconds), nullptr);
    clip.setProperty (IDs::fadeOutSeconds, juce::jmax (0.0, fadeOutSeconds), nullptr);
    clip.setProperty (IDs::clipMuted, clipMuted, nullptr);
    clip.setProperty (IDs::colour, (juce::int64) colour, nullptr);
    clip.setProperty (IDs::loopEnabled, false, nullptr);
    clip.setProperty (IDs::loopStartFrac, 0.0, nullptr);
    clip.setProperty (IDs::loopEndFrac, 1.0, nullptr);
    clip.setProperty (IDs::clipReverse, false, nullptr);

    if (beginTransaction)
        project.undoManager.beginNewTransaction ("Add Audio Clip");

    clips.appendChild (clip, &project.undoManager);
    return clip;
}

bool AudioClips::deleteAudioClip (const juce::String& clipId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);
    auto parent = clip.getParent();

    if (!clip.isValid() || !parent.isValid())
        return false;

    project.undoManager.beginNewTransaction ("Delete Audio Clip");
    parent.removeChild (clip, &project.undoManager);
    return true;
}

bool AudioClips::setAudioClipMuted (const juce::String& clipId, bool muted)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);

    if (!clip.isValid())
        return false;

    project.undoManager.beginNewTransaction ("Toggle Audio Clip Mute");
    clip.setProperty (IDs::clipMuted, muted, &project.undoManager);
    return true;
}

bool AudioClips::setAudioClipGain (const juce::String& clipId, float gainDb, bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);

    if (!clip.isValid())
        return false;

    if (newStep)
        project.undoManager.beginNewTransaction ("Set Audio Clip Gain");

    clip.setProperty (IDs::gainDb, (double) clampClipGainDb (gainDb), &project.undoManager);
    return true;
}

bool AudioClips::setAudioClipFades (const juce::String& clipId, double fadeInSeconds, double fadeOutSeconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);

    if (!clip.isValid())
        return false;

    const double duration = juce::jmax (0.0, (double) clip.getProperty (IDs::durationSeconds, 0.0));
    double fadeIn = juce::jmax (0.0, fadeInSeconds);
    double fadeOut = juce::jmax (0.0, fadeOutSeconds);

    if (duration > 0.0)
    {
        fadeIn = juce::jmin (fadeIn, duration);
        fadeOut = juce::jmin (fadeOut, duration);

        if (fadeIn + fadeOut > duration)
            fadeOut = juce::jmax (duration - fadeIn, 0.0); // the fade-in wins where they overlap
    }

    project.undoManager.beginNewTransaction ("Set Audio Clip Fades");
    clip.setProperty (IDs::fadeInSeconds, fadeIn, &project.undoManager);
    clip.setProperty (IDs::fadeOutSeconds, fadeOut, &project.undoManager);
    return true;
}

juce::ValueTree AudioClips::duplicateAudioClip (const juce::String& clipId, double newStartBeats)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);
    auto parent = clip.getParent();

    if (!clip.isValid() || !parent.isValid())
        return {};

    auto copy = clip.createCopy();
    copy.setProperty (IDs::clipId, makeClipId(), nullptr);
    copy.setProperty (IDs::startBeats, juce::jmax (0.0, newStartBeats), nullptr);

    project.undoManager.beginNewTransaction ("Duplicate Audio Clip");
    parent.appendChild (copy, &project.undoManager);
    return copy;
}

bool AudioClips::splitAudioClip (const juce::String& clipId, double splitBeat, double tempoBpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);
    auto parent = clip.getParent();

    if (!clip.isValid() || !parent.isValid())
        return false;

    const double tempo = tempoBpm > 0.0 ? juce::jlimit (20.0, 320.0, tempoBpm) : 120.0; // NaN fails "> 0" too
    const double secondsPerBeat = 60.0 / tempo;

    const double start = clip.getProperty (IDs::startBeats, 0.0);
    const double offset = juce::jmax (0.0, (double) clip.getProperty (IDs::sourceOffsetSeconds, 0.0));
    const double duration = juce::jmax (0.0, (double) clip.getProperty (IDs::durationSeconds, 0.0));
    const double fadeIn = clip.getProperty (IDs::fadeInSeconds, 0.0);
    const double fadeOut = clip.getProperty (IDs::fadeOutSeconds, 0.0);

    const double left = (splitBeat - start) * secondsPerBeat;
    const double right = duration - left;

    if (!(left >= minimumSplitSeconds && right >= minimumSplitSeconds))
        return false;

    auto secondHalf = clip.createCopy();
    secondHalf.setProperty (IDs::clipId, makeClipId(), nullptr);
    secondHalf.setProperty (IDs::startBeats, splitBeat, nullptr);
    secondHalf.setProperty (IDs::sourceOffsetSeconds, offset + left, nullptr);
    secondHalf.setProperty (IDs::durationSeconds, right, nullptr);
    secondHalf.setProperty (IDs::fadeInSeconds, 0.0, nullptr);
    secondHalf.setProperty (IDs::fadeOutSeconds, juce::jlimit (0.0, right, fadeOut), nullptr);

    project.undoManager.beginNewTransaction ("Split Audio Clip");
    clip.setProperty (IDs::durationSeconds, left, &project.undoManager);
    clip.setProperty (IDs::fadeInSeconds, juce::jlimit (0.0, left, fadeIn), &project.undoManager);
    clip.setProperty (IDs::fadeOutSeconds, 0.0, &project.undoManager);
    parent.appendChild (secondHalf, &project.undoManager);
    return true;
}

bool AudioClips::trimAudioClip (const juce::String& clipId,
                                  double startBeats,
                                  double sourceOffsetSeconds,
                                  double durationSeconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);

    if (!clip.isValid())
        return false;

    const double duration = juce::jmax (0.0, durationSeconds);
    const double fadeIn = juce::jlimit (0.0, duration, (double) clip.getProperty (IDs::fadeInSeconds, 0.0));
    const double fadeOut = juce::jlimit (0.0, duration, (double) clip.getProperty (IDs::fadeOutSeconds, 0.0));

    project.undoManager.beginNewTransaction ("Trim Audio Clip");
    clip.setProperty (IDs::startBeats, juce::jmax (0.0, startBeats), &project.undoManager);
    clip.setProperty (IDs::sourceOffsetSeconds, juce::jmax (0.0, sourceOffsetSeconds), &project.undoManager);
    clip.setProperty (IDs::durationSeconds, duration, &project.undoManager);
    clip.setProperty (IDs::fadeInSeconds, fadeIn, &project.undoManager);
    clip.setProperty (IDs::fadeOutSeconds,
                      fadeIn + fadeOut <= duration ? fadeOut : juce::jmax (duration - fadeIn, 0.0),
                      &project.undoManager);
    return true;
}

bool AudioClips::moveAudioClip (const juce::String& clipId, double startBeats)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto clip = findAudioClip (clipId);

    if (!clip.isValid())
        return false;

    project.undoManager.beginNewTransaction ("Move Audio Clip");
    clip.setProperty (IDs::startBeats, juce::jmax (0.0, startBeats), &project.undoManager);
    return true;
}

//==============================================================================
namespace
{
void writeLooplet (juce::ValueTree clip,
                   juce::UndoManager& undoManager,
                   bool loopEnabled,
                   float loopStart,
                   float loopEnd,
                   bool reverse)
{
    normaliseAudioClipLoopWindow (loopStart, loopEnd);
    undoManager.beginNewTransaction ("Set Audio Clip Looplet");
    clip.setProperty (IDs::loopEnabled, loopEnabled, &undoManager);
    clip.setProperty (IDs::loopStartFrac, (double) loopStart, &undoManager);
    clip.setProperty (IDs::loopEndFrac, (double) loopEnd, &undoManager);
    clip.setProperty (IDs::clipReverse, reverse, &undoManager);
}
} // namespace

void AudioClips::setAudioClipLooplet (int trackIndex,
                                        const juce::String& clipId,
                                        bool loopEnabled,
                                        float loopStart,
                                        float loopEnd,
                                        bool reverse)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::ValueTree clip;
    const auto track = project.getTracks().getTrack (trackIndex);

    if (isAudioTrack (track))
        for (const auto& child : track.getChildWithName (IDs::AUDIO_CLIPS))
            if (child.hasType (IDs::AUDIO_CLIP) && child.getProperty (IDs::clipId).toString() == clipId)
            {
                clip = child;
                break;
            }

    if (!clip.isValid())
        clip = findAudioClip (clipId);

    if (clip.isValid())
        writeLooplet (clip, project.undoManager, loopEnabled, loopStart, loopEnd, reverse);
}

void AudioClips::setAudioClipLoopletByNumber (
    int trackIndex, int clipNumber, bool loopEnabled, float loopStart, float loopEnd, bool reverse)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto track = project.getTracks().getTrack (trackIndex);

    if (!isAudioTrack (track) || clipNumber < 0)
        return;

    const auto clips = track.getChildWithName (IDs::AUDIO_CLIPS);
    const auto numberText = juce::String (clipNumber);
    juce::ValueTree byId, byPosition;
    int position = 0;

    for (const auto& child : clips)
    {
        if (!child.hasType (IDs::AUDIO_CLIP))
            continue;

        if (!byId.isValid() && child.getProperty (IDs::clipId).toString() == numberText)
            byId = child;

        if (position++ == clipNumber)
            byPosition = child;
    }

    auto clip = byId.isValid() ? byId : byPosition;

    if (clip.isValid())
        writeLooplet (clip, project.undoManager, loopEnabled, loopStart, loopEnd, reverse);
}
} // namespace Project
