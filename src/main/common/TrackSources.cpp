/*
 * Sorts source texts into instruments and audio samples by prefix and ending alone, without
 * touching the disk, and turns an audio file into a track name or a copy in the imports folder.
 * Only the copying step reads or writes files, and its result tells a failed copy (empty) from one
 * that was not needed (the source path).
 */
#include "main/common/TrackSources.h"

#include "main/common/BackendPaths.h"

namespace
{
constexpr int maxTrackNameLength = 36;

bool endsWithAny (const juce::String& lowerText, std::initializer_list<const char*> endings)
{
    for (auto* ending : endings)
        if (lowerText.endsWith (ending))
            return true;

    return false;
}

/** The file name of a path, splitting at "/" and at "\" (for paths that came from Windows). */
juce::String lastPathComponent (const juce::String& path)
{
    // Without any separator both searches give -1, and substring (0) returns the whole text.
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (slash + 1);
}
} // namespace

bool isInstrumentSource (const juce::String& source)
{
    const auto lower = source.trim().toLowerCase();

    for (auto* prefix : { "analog:", "sf2:", "sfz:", "xpm:", "expansion:", "vst3:" })
        if (lower.startsWith (prefix))
            return true;

    return endsWithAny (lower, { ".sf2", ".sfz", ".xpm" });
}

bool isAudioSampleSource (const juce::String& source)
{
    auto rest = source.trim();

    if (rest.startsWithIgnoreCase ("sample:"))
        rest = rest.substring (7).trimStart();

    return endsWithAny (rest.toLowerCase(), { ".wav", ".wave", ".aif", ".aiff", ".flac", ".mp3", ".ogg" });
}

bool keepsExplicitInstrumentSource (const juce::String&, const juce::String&, int, bool, const juce::String& source)
{
    return source.trim().isNotEmpty() && isInstrumentSource (source);
}

juce::String trackNameFromAudioFile (const juce::String& path)
{
    auto name = lastPathComponent (path);

    // Only the last dot ends the name: "my.kick.wav" gives "my.kick", and ".wav" gives nothing and
    // so the default name.
    if (const int dot = name.lastIndexOfChar ('.'); dot >= 0)
        name = name.substring (0, dot);

    name = name.replaceCharacter ('_', ' ').replaceCharacter ('-', ' ').trim();

    juce::String collapsed;

    // A blank is dropped when the text so far already ends in one: "a_-_b" has become "a   b" and
    // ends as "a b".
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p != ' ' || ! collapsed.endsWithChar (' '))
            collapsed << juce::String::charToString (*p);

    // Trimmed again because the cut can fall just after a blank.
    if (collapsed.length() > maxTrackNameLength)
        collapsed = collapsed.substring (0, maxTrackNameLength).trim();

    return collapsed.isEmpty() ? "Audio Track" : collapsed;
}

juce::String copyAudioIntoImports (const juce::String& sourcePath, const juce::File& importsFolder, bool copyIntoFolder)
{
    if (! copyIntoFolder || sourcePath.isEmpty())
        return sourcePath;

    const auto source = fileFromBackendPath (sourcePath);

    if (! source.existsAsFile())
        return sourcePath;

    if (! importsFolder.createDirectory())
        return {};

    if (source.isAChildOf (importsFolder))
        return sourcePath;

    auto base = source.getFileNameWithoutExtension().trim();

    if (base.isEmpty())
        base = "imported_audio";

    const auto extension = source.getFileExtension();
    auto target = importsFolder.getChildFile (base + extension);

    // Each try starts from the plain base name, so with "kick.wav" and "kick_1.wav" taken the
    // result is "kick_2.wav", and an existing file is not overwritten.
    for (int n = 1; target.exists(); ++n)
        target = importsFolder.getChildFile (base + "_" + juce::String (n) + extension);

    return source.copyFileTo (target) ? target.getFullPathName() : juce::String();
}
