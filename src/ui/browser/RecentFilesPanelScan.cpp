/*
 * Builds the list of recent studio files off the message thread, doing as little work as the
 * changes on disk allow. scanStudioFolder walks the folder, filters and sorts what it finds, and
 * condenses the result into a signature. If that equals the cached signature, the scan ends early;
 * otherwise refreshMetadata reloads the project JSON when its stamps differ, and entries are
 * reused or rebuilt one by one. The ScanCache carries all state between scans and is used under
 * its lock, which the metadata methods expect their caller to hold.
 */
#include "ui/browser/RecentFilesPanel.h"

#include "util/Json.h"
#include "util/Utf8Text.h"

#include <algorithm>
#include <set>

// The studio folder walk, on the panel's scan thread.

namespace
{
// Applied after sorting, so the newest files are the ones kept.
constexpr int maxListedFiles = 250;
const char* const metadataFileName = "project_metadata.json";

std::string keyOf (const juce::String& text) { return text.toStdString(); }

/** Last-write time and size of a file that exists; 0 for what cannot be read. */
void readStamps (const juce::File& file, juce::int64& timeMs, juce::int64& size)
{
    timeMs = file.getLastModificationTime().toMilliseconds();
    size = file.getSize();

    // A time before 1970 is negative and is stored as 0.
    if (timeMs < 0)
        timeMs = 0;
}

// Looks only at WAV files directly in the studio folder. The last test matters when a MIDI file
// shares such a name: song_vocal.wav stays listed even beside song_vocal.mid.
bool isPreviewRender (const StudioScanItem& item, const juce::File& folder, const std::set<juce::String>& songNames)
{
    if (! item.file.hasFileExtension (".wav") || item.file.getParentDirectory() != folder)
        return false;

    const auto name = studioBaseName (item.file).toLowerCase();

    if (songNames.count (name) == 0)
        return false;

    return ! (isMasterLikeName (name) || isStemOrTakeName (name) || name.contains ("_vocal"));
}

juce::File reportFileFor (const juce::File& midiFile)
{
    return midiFile.getSiblingFile (studioBaseName (midiFile) + "_render_report.json");
}

// Whole numbers are returned directly, because a detour through double would lose digits above
// 2^53. A fraction is cut off, 42.9 giving 42, and text or a missing value gives 0.
juce::int64 seedOf (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return (juce::int64) value;

    if (value.isDouble())
    {
        const double d = (double) value;
        // Out of range or not a number: no seed rather than undefined behaviour.
        return std::isfinite (d) && std::abs (d) < 9.0e18 ? (juce::int64) d : 0;
    }

    return 0;
}

int bpmOf (const juce::var& value)
{
    if (value.isInt())
        return (int) value;

    if (value.isInt64() || value.isDouble())
    {
        const double d = (double) value;
        // Limited to the int range before the cast, which would be undefined outside it. 127.6
        // becomes 128, and infinity becomes 0.
        return std::isfinite (d) ? (int) juce::jlimit (-2147483648.0, 2147483647.0, std::round (d)) : 0;
    }

    return 0;
}
} // namespace

RecentFilesPanel::ScanResult RecentFilesPanel::scanStudioFolder (const juce::File& folder, std::shared_ptr<ScanCache> cache,
                                                                 bool force, const std::function<bool()>& shouldStop,
                                                                 const StudioWalkLimits& limits)
{
    ScanResult result;
    const auto stopped = [&shouldStop] { return shouldStop != nullptr && shouldStop(); };
    const auto unchanged = []
    {
        ScanResult r;
        r.changed = false;
        return r;
    };

    if (! folder.isDirectory() || cache == nullptr)
        return result;

    // Extensions are compared ignoring case, so the walk takes every file and picks by extension.
    std::vector<ScanItem> items;
    items.reserve (128);
    std::set<juce::String> songNames;

    const auto stop = StudioFolderWalk::walk (folder, limits, shouldStop, [&] (const StudioFolderWalk::Found& found)
    {
        const auto& file = found.file;

        if (! (isStudioProjectFile (file) || isStudioMidiFile (file) || isStudioAudioFile (file)))
            return;

        const auto relative = file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');

        if (isHiddenRelativePath (relative))
            return;

        // Collected during the walk but used after it, because a WAV can be found before the MIDI
        // file it belongs to.
        if (file.getParentDirectory() == folder && isStudioMidiFile (file))
            songNames.insert (studioBaseName (file).toLowerCase());

        ScanItem item;
        item.file = file;
        item.relativePath = relative;
        item.modifiedMs = found.modifiedMs;
        item.sizeBytes = found.sizeBytes;
        items.push_back (std::move (item));
    });

    // A cancelled walk has seen part of the folder, so it leaves before the cache is touched. The
    // other ways of stopping go on and are explained in walkNote.
    if (stop == StudioFolderWalk::Stop::cancelled)
        return unchanged();

    result.walkNote = StudioFolderWalk::describe (stop, limits);

    // A song's own preview render sits beside it under the same name and is not listed.
    items.erase (std::remove_if (items.begin(), items.end(),
                                 [&] (const ScanItem& item) { return isPreviewRender (item, folder, songNames); }),
                 items.end());

    std::stable_sort (items.begin(), items.end(),
                      [] (const ScanItem& a, const ScanItem& b)
                      {
                          if (a.modifiedMs != b.modifiedMs)
                              return a.modifiedMs > b.modifiedMs;

                          // Files with equal times are ordered by path, so the same folder content
                          // yields the same signature whatever order the walk met it in.
                          return a.relativePath.compare (b.relativePath) < 0;
                      });

    // Counted before the cut: 300 matching files give a total of 300 with 250 listed.
    result.totalCount = (int) items.size();
    items.resize ((size_t) juce::jmin ((int) items.size(), maxListedFiles));

    // Size -1 means there is no metadata file, which keeps it apart from an empty one of size 0.
    juce::int64 metadataMs = 0, metadataSize = -1;

    if (const auto metadata = folder.getChildFile (metadataFileName); metadata.existsAsFile())
        readStamps (metadata, metadataMs, metadataSize);

    juce::String signature;
    signature.preallocateBytes (items.size() * 80 + 64);
    signature << result.totalCount << "|" << metadataMs << "|" << metadataSize << "|" << result.walkNote;

    for (auto& item : items)
    {
        // Looked up after the cut, so reports are not searched for files that will not be listed.
        // A report that appears or changes alters the signature and rebuilds its entry.
        if (isStudioMidiFile (item.file))
            if (const auto report = reportFileFor (item.file); report.existsAsFile())
                readStamps (report, item.reportMs, item.reportSize);

        signature << "|" << item.relativePath << ":" << item.modifiedMs << ":" << item.sizeBytes << ":" << item.reportMs
                  << ":" << item.reportSize;
    }

    // Held until the method returns. The slow folder walk is already over, so it does not block
    // other users of the cache.
    const juce::ScopedLock sl (cache->lock);

    if (cache->cachedFolder != folder.getFullPathName())
    {
        cache->cachedFolder = folder.getFullPathName();
        cache->entries.clear();
        cache->lastSignature.clear();
    }

    // Forcing skips this shortcut only; entries whose stamps still match are reused below.
    if (! force && signature == cache->lastSignature)
        return unchanged();

    // Must precede the loop, which compares each entry's metadataVersion with the one set here.
    refreshMetadata (*cache, folder);
    const auto now = juce::Time::currentTimeMillis();
    result.entries.ensureStorageAllocated ((int) items.size());

    for (const auto& item : items)
    {
        // Entries built so far stay in the cache, but lastSignature is not updated, so the next
        // scan completes the work and can reuse them.
        if (stopped())
            return unchanged();

        const auto key = keyOf (item.file.getFullPathName());
        auto found = cache->entries.find (key);

        if (found != cache->entries.end() && found->second.modifiedMs == item.modifiedMs
            && found->second.sizeBytes == item.sizeBytes && found->second.metadataVersion == cache->metadataVersion
            && found->second.reportMs == item.reportMs && found->second.reportSize == item.reportSize)
        {
            // A copy of the cached entry is enough except for its age text, which depends on the
            // current time.
            auto entry = found->second.entry;
            entry.ageText = formatRelativeAge (entry.modifiedMs, now);
            result.entries.add (std::move (entry));
            continue;
        }

        CachedEntry cached;
        cached.modifiedMs = item.modifiedMs;
        cached.sizeBytes = item.sizeBytes;
        cached.metadataVersion = cache->metadataVersion;
        cached.reportMs = item.reportMs;
        cached.reportSize = item.reportSize;
        cached.entry = makeFileEntry (item.file, folder, item.modifiedMs, item.sizeBytes, *cache, now);
        result.entries.add (cached.entry);
        cache->entries[key] = std::move (cached);
    }

    // Stored once all entries are ready; earlier, a cancelled scan would make the next one report
    // no change.
    cache->lastSignature = signature;
    return result;
}

void RecentFilesPanel::refreshMetadata (ScanCache& cache, const juce::File& folder)
{
    const auto file = folder.getChildFile (metadataFileName);

    if (folder == juce::File() || ! file.existsAsFile())
    {
        // Clears and raises the version just once when the file disappears. Raising it at each
        // scan without a file would rebuild all entries every time.
        if (! cache.midiMetadata.empty() || cache.metadataSize != -1)
        {
            cache.metadataPath.clear();
            cache.metadataMs = 0;
            cache.metadataSize = -1;
            ++cache.metadataVersion;
            cache.midiMetadata.clear();
        }

        return;
    }

    juce::int64 timeMs = 0, size = 0;
    readStamps (file, timeMs, size);

    if (file.getFullPathName() == cache.metadataPath && timeMs == cache.metadataMs && size == cache.metadataSize)
        return;

    // Recorded before reading, so a file that cannot be read or parsed is not tried again until
    // its time or size changes.
    cache.metadataPath = file.getFullPathName();
    cache.metadataMs = timeMs;
    cache.metadataSize = size;
    ++cache.metadataVersion;
    cache.midiMetadata.clear();

    const auto text = util::readTextFile (file, util::BadUtf8::replace);

    if (! text.has_value())
        return;

    const auto root = util::parseJson (*text);

    if (! root.isObject())
        return;

    for (const auto* arrayName : { "history", "generation_history" })
        if (const auto* records = root[arrayName].getArray())
            for (const auto& record : *records)
                readHistoryRecord (cache, record);

    // Read last, so the current record wins over a history record for the same file name.
    readHistoryRecord (cache, root["current"]);
}

void RecentFilesPanel::readHistoryRecord (ScanCache& cache, const juce::var& record)
{
    if (! record.isObject())
        return;

    const auto outputs = record["outputs"];

    if (! outputs.isObject())
        return;

    // The record may hold a path, but the table is keyed by the lower-case file name alone.
    const auto midi = outputs["midi"].toString().trim();
    const auto name = fileNameFromPath (midi);

    if (midi.isEmpty() || name.isEmpty())
        return;

    MidiMetadata metadata;
    metadata.prompt = record["prompt"].toString().trim().substring (0, 70);

    if (record.hasProperty ("seed"))
        metadata.seed = seedOf (record["seed"]);

    metadata.generatedAt = record["generated_at"].toString().trim();

    if (const auto parsed = record["parsed"]; parsed.isObject())
    {
        const auto genre = parsed["genre"].toString().trim();

        // "auto" names no genre, so the field keeps its default.
        if (genre.isNotEmpty() && genre != "auto")
            metadata.genre = genre;

        metadata.bpm = bpmOf (parsed["bpm"]);
        metadata.key = parsed["key"].toString().trim();
    }

    cache.midiMetadata[keyOf (name.toLowerCase())] = std::move (metadata);
}
