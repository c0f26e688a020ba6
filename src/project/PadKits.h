#pragma once

/*  The pad kits, kept in the tree: each pad track's sixteen pads with its kit's name and file, and
    the project's own kit that a stem chop fills (its playback slot and mute masks).

    What it owns: the "MPC_PADS" nodes of the tracks and of the project, and the tracks' kit name
    and kit path; PadNodes.h is how a pad is written into and read from its node. A chop is one
    named undo step; a kit store joins whatever step its caller has open.

    Threads: the message thread only.
*/

#include "project/PadNodes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace Project
{
class ProjectState;

/** Sixteen pads, element i for pad i. */
class PadKits
{
public:
    explicit PadKits (ProjectState& owner) : project (owner) {}

    void setTrackPadKit (int trackIndex, const std::array<hxv::MpcPadSettings, padsPerKit>& pads,
                         const juce::String& kitName, const juce::String& kitPath, juce::UndoManager* undo);
    /** One "Chop Stem to 16 Pads" step; false only when the track to be created could not be made.
        trackIndex comes in as the track to reuse and goes out as the track used (-1 for none). */
    bool chopStemToPads (const std::array<hxv::MpcPadSettings, padsPerKit>& pads, int playbackSlot,
                         const juce::String& muteMasks, bool createTrack, const juce::String& trackName,
                         int& trackIndex, int& channel, const juce::String& kitName, const juce::String& kitPath);
    juce::ValueTree getOrCreateProjectPadKit();

private:
    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadKits)
};
} // namespace Project
