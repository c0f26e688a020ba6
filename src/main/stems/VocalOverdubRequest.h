#pragma once

#include "backend/AgentAction.h"
#include "backend/JsonRpcClient.h"
#include "backend/ScorePlanRequest.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace Project
{
class ProjectState;
}

/** The vocal overdub request and what its reply says: pure, any thread (the project lookups read
    the tree, so those on the message thread). */

/** An AUDIO_CLIP's file as a full path when it names an existing file, else empty. A relative path
    resolves against the base folder when that is an existing folder, else against the working one. */
juce::String resolveClipAudioFile (const juce::ValueTree& clip, const juce::File& baseFolder);

/** The newest audio clip whose file exists: the selected audio track's last clip first, then the
    last clip of the last audio track that has one. Empty when there is none. */
juce::String findLatestRecordedAudioClip (const Project::ProjectState& project, int selectedTrack,
                                          const juce::File& baseFolder);

/** What the request is built from. */
struct VocalOverdubInputs
{
    juce::String wavPath;
    juce::String genreId;
    int tempo = 0;
    juce::String promptText;
    int totalBars = 0;
    juce::var dawState;
};

ScorePlanRequest buildVocalOverdubRequest (const VocalOverdubInputs& inputs);

/** What the component does with a reply. */
struct VocalOverdubOutcome
{
    bool ok = false;
    std::vector<AgentAction> actions;
    juce::String statusText;   // empty when the actions set their own status
    juce::String panelTitle;
    juce::String panelText;
};

VocalOverdubOutcome readVocalOverdubReply (const JsonRpcResponse& reply, bool withTake);
