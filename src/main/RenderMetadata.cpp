/*
 * Recovers what was recorded about a MIDI file from two JSON files in its folder, and finds the
 * audio rendered beside it. The project metadata entry is read before the render report, and the
 * helpers fill only fields that are still unset, so the earlier source wins and values the caller
 * already put in stay. A missing file or JSON that is not an object becomes a void var, from which
 * further property reads give voids rather than errors.
 */
#include "main/RenderMetadata.h"

#include "backend/GenerationResult.h"
#include "main/common/BackendPaths.h"
#include "util/Json.h"
#include "util/Utf8Text.h"

namespace
{
juce::var readJsonObject (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto text = util::readTextFile (file, util::BadUtf8::replace);
    auto parsed = text.has_value() ? util::parseJson (*text) : juce::var();
    return parsed.getDynamicObject() != nullptr ? parsed : juce::var();
}

juce::File renderReportFor (const juce::File& midiFile)
{
    // For "song.mid" this is "song_render_report.json" in the same folder.
    return midiFile.getParentDirectory().getChildFile (midiFile.getFileNameWithoutExtension() + "_render_report.json");
}

juce::String nameOf (const juce::String& path)
{
    // Cuts at both separators whatever the platform, since the path may have been written on
    // another one; a plain name comes back whole.
    return path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
}

/** The metadata entry whose "outputs" "midi" names this file; "current" wins over the histories. */
juce::var metadataEntryFor (const juce::File& midiFile)
{
    const auto metadata = readJsonObject (midiFile.getParentDirectory().getChildFile ("project_metadata.json"));

    if (metadata.isVoid())
        return {};

    const auto wanted = midiFile.getFileName().toLowerCase();
    juce::var found;

    const auto consider = [&] (const juce::var& entry)
    {
        const auto midi = entry.getProperty ("outputs", {}).getProperty ("midi", {}).toString().trim();

        // Only the file names are compared, without regard to case, so an entry still matches
        // after the folder has moved.
        if (entry.getDynamicObject() != nullptr && midi.isNotEmpty() && nameOf (midi).toLowerCase() == wanted)
            found = entry;
    };

    // Each match replaces the one before, so a later entry beats an earlier one and
    // "generation_history" beats "history".
    for (const auto* list : { "history", "generation_history" })
        if (const auto* entries = metadata.getProperty (list, {}).getArray())
            for (const auto& entry : *entries)
                consider (entry);

    consider (metadata.getProperty ("current", {}));
    return found;
}

void takeText (juce::String& target, const juce::var& value)
{
    if (target.isEmpty())
        target = value.toString().trim();
}

void takeGenre (juce::String& target, const juce::var& value)
{
    const auto genre = value.toString().trim();

    // Skipping "auto" leaves the target empty, so the next source can still supply a real genre.
    if (target.isEmpty() && genre.isNotEmpty() && ! genre.equalsIgnoreCase ("auto"))
        target = genre;
}

void takeTempo (int& target, const juce::var& value)
{
    // Anything below 1 counts as unset. Only numbers are taken; a tempo written as text, such as
    // "120", is passed over.
    if (target < 1 && (value.isInt() || value.isInt64() || value.isDouble()))
    {
        // Rounding comes before the range check, so 19.6 is taken as 20 while 19.4 is dropped.
        const auto tempo = juce::roundToInt ((double) value);

        if (tempo >= 20 && tempo <= 300)
            target = tempo;
    }
}

void fillResult (GenerationResult& result, const juce::var& source)
{
    if (result.rendererPath.isEmpty())
        result.rendererPath = source.getProperty ("renderer_path", {}).toString().trim();

    if (result.orchestralStagePresetResolved.isEmpty())
        result.orchestralStagePresetResolved = source.getProperty ("orchestral_stage_preset_resolved", {}).toString().trim();

    if (result.instrumentPatches.isVoid())
        result.instrumentPatches = source.getProperty ("instrument_patches", {});

    if (result.instrumentsUsed.isVoid())
        result.instrumentsUsed = source.getProperty ("instruments_used", {});
}
} // namespace

bool readRenderMetadata (const juce::File& midiFile, RenderMetadata& out, GenerationResult* result)
{
    if (! midiFile.existsAsFile())
        return false;

    const auto entry = metadataEntryFor (midiFile);
    const auto report = readJsonObject (renderReportFor (midiFile));

    // Neither source gave an object, so out and result are left as they came.
    if (entry.isVoid() && report.isVoid())
        return false;

    if (! entry.isVoid())
    {
        const auto parsed = entry.getProperty ("parsed", {});
        takeText (out.prompt, entry.getProperty ("prompt", {}));
        takeGenre (out.genre, parsed.getProperty ("genre", {}));
        takeTempo (out.tempo, parsed.getProperty ("bpm", {}));
        takeText (out.key, parsed.getProperty ("key", {}));
        takeText (out.mode, parsed.getProperty ("scale", {}));

        if (result != nullptr)
            fillResult (*result, entry.getProperty ("outputs", {}));
    }

    if (! report.isVoid())
    {
        const auto meta = report.getProperty ("prompt_meta", {});
        takeText (out.prompt, report.getProperty ("prompt", {}));
        // The report's own genre goes first, then its normalized form, then the one in
        // "prompt_meta"; the first usable one stays.
        takeGenre (out.genre, report.getProperty ("genre", {}));
        takeGenre (out.genre, report.getProperty ("genre_normalized", {}));
        takeGenre (out.genre, meta.getProperty ("genre", {}));
        takeTempo (out.tempo, meta.getProperty ("bpm", {}));
        takeText (out.key, report.getProperty ("key", {}));
        takeText (out.key, meta.getProperty ("key", {}));
        takeText (out.mode, report.getProperty ("scale", {}));

        if (result != nullptr)
            fillResult (*result, report);
    }

    // Unlike the fields in fillResult(), the genre replaces what the result held, and it may be
    // one the caller had already put into out.
    if (result != nullptr && out.genre.isNotEmpty())
        result->genre = out.genre;

    return true;
}

juce::String findSiblingMasteredAudio (const juce::File& midiFile)
{
    if (! midiFile.existsAsFile())
        return {};

    const auto named = readJsonObject (renderReportFor (midiFile)).getProperty ("outputs", {}).getProperty ("audio", {}).toString().trim();

    if (named.isNotEmpty())
    {
        if (namesExistingFile (named))
            return fileFromBackendPath (named).getFullPathName();

        // The recorded path may point to a folder that no longer exists, so the same file name is
        // tried beside the MIDI file.
        const auto beside = midiFile.getParentDirectory().getChildFile (nameOf (named));

        if (nameOf (named).isNotEmpty() && beside.existsAsFile())
            return beside.getFullPathName();
    }

    // The order decides when several exist: "song.wav" is returned even if "song.flac" is there
    // too.
    for (const auto* extension : { ".wav", ".wave", ".flac", ".aiff", ".aif" })
        if (const auto twin = midiFile.withFileExtension (extension); twin.existsAsFile())
            return twin.getFullPathName();

    return {};
}
