#pragma once

/*  The project's mix as the tree keeps it: the master's and the aux returns' mute and level, the
    send reverb's shape, each track's mute, solo, volume, pan, sends and stereo width, and whether
    the song plays its live mix or its master reference.

    What it owns: those properties of the "MIXER" node and its tracks, the project's live-mix
    choice, and the rules that bound them (a level or gain is clamped, a non-finite value never
    reaches the tree). A mute or solo is a named undo step; a fader or knob joins the open step of
    its gesture.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;

class MixerSettings
{
public:
    explicit MixerSettings (ProjectState& owner) : project (owner) {}

    bool isMasterMuted() const;
    float getMasterVolume() const;
    bool isAuxReturnMuted (int auxReturn) const;
    float getAuxReturnLevel (int auxReturn) const;
    void setMasterMuted (bool shouldBeMuted);
    void setMasterVolume (float gain);
    void setAuxReturnMuted (int auxReturn, bool shouldBeMuted);
    void setAuxReturnLevel (int auxReturn, float gain);
    /** The send reverb's room size and damping a song chose, or the fallbacks when it chose none. */
    float getSendReverbRoomSize (float fallback) const;
    float getSendReverbDamping (float fallback) const;
    /** Part of the song that sets it, so no undo step of its own. */
    void setSendReverbShape (float roomSize, float damping);
    void setTrackMute (int trackIndex, bool shouldBeMuted);
    void setTrackSolo (int trackIndex, bool shouldBeSoloed);
    void setTrackVolume (int trackIndex, float gain);
    void setTrackPan (int trackIndex, float pan);
    void setTrackSend (int trackIndex, int send, float level);
    void setTrackStereoWidth (int trackIndex, float width);

    /** True when the song plays its live mix rather than its master reference. */
    bool getPreferLiveMix() const;
    void setPreferLiveMix (bool shouldPreferLiveMix);

private:
    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerSettings)
};
} // namespace Project
