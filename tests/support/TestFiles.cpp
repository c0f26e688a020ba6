/*
 * Writes small fixture files, either given text or a silent WAV assembled in memory, creating the
 * parent folders first.
 */
#include "support/TestFiles.h"

namespace testsupport
{
bool writeFiles (const juce::File& root, std::initializer_list<const char*> relativePaths, const juce::String& text)
{
    for (auto* path : relativePaths)
    {
        const auto file = root.getChildFile (path);
        // The first failure ends the loop; files written before it stay.
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithText (text))
            return false;
    }
    return true;
}

bool writeSilentWav (const juce::File& file, int numSamples)
{
    juce::MemoryOutputStream out;
    // Two bytes a sample, with a negative count taken as 0. 441 samples give 882 data bytes and a
    // RIFF size of 918, the 36 being the header bytes after the size field.
    const auto dataBytes = (juce::uint32) juce::jmax (0, numSamples) * 2;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);       // PCM
    out.writeShort (1);       // mono
    out.writeInt (44100);
    out.writeInt (44100 * 2); // bytes a second
    out.writeShort (2);       // bytes a frame
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.writeRepeatedByte (0, dataBytes);
    return file.getParentDirectory().createDirectory() && file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace testsupport
