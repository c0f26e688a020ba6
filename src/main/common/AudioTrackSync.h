#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

namespace Project
{
class ProjectState;
}

namespace hxv
{
class AudioEngine;
struct AudioClipInfo;
struct AudioTrackState;
}

/** The audio track's settings as the project stores them, with the defaults of missing values. */
hxv::AudioTrackState audioTrackStateFromTree (const juce::ValueTree& track);

/** One clip as the project stores it; a relative path resolves against the project folder when
    that folder exists, and stays as stored otherwise. */
hxv::AudioClipInfo audioClipInfoFromTree (const juce::ValueTree& clip, const juce::File& projectFolder);

/** What a clip's file was when it was last decoded, by track id and clip id. */
struct ClipFileStamp
{
    juce::String path;
    juce::Time modified;
    juce::int64 size = -1;
};

using ClipFileStamps = std::map<juce::String, ClipFileStamp>;

/** Copies every audio track with an id above 0, its clips and its effect chain into the audio-track
    engine. Adds and updates only. projectFolder is the open project's folder, or none. A clip keeps
    its decoded audio while its path stays; with stamps given, a file rewritten in place (a new
    time or size) is decoded again. A clip without an id gets one from its place in the track, so
    every sync finds it again. Message thread. */
void syncAudioTracksToEngine (Project::ProjectState& project, hxv::AudioEngine& engine, const juce::File& projectFolder,
                              ClipFileStamps* stamps = nullptr);

