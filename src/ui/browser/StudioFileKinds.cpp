/*
 * Decides the kind of a studio file and supplies the text and colours that go with it.
 * Classification tries the extension, then folder names, then the file name, and the small
 * predicates below hold the rule for each step. The kind number is also the index into one table
 * of filter names, badges and colours, so the two must stay in step. The rest are formatters and
 * path helpers that keep no state.
 */
#include "ui/browser/StudioFileKinds.h"

namespace
{
struct KindRow
{
    const char* filterName;
    const char* badge;
    juce::uint32 colour;
};

// Indexed by kind, so the rows must follow the order of the StudioFileKind values. Colours are
// ARGB with full alpha.
constexpr KindRow kindRows[] = {
    { "All Files", "ALL", 0xff94a3b8 },         { "Projects", "PROJ", 0xff4e8df5 },
    { "Exports & Masters", "MASTER", 0xff34d399 }, { "Generated Songs", "SONG", 0xff22d3ee },
    { "Stems & Takes", "STEM", 0xffa78bfa },    { "Imports & Vocals", "AUDIO", 0xfff59e0b },
};

// Guards each index into kindRows. The upper bound must grow with the table and the enum.
bool isKnownKind (int kind) noexcept { return kind >= 0 && kind <= 5; }

int kindFromNameRule (const juce::File& file)
{
    const auto name = studioBaseName (file).toLowerCase();

    // Master names are tested first, so vocal_take_master is a master and not a take.
    if (isMasterLikeName (name))
        return exportsAndMasters;

    return isStemOrTakeName (name) ? stemsAndTakes : importsAndVocals;
}
} // namespace

int classifyStudioFile (const juce::File& file, const juce::File& studioFolder)
{
    if (isStudioProjectFile (file))
        return projects;

    // Extension comes before folder: a .mid file inside "stems" is still a generated song.
    if (isStudioMidiFile (file))
        return generatedSongs;

    if (! isStudioAudioFile (file))
        return allFiles;

    const auto parent = file.getParentDirectory();

    if (studioFolder != juce::File() && file.isAChildOf (studioFolder))
    {
        // The studio folder's own name must not decide: if it is called "exports", a file directly
        // in it is still judged by its name.
        if (parent == studioFolder)
            return kindFromNameRule (file);

        // The folder nearest the studio folder decides: "takes/exports/x.wav" is a take.
        const auto relative = parent.getRelativePathFrom (studioFolder).replaceCharacter ('\\', '/').toLowerCase();

        for (const auto& name : juce::StringArray::fromTokens (relative, "/", {}))
            if (const int kind = kindForFolderName (name); kind != 0)
                return kind;

        return kindFromNameRule (file);
    }

    // Outside the studio folder only the immediate parent counts; folders further up say nothing.
    if (const int kind = kindForFolderName (parent.getFileName().toLowerCase()); kind != 0)
        return kind;

    return kindFromNameRule (file);
}

juce::String kindFilterName (int kind) { return isKnownKind (kind) ? kindRows[kind].filterName : "All Files"; }

// An unknown kind such as 6 gives "FILE", while kind 0 gives "ALL".
juce::String kindBadge (int kind) { return isKnownKind (kind) ? kindRows[kind].badge : "FILE"; }

juce::Colour kindColour (int kind) { return juce::Colour (isKnownKind (kind) ? kindRows[kind].colour : 0xff94a3b8); }

int clampStudioFileKind (int kind) { return isKnownKind (kind) ? kind : 0; }

juce::Colour liftTowardsWhite (juce::Colour c, float factor)
{
    // Divides the distance to white: 55 with factor 2 becomes 255 - 200 / 2 = 155. A factor of 1
    // changes nothing, and a factor of 1 or more keeps the result within 0 to 255.
    const auto lift = [factor] (juce::uint8 v)
    { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) / factor); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

// The comparison is exact, so callers lower the case first; "Exports" would give 0.
int kindForFolderName (const juce::String& name)
{
    if (name == "exports")
        return exportsAndMasters;

    if (name == "stems" || name == "takes")
        return stemsAndTakes;

    if (name == "imports" || name == "recordings")
        return importsAndVocals;

    return 0;
}

bool isMasterLikeName (const juce::String& name)
{
    return name.endsWith ("_master") || name.endsWith ("_live_mix") || name.endsWith ("_comp_master")
           || name.contains ("_mixdown");
}

bool isStemOrTakeName (const juce::String& name) { return name.contains ("_stem") || name.contains ("_take"); }

bool isStudioProjectFile (const juce::File& file) { return file.hasFileExtension (".hxv"); }

bool isStudioMidiFile (const juce::File& file) { return file.hasFileExtension (".mid;.midi"); }

bool isStudioAudioFile (const juce::File& file)
{
    return file.hasFileExtension (".wav;.wave;.flac;.mp3;.aiff;.aif;.ogg");
}

juce::String studioBaseName (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    // Only the last extension goes: mix.v2.wav becomes mix.v2. A name without a dot gives -1 and
    // is returned whole.
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::String formatFileSize (juce::int64 bytes)
{
    if (bytes < 1024)
        return juce::String (bytes) + " B";

    // Integer division drops the remainder, so 1536 bytes show as "1 KB"; from 1048576 on one
    // decimal is kept, and 1572864 gives "1.5 MB".
    if (bytes < 1048576)
        return juce::String (bytes / 1024) + " KB";

    return juce::String::formatted ("%.1f MB", (double) bytes / 1048576.0);
}

juce::String formatRelativeAge (juce::int64 modifiedMs, juce::int64 nowMs)
{
    const double seconds = (double) (nowMs - modifiedMs) * 0.001;
    const double days = seconds / 86400.0;

    if (days < 1.0)
    {
        if (seconds / 3600.0 < 1.0)
        {
            const auto minutes = (juce::int64) (seconds / 60.0);
            // Zero or negative covers both the first minute and a file time ahead of the clock.
            return minutes <= 0 ? juce::String ("Just now") : juce::String (minutes) + " min ago";
        }

        return juce::String ((juce::int64) (seconds / 3600.0)) + " hr ago";
    }

    // Counts elapsed time, not calendar days: 24 to 48 hours is "Yesterday".
    if (days < 2.0)
        return "Yesterday";

    if (days < 7.0)
        return juce::String ((juce::int64) days) + " days ago";

    // From seven days on the result is empty, so a caller must have something else to show.
    return {};
}

bool isHiddenRelativePath (const juce::String& relativePath)
{
    if (relativePath.isEmpty())
        return false;

    const auto parts = juce::StringArray::fromTokens (relativePath, "/", {});

    for (int i = 0; i < parts.size(); ++i)
    {
        const auto& part = parts[i];
        const bool last = i == parts.size() - 1;

        // The underscore rule is for folders only: _old/x.wav is hidden, a/_draft.wav is not.
        if (part.startsWithChar ('.') || (! last && part.startsWithChar ('_')))
            return true;
    }

    return false;
}

juce::String fileNameFromPath (const juce::String& path)
{
    // With no separator both searches give -1, so the substring starts at 0 and the whole text is
    // returned.
    const int slash = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    return path.substring (slash + 1);
}
