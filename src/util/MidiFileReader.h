#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace util
{
/** Reads a Standard MIDI File (also inside a RIFF "RMID" wrapper) with note-offs matched to their
    note-ons. Unlike juce::MidiFile::readFrom it

    - moves only those note-offs before the note-ons of their tick that end a note begun earlier, and
      keeps everything else in file order: the framework moves every note-off, so a note whose on
      and off share a tick would never end;
    - reads the tracks the header declares and ignores whatever follows them (two files joined, a
      trailing tag), as other players do; chunks of unknown type are skipped.

    Returns an empty text on success; otherwise why the file was refused, and result is empty. */
juce::String readMidiFile (juce::InputStream& in, juce::MidiFile& result);

/** The same for a file; a file that cannot be opened is refused with its reason. */
juce::String readMidiFile (const juce::File& file, juce::MidiFile& result);
} // namespace util
