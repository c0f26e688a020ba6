#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hxv
{
/** One audio clip as the project and the views describe it; copied in and out of the engine. */
struct AudioClipInfo
{
    juce::String clipId;
    juce::String name;
    juce::String path;
    double startBeats = 0.0;
    double recordedBpm = 120.0; // not used for playback speed
    double sourceOffsetSeconds = 0.0;
    double durationSeconds = 0.0; // 0 or less plays to the end of the file
    float gainDb = 0.0f;
    double fadeInSeconds = 0.0;
    double fadeOutSeconds = 0.0;
    bool clipMuted = false;
    juce::uint32 colour = 0xff2ec4b6;
    bool loopEnabled = false;
    float loopStartFrac = 0.0f;
    float loopEndFrac = 1.0f;
    bool reverse = false;

    /** Moves the left edge to newStartBeat while the audio stays where it is on the timeline;
        returns fadeIn + fadeOut after clamping. */
    double trimStart (double newStartBeat, double bpm, double sourceLengthSeconds, double minLengthSeconds);
    /** Sets the length, kept inside the source; returns fadeIn + fadeOut after clamping. */
    double trimEnd (double newDurationSeconds, double sourceLengthSeconds, double minLengthSeconds);
    /** Keeps both fades inside length, shortening the other one when they overlap. */
    double clampFades (double lengthSeconds, bool keepFadeIn);
};

/** The two halves of a split clip; a failed split has ok false and two default records. */
struct ClipSplitResult
{
    bool ok = false;
    AudioClipInfo left, right;
};

/** True when both name the same file: identical text, or the same absolute file. */
bool isSamePath (const juce::String& a, const juce::String& b);

/** A new clip id: a random UUID as 32 lower-case hexadecimal digits. */
juce::String makeClipId();

/** A take being recorded, as the arrangement draws it while it grows. */
struct LiveRecordingInfo
{
    int trackId = -1;
    double startBeat = 0.0;
    double bpm = 120.0;
    double secondsRecorded = 0.0;
    std::vector<float> peaks; // one per 20 ms
};

/** One finished take: the track it was recorded on and its clip. */
struct RecordedTake
{
    int trackId = -1;
    AudioClipInfo clip;
};
} // namespace hxv
