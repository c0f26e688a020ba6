/*
 * Sorts a file into one of six kinds, numbered 0 to 5. The extension alone settles projects, MIDI
 * and anything that is not audio. Audio goes on to the folder names, and its own name counts only
 * when no folder has a known one.
 */
#include "ui/browser/StudioFileKind.h"

namespace
{
constexpr int notAudio = 0, project = 1, renderedMix = 2, midi = 3, stemOrTake = 4, otherAudio = 5;

int kindOfFolder (const juce::String& name)
{
    const auto folder = name.toLowerCase();

    if (folder == "exports")
        return renderedMix;
    if (folder == "stems" || folder == "takes")
        return stemOrTake;
    if (folder == "imports" || folder == "recordings")
        return otherAudio;
    return notAudio;
}
} // namespace

int classifyStudioFile (const juce::File& file, const juce::File& baseFolder)
{
    if (file.hasFileExtension (".hxv"))
        return project;
    if (file.hasFileExtension (".mid;.midi"))
        return midi;
    if (! file.hasFileExtension (".wav;.wave;.flac;.mp3;.aiff;.aif;.ogg"))
        return notAudio;

    juce::StringArray folders;

    if (baseFolder != juce::File() && file.isAChildOf (baseFolder))
        folders.addTokens (file.getParentDirectory().getRelativePathFrom (baseFolder), "/", {});
    else
        folders.add (file.getParentDirectory().getFileName());

    // Folders run from the base folder down and the first known name wins: stems/exports/a.wav
    // gives 4, not 2. A result of 0 here means undecided.
    for (const auto& folder : folders)
        if (const int kind = kindOfFolder (folder); kind != notAudio)
            return kind;

    const auto name = file.getFileNameWithoutExtension().toLowerCase();

    // Tested before the stem rule, so song_take_mixdown gives 2.
    if (name.endsWith ("_master") || name.endsWith ("_live_mix") || name.endsWith ("_comp_master")
        || name.contains ("_mixdown"))
        return renderedMix;

    if (name.contains ("_stem") || name.contains ("_take"))
        return stemOrTake;

    return otherAudio;
}
