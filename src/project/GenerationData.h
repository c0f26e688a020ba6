#pragma once

/*  What the last generation asked for and gave: the "GENERATION" node's prompt, tempo, key and
    genre, and the MIDI and audio files the song came with.

    What it owns: those properties. Each setter is an undoable step of its own, unless `undoable`
    is false: then it joins no step, for data a song or file brings with it rather than an edit
    of the user's. The tempo the song's timeline sets joins none.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
class ProjectState;

class GenerationData
{
public:
    explicit GenerationData (ProjectState& owner) : project (owner) {}

    void setGenerationData (const juce::String& prompt, int bpm, const juce::String& key, const juce::String& genre,
                            bool undoable = true);
    void setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath, bool undoable = true);
    /** Clamped to 30..300 BPM; 120 for a tempo that is not one. */
    void setGenerationBpm (double bpm);

    /** The song's own tempo, or the fallback (clamped to 30..300, 120 when not a tempo) when it
        holds none. */
    double getBpm (double fallback) const;
    /** True when the song holds a tempo of its own that getBpm returns. */
    bool hasStoredBpm() const;

private:
    ProjectState& project;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenerationData)
};
} // namespace Project
