#pragma once

#include <juce_core/juce_core.h>

namespace Project
{
/** What a stored "Regeneration Complete" card needs for its Revert once the session that made it
    is gone: the files and settings from before the regeneration, and the bars and tracks it redid. */
struct RegenerationRevertRecord
{
    bool present = false;               // the card offered Revert
    juce::String midiPath, audioPath;   // absolute
    int bpm = 0;
    juce::String genre, key, mode, prompt;
    bool midiSequenceMode = false;
    int startBar = 0, endBar = 0;       // 0-based first bar, exclusive end
    juce::StringArray tracks;
    bool reverted = false;

    /** True when either earlier file is still on disk. */
    bool previousFilesExist() const;

    juce::var toVar() const;
    /** Anything but an object gives a record that is not present. */
    static RegenerationRevertRecord fromVar (const juce::var& value);

    /** One-line JSON of the record; empty text when it is not present. */
    juce::String toJson() const;
    static RegenerationRevertRecord fromJson (const juce::String& json);
};
} // namespace Project
