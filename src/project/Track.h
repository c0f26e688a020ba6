#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Project
{
/** A typed view of one "TRACK" node. Getters carry the defaults, so every reader agrees on them;
    values read from a file are text, and the var conversions here handle that. Cheap to copy. */
class Track
{
public:
    Track() = default;
    explicit Track (juce::ValueTree trackNode);

    bool isValid() const noexcept { return node.isValid(); }

    int getIndex() const;                  // -1 when absent
    juce::String getName() const;
    bool isAudio() const;
    double getVolume() const;
    double getPan() const;
    double getStereoWidth() const;
    bool isMuted() const;
    bool isSoloed() const;
    double getSendLevel (int send) const;  // send 0 is A, 1 is B; 0 for any other
    int getMidiChannel() const;            // -1 when absent
    juce::String getInstrumentId() const;  // empty for an audio track
    int getAudioTrackId() const;           // -1 when absent

    void setName (const juce::String& name, juce::UndoManager* undoManager);

private:
    juce::ValueTree node;
};
} // namespace Project
