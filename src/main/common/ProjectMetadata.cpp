/*
 * Recovers the prompt, genre, key, scale, tempo and instrument details behind a MIDI file from
 * three sources in turn. The metadata entry overwrites the caller's prompt, genre, key and scale
 * where it has a value, while the render report and then the file name fill only what is still
 * open. Entries are found by lower-cased file name through one process-wide cache, which holds the
 * index of a single metadata file at a time. The search for companion audio starts from the same
 * entry.
 */
#include "main/common/ProjectMetadata.h"

#include "backend/JsonFields.h"
#include "main/common/BackendPaths.h"
#include "main/common/RenderReportSummary.h"
#include "util/Json.h"

#include <map>
#include <mutex>

namespace
{
/** The text after the last slash or backslash: names that came from Windows split there too. */
juce::String fileNameOf (const juce::String& path)
{
    // With no separator both searches give -1, so the + 1 makes it 0 and the whole text comes
    // back. A path that ends in a separator gives an empty name, which callers have to test for.
    return path.substring (juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1);
}

using EntryIndex = std::map<juce::String, juce::var>;

// The key is the bare file name in lower case, so "C:\Out\Song.MID" and "/tmp/song.mid" share the
// key "song.mid" and the entry indexed last replaces the other. An entry without a MIDI output is
// left out.
void indexEntry (EntryIndex& index, const juce::var& entry)
{
    const auto outputs = jsonfields::get (entry, "outputs");
    const auto midi = jsonfields::trimmedText (outputs, "midi");

    if (jsonfields::isObject (entry) && jsonfields::isObject (outputs) && midi.isNotEmpty())
        if (const auto name = fileNameOf (midi).toLowerCase(); name.isNotEmpty())
            index[name] = entry;
}

EntryIndex buildIndex (const juce::var& metadata)
{
    EntryIndex index;

    if (! jsonfields::isObject (metadata))
        return index;

    // Later entries win, so "current" beats both lists and "generation_history" beats "history".
    for (const auto* list : { "history", "generation_history" })
        if (const auto* entries = jsonfields::get (metadata, list).getArray())
            for (const auto& entry : *entries)
                indexEntry (index, entry);

    indexEntry (index, jsonfields::get (metadata, "current"));
    return index;
}

/** The one index of the metadata file read last. The file is read outside the lock, so a slow
    disk never holds up another thread's look-up. */
class ProjectMetadataCache
{
public:
    static ProjectMetadataCache& instance()
    {
        static ProjectMetadataCache cache;
        return cache;
    }

    juce::var lookup (const juce::File& metadataFile, const juce::String& key)
    {
        const auto path = metadataFile.getFullPathName();
        // The stamp is taken before the file is read. If the file is rewritten in between, the
        // older stamp is stored with the newer content, and the next look-up sees a difference and
        // reads again.
        const auto modified = metadataFile.getLastModificationTime().toMilliseconds();
        const auto size = metadataFile.getSize();

        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (path == cachedPath && modified == cachedModified && size == cachedSize)
                return find (key);
        }

        // Two threads that miss together may both parse the file. Each stores its own index and
        // searches it under the same lock, so neither answers from the other's file. Content that
        // is not a JSON object gives an empty index, which is cached like any other until the
        // stamp changes.
        auto fresh = buildIndex (util::parseJsonFile (metadataFile));

        const std::lock_guard<std::mutex> lock (mutex);
        cachedPath = path;
        cachedModified = modified;
        cachedSize = size;
        index = std::move (fresh);
        return find (key);
    }

private:
    /** A deep copy, so a caller's edits never reach the shared index. */
    juce::var find (const juce::String& key) const
    {
        const auto found = index.find (key);
        return found != index.end() ? found->second.clone() : juce::var();
    }

    std::mutex mutex;
    juce::String cachedPath;
    juce::int64 cachedModified = 0;
    // A file size is never negative, so the first look-up cannot match and has to read the file.
    juce::int64 cachedSize = -1;
    EntryIndex index;
};

bool isUsableGenre (const juce::String& genre)
{
    return genre.isNotEmpty() && ! genre.equalsIgnoreCase ("auto");
}

/** A tempo from outside: rounded, and only within 20..300. */
bool readTempo (const juce::var& value, int& tempo)
{
    // A value that cannot be read becomes 0 and is refused, leaving the caller's tempo untouched.
    // The range is tested before rounding, so 19.6 is refused although it would round to 20.
    const auto bpm = jsonfields::toDouble (value, 0.0);

    if (bpm < 20.0 || bpm > 300.0)
        return false;

    tempo = juce::roundToInt (bpm);
    return true;
}

juce::var reportBeside (const juce::File& midiFile)
{
    const auto file = RenderReport::fileBeside (midiFile.getFullPathName());

    if (! file.existsAsFile())
        return {};

    const auto report = util::parseJsonFile (file);
    return jsonfields::isObject (report) ? report : juce::var();
}

bool isTempoToken (const juce::String& token)
{
    const auto lower = token.toLowerCase();
    // The length test demands at least one digit, because containsOnly is true for an empty text.
    // "128BPM" passes; "bpm" and "12.5bpm" do not.
    return lower.length() > 3 && lower.endsWith ("bpm") && lower.dropLastCharacters (3).containsOnly ("0123456789");
}
} // namespace

juce::var readProjectMetadataEntry (const juce::File& midiFile)
{
    const auto metadataFile = midiFile.getSiblingFile ("project_metadata.json");

    if (! metadataFile.existsAsFile())
        return {};

    // This must be built exactly as indexEntry builds its keys, or the look-up finds nothing.
    const auto key = fileNameOf (midiFile.getFullPathName()).toLowerCase();

    if (key.isEmpty())
        return {};

    return ProjectMetadataCache::instance().lookup (metadataFile, key);
}

juce::var readProjectMetadataEntryForPath (const juce::String& midiPath)
{
    return midiPath.trim().isEmpty() ? juce::var() : readProjectMetadataEntry (fileFromBackendPath (midiPath));
}

juce::File findCompanionAudioFile (const juce::File& midiFile)
{
    if (! midiFile.existsAsFile())
        return {};

    const auto entry = readProjectMetadataEntry (midiFile);
    const auto audio = jsonfields::trimmedText (jsonfields::get (entry, "outputs"), "audio");

    if (audio.isNotEmpty())
    {
        // The path is used as written only if it exists on this machine. Otherwise its file name
        // alone is tried beside the MIDI file, which still finds the audio after the whole folder
        // was moved.
        if (juce::File::isAbsolutePath (audio) && juce::File (audio).existsAsFile())
            return juce::File (audio);

        if (const auto name = fileNameOf (audio); name.isNotEmpty())
            if (const auto beside = midiFile.getSiblingFile (name); beside.existsAsFile())
                return beside;
    }

    // Reached when the metadata names no audio or the named audio is not found. The order decides
    // between several files: "song.wav" is taken before "song.flac".
    for (const auto* extension : { ".wav", ".wave", ".flac", ".aiff", ".aif" })
        if (const auto candidate = midiFile.withFileExtension (extension); candidate.existsAsFile())
            return candidate;

    return {};
}

void loadGenerationContextFromMetadata (const juce::File& midiFile,
                                        juce::String& prompt,
                                        juce::String& genre,
                                        juce::String& key,
                                        juce::String& scale,
                                        GenerationResult* result,
                                        int* tempo)
{
    if (! midiFile.existsAsFile())
        return;

    const auto entry = readProjectMetadataEntry (midiFile);

    if (jsonfields::isObject (entry))
    {
        if (const auto text = jsonfields::trimmedText (entry, "prompt"); text.isNotEmpty())
            prompt = text;

        const auto parsed = jsonfields::get (entry, "parsed");

        // A genre of "auto" is passed over, so that a caller's empty genre stays empty and the
        // report or the file name can still supply a real one.
        if (const auto g = jsonfields::trimmedText (parsed, "genre"); isUsableGenre (g))
        {
            genre = g;

            if (result != nullptr)
                result->genre = g;
        }

        // A tempo below 1 counts as unset. A bpm that readTempo refuses leaves it unset, so the
        // two later sources get their turn.
        if (tempo != nullptr && *tempo < 1)
            readTempo (jsonfields::get (parsed, "bpm"), *tempo);

        if (const auto k = jsonfields::trimmedText (parsed, "key"); k.isNotEmpty())
            key = k;

        if (const auto s = jsonfields::trimmedText (parsed, "scale"); s.isNotEmpty())
            scale = s;

        if (const auto outputs = jsonfields::get (entry, "outputs"); result != nullptr && jsonfields::isObject (outputs))
        {
            // These four fields are assigned without testing whether outputs has them, so they
            // replace whatever the result held. The report below can then fill a renderer path
            // left empty and patches left void.
            result->instrumentsUsed = jsonfields::get (outputs, "instruments_used");
            result->instrumentPatches = jsonfields::get (outputs, "instrument_patches");
            result->rendererPath = jsonfields::trimmedText (outputs, "renderer_path");
            result->orchestralStagePresetResolved = jsonfields::trimmedText (outputs, "orchestral_stage_preset_resolved");
        }
    }

    if (const auto report = reportBeside (midiFile); jsonfields::isObject (report))
    {
        const auto meta = jsonfields::get (report, "prompt_meta");

        if (genre.isEmpty())
        {
            auto g = jsonfields::trimmedText (report, "genre_normalized");

            if (g.isEmpty())
                g = jsonfields::trimmedText (meta, "genre");

            if (isUsableGenre (g))
            {
                genre = g;

                if (result != nullptr)
                    result->genre = g;
            }
        }

        if (tempo != nullptr && *tempo < 1)
            readTempo (jsonfields::get (meta, "bpm"), *tempo);

        if (key.isEmpty())
            key = jsonfields::trimmedText (meta, "key");

        if (result != nullptr)
        {
            if (result->rendererPath.isEmpty())
                result->rendererPath = jsonfields::trimmedText (report, "renderer_path");

            if (result->instrumentPatches.isVoid())
                result->instrumentPatches = jsonfields::get (report, "instrument_patches");
        }
    }

    // Runs even when there is neither an entry nor a report, so a well-named file is enough by
    // itself.
    inferGenerationContextFromFileName (midiFile, genre, key, scale, tempo);

    // Brings the result in line with a genre that came from the file name or was already set by
    // the caller.
    if (result != nullptr && genre.isNotEmpty())
        result->genre = genre;
}

// Example: "deep_house_124bpm_Fsharpminor.mid" splits at the underscores, and "124bpm" is token 2.
// The tokens before it give the genre "deep_house", its digits give the tempo 124, and the token
// after it gives the key "F#" and the scale "minor".
void inferGenerationContextFromFileName (const juce::File& midiFile,
                                         juce::String& genre,
                                         juce::String& key,
                                         juce::String& scale,
                                         int* tempo)
{
    const auto name = fileNameOf (midiFile.getFullPathName());
    // Only a dot after the first character starts an extension, so a name such as ".mid" is kept
    // whole.
    const int dot = name.lastIndexOfChar ('.');
    const auto base = (dot > 0 ? name.substring (0, dot) : name).trim();

    juce::StringArray tokens;
    tokens.addTokens (base, "_", {});

    int k = -1;

    // The search starts at token 1, since the genre words must come before the tempo. The first
    // tempo token found ends it, and without one nothing is read from the name.
    for (int i = 1; i < tokens.size() && k < 0; ++i)
        if (isTempoToken (tokens[i]))
            k = i;

    if (k < 0)
        return;

    if (tempo != nullptr && *tempo < 1)
    {
        // Long digit runs stay out of range instead of overflowing.
        const auto digits = tokens[k].dropLastCharacters (3);
        const auto bpm = digits.length() <= 6 ? digits.getIntValue() : 0;

        if (bpm >= 20 && bpm <= 300)
            *tempo = bpm;
    }

    if (genre.isEmpty())
    {
        juce::StringArray words;

        for (int i = 0; i < k; ++i)
            words.add (tokens[i]);

        if (const auto g = words.joinIntoString ("_").trim(); isUsableGenre (g))
            genre = g;
    }

    // A name that ends at the tempo, or has two underscores after it, leaves key and scale as they
    // were.
    if (k + 1 >= tokens.size() || tokens[k + 1].isEmpty())
        return;

    const auto& keyToken = tokens[k + 1];
    auto keyText = keyToken.substring (0, 1).toUpperCase();
    auto rest = keyToken.substring (1);

    if (rest.startsWithIgnoreCase ("sharp"))
    {
        keyText << "#";
        rest = rest.substring (5);
    }
    else if (rest.startsWithIgnoreCase ("flat"))
    {
        keyText << "b";
        rest = rest.substring (4);
    }
    else if (rest.startsWith ("#") || rest.startsWith ("b"))
    {
        // This test minds case, unlike the two above: only a small "b" is a flat sign, so
        // "Abminor" gives "Ab" and "minor".
        keyText << rest.substring (0, 1);
        rest = rest.substring (1);
    }

    if (key.isEmpty())
        key = keyText;

    if (scale.isEmpty() && rest.isNotEmpty())
    {
        scale = rest.toLowerCase();

        // A two-word scale is split by its own underscore. In "Abharmonic_minor" the rest is
        // "harmonic" and the next token "minor", giving "harmonic_minor"; any other next token is
        // ignored.
        if (k + 2 < tokens.size())
            if (const auto next = tokens[k + 2].toLowerCase(); next == "major" || next == "minor")
                scale << "_" << next;
    }
}
