#pragma once

#include <juce_core/juce_core.h>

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
};

/** One finished take: the track it was recorded on and its clip. */
struct RecordedTake
{
    int trackId = -1;
    AudioClipInfo clip;
};
} // namespace hxv
