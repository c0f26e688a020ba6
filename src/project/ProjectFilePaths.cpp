/*
 * Converts the file paths in a project tree between the absolute form used in memory and the form
 * kept in the project file. Both tree-wide passes share one walker for the plain path properties.
 * They then visit the mixer's tracks again, because an instrument id carries its path behind a
 * prefix and has to be split and joined back. Everything is written straight into the given tree
 * with no undo step.
 */
#include "project/ProjectFilePaths.h"

#include "project/Identifiers.h"

#include <cstring>

namespace Project
{
namespace
{
// The callback also gets nodes that have no path, so it has to test for an empty string itself. A
// missing mixer or clip list is an invalid tree, and looping over it does nothing.
template <typename PathFunction>
void forEachPath (juce::ValueTree& root, PathFunction&& rewritePath)
{
    for (auto track : root.getChildWithName (IDs::MIXER))
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        rewritePath (track, IDs::path);

        for (auto clip : track.getChildWithName (IDs::AUDIO_CLIPS))
            if (clip.hasType (IDs::AUDIO_CLIP))
                rewritePath (clip, IDs::path);
    }

    auto instruments = root.getOrCreateChildWithName (IDs::INSTRUMENTS, nullptr);

    for (auto instrument : instruments)
        if (instrument.hasType (IDs::INSTRUMENT))
            rewritePath (instrument, IDs::path);
}
} // namespace

bool splitInstrumentPath (const juce::String& instrumentId, juce::String& prefix, juce::String& path)
{
    // Order does not matter here: the test looks at the start of the id, so "multisample:kit"
    // never matches "sample:".
    for (auto* candidate : { "sample:", "sf2:", "sfz:", "multisample:" })
    {
        if (instrumentId.startsWith (candidate))
        {
            auto rest = instrumentId.substring ((int) std::strlen (candidate));

            // A bare "sf2:" is refused before the outputs are touched, so both keep the caller's
            // values.
            if (rest.isEmpty())
                return false;

            // The colon stays in the prefix: "sfz:keys/a.sfz" gives "sfz:" and "keys/a.sfz", and
            // joining the two rebuilds the id.
            prefix = candidate;
            path = rest;
            return true;
        }
    }

    return false;
}

bool hasInstrumentFileExtension (const juce::String& path)
{
    const auto lower = path.trim().toLowerCase();

    for (auto* extension : { ".sf2", ".sfz", ".wav", ".mp3", ".flac", ".aif", ".aiff", ".ogg", ".mid", ".midi" })
        if (lower.endsWith (extension))
            return true;

    return false;
}

// "Piano" counts only when the folder holds an entry of that name, while "kits/Piano" and
// "Piano.sf2" count even when nothing is there.
bool isRelativeInstrumentPath (const juce::String& path, const juce::File& folder)
{
    if (path.isEmpty() || juce::File::isAbsolutePath (path))
        return false;

    // A multisample instrument is a folder of samples.
    return folder.getChildFile (path).exists() || path.containsChar ('/') || path.containsChar ('\\')
           || hasInstrumentFileExtension (path);
}

juce::String resolveStoredPath (const juce::String& storedPath, const juce::File& folder)
{
    if (storedPath.isEmpty() || juce::File::isAbsolutePath (storedPath))
        return storedPath;

    return folder.getChildFile (storedPath).getFullPathName();
}

juce::String makeFilePath (const juce::String& absolutePath, const juce::File& folder)
{
    // A file outside the folder keeps its absolute path, so that it still resolves wherever the
    // project file is moved to; only what travels with the folder is stored relative.
    const juce::File file (absolutePath);

    if (! file.isAChildOf (folder))
        return absolutePath;

    return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
}

void resolveTreePaths (juce::ValueTree& root, const juce::File& folder)
{
    forEachPath (
        root,
        [&folder] (juce::ValueTree& node, const juce::Identifier& property)
        {
            const auto stored = node.getProperty (property).toString();

            // Skipping empty values keeps nodes without a path from gaining an empty property.
            if (stored.isNotEmpty() && ! juce::File::isAbsolutePath (stored))
                node.setProperty (property, resolveStoredPath (stored, folder), nullptr);
        });

    for (auto track : root.getChildWithName (IDs::MIXER))
    {
        juce::String prefix, path;

        if (track.hasType (IDs::TRACK)
            && splitInstrumentPath (track.getProperty (IDs::instrumentId).toString(), prefix, path)
            && isRelativeInstrumentPath (path, folder))
            track.setProperty (IDs::instrumentId, prefix + folder.getChildFile (path).getFullPathName(), nullptr);
    }
}

void makeTreePathsRelative (juce::ValueTree& root, const juce::File& base, const juce::File& target)
{
    forEachPath (
        root,
        [&base, &target] (juce::ValueTree& node, const juce::Identifier& property)
        {
            const auto stored = node.getProperty (property).toString();

            // Resolving against the old folder comes first. With base /a and target /b,
            // "audio/k.wav" becomes /a/audio/k.wav, which lies outside /b and is stored absolute.
            if (stored.isNotEmpty())
                node.setProperty (property, makeFilePath (resolveStoredPath (stored, base), target), nullptr);
        });

    for (auto track : root.getChildWithName (IDs::MIXER))
    {
        juce::String prefix, path;

        if (! track.hasType (IDs::TRACK)
            || ! splitInstrumentPath (track.getProperty (IDs::instrumentId).toString(), prefix, path))
            continue;

        // Stays empty for a bare preset name, which leaves the id unchanged.
        juce::String absolute;

        if (juce::File::isAbsolutePath (path))
            absolute = path;
        else if (isRelativeInstrumentPath (path, base))
            absolute = base.getChildFile (path).getFullPathName();

        if (absolute.isNotEmpty())
            track.setProperty (IDs::instrumentId, prefix + makeFilePath (absolute, target), nullptr);
    }
}
} // namespace Project
