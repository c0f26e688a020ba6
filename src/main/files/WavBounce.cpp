/*
 * Supplies the message texts and the default file name for the three kinds of WAV bounce. The
 * texts sit in constant tables picked by kind, and the name is worked out from the arguments and
 * the disk alone. No audio is written here.
 */
#include "main/files/WavBounce.h"

namespace WavBounce
{
// The tables are built once, on the first call, and live until the program ends, so a caller may
// keep the returned reference.
const Texts& textsFor (Kind kind)
{
    static const Texts master { "WAV export already in progress...",
                                "Stop audio recording before exporting Master WAV.",
                                "No audio, MIDI, or Audio Tracks loaded to export.",
                                false,
                                "Bouncing 24-bit Master WAV: ",
                                "Exported 24-bit Master WAV: ",
                                "Failed to export Master WAV: ",
                                "_master.wav" };
    static const Texts liveMix { "Live Mix WAV export already in progress...",
                                 "Stop audio recording before exporting Live Mix WAV.",
                                 "No Live Mix MIDI stems or Audio Tracks loaded to bounce.",
                                 true,
                                 "Bouncing 24-bit Live Mix WAV: ",
                                 "Exported 24-bit Live Mix WAV: ",
                                 "Failed to export Live Mix WAV: ",
                                 "_live_mix.wav" };
    static const Texts mix { "Mixdown WAV export already in progress...",
                             "Stop audio recording before exporting Mix WAV.",
                             "Nothing to export - generate, load, or record audio first.",
                             true,
                             "Exporting 24-bit Mix WAV: ",
                             "Exported 24-bit Mix WAV: ",
                             "Failed to export Mix WAV: ",
                             "_mix.wav" };

    // Kind::mix has no test of its own: whatever is neither master nor liveMix gets the mix texts.
    return kind == Kind::master ? master : kind == Kind::liveMix ? liveMix : mix;
}

juce::String baseName (Kind kind, const juce::File& projectFile, const juce::String& masterPath, juce::Time now)
{
    // A project that was never saved, or whose file has since gone, falls through to the next
    // rule. "Night.v2.proj" gives "Night.v2", since just the last extension is dropped.
    if (projectFile != juce::File() && projectFile.existsAsFile())
        return projectFile.getFileNameWithoutExtension();

    // The path is tested before a juce::File is made from it, because that constructor expects an
    // absolute path.
    if (kind == Kind::master && masterPath.isNotEmpty() && juce::File::isAbsolutePath (masterPath))
        if (const juce::File master (masterPath); master.existsAsFile())
            return master.getFileNameWithoutExtension();

    // Year first and zero-padded fields make the names sort by time. Two calls within the same
    // second give the same name.
    return "orvane_session_" + now.formatted ("%Y%m%d_%H%M%S");
}

juce::File withWavExtension (const juce::File& file)
{
    // The extension test ignores case, so "Song.WAV" stays as it is. "Song.mp3" becomes
    // "Song.wav", and "mix.v2" becomes "mix.wav" because ".v2" counts as an extension.
    return file.hasFileExtension (".wav") ? file : file.withFileExtension (".wav");
}
} // namespace WavBounce
