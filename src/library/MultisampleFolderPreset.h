#pragma once

#include "instruments/InstrumentPresetRecord.h"

namespace hxv
{
/**
    Turns a folder of note-named samples ("Piano_C4.wav", "Bass 060.wav") into one key-mapped
    instrument: each sample plays at its named note and covers the keys up to halfway to its
    neighbours, the lowest reaching down to note 0 and the highest up to 127. Only files directly in
    the folder count; a second file on a note already taken (in name order) is left out, as are
    files without a note in their name. Reads the folder only, so it runs on any thread; the
    record has no zones when nothing fits.
*/
InstrumentPresetRecord makeMultisampleFolderPreset (const juce::File& folder, const juce::String& id,
                                                    const juce::String& displayName);
} // namespace hxv
