#include "ui/browser/RecentFilesPanel.h"

#include "util/Json.h"
#include "util/Utf8Text.h"
#include "util/XmlText.h"

#include <limits>

// Building one entry from a file, its name, the project's GENERATION element, the folder's
// metadata and the song's render report. Scan thread, with the cache's lock held.

namespace
{
/** "_"-separated parts, with an empty one for each pair of "_" in a row. */
juce::StringArray splitAtUnderscores (const juce::String& text)
{
    juce::StringArray tokens;
    int start = 0;

    for (;;)
    {
        const int next = text.indexOfChar (start, '_');

        if (next < 0)
        {
            tokens.add (text.substring (start));
            return tokens;
        }

        tokens.add (text.substring (start, next));
        start = next + 1;
    }
}

bool containsDigit (const juce::String& text) { return text.containsAnyOf ("0123456789"); }

/** The digits a token starts with, saturating instead of overflowing; 0 when it starts otherwise. */
int leadingDigits (const juce::String& token)
{
    juce::int64 value = 0;

    for (auto p = token.getCharPointer(); *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin ((juce::int64) std::numeric_limits<int>::max(), value * 10 + (juce::int64) (*p - '0'));

    return (int) value;
}

void readProjectGeneration (const juce::File& file, StudioFileEntry& entry, bool& promptKnown)
{
    juce::String error;
    const auto root = util::parseXmlFile (file, util::BadUtf8::replace, error);

    if (root == nullptr)
        return;

    const auto* generation = root->getChildByName ("GENERATION");

    if (generation == nullptr)
        return;

    const auto prompt = generation->getStringAttribute ("prompt").trim();
    const auto genre = generation->getStringAttribute ("genre").trim();
    const auto key = generation->getStringAttribute ("key").trim();
    const int bpm = generation->getIntAttribute ("bpm", 0);

    if (prompt.isNotEmpty())
    {
        entry.prompt = prompt.substring (0, 70);
        promptKnown = true;
    }

    if (genre.isNotEmpty() && genre != "auto")
        entry.genre = genre;

    if (bpm > 0)
        entry.bpm = bpm;

    if (key.isNotEmpty())
        entry.key = key;
}

void readRenderReport (const juce::File& midiFile, StudioFileEntry& entry)
{
    const auto report = midiFile.getSiblingFile (studioBaseName (midiFile) + "_render_report.json");

    if (! report.existsAsFile())
        return;

    const auto text = util::readTextFile (report, util::BadUtf8::replace);

    if (! text.has_value())
        return;

    const auto root = util::parseJson (*text);
    const auto analysis = root["audio_analysis"];

    if (! root.isObject() || ! analysis.isObject())
        return;

    if (const auto score = analysis["genre_match_score"]; score.isInt() || score.isInt64() || score.isDouble())
        entry.genreMatchScore = (double) score;

    if (const auto drums = analysis["drums"]; drums.isObject())
        entry.drumsPresent = (bool) drums["drums_present"];

    entry.hasGenreMatchScore = entry.genreMatchScore >= 0.0;
}
} // namespace

RecentFilesPanel::FileEntry RecentFilesPanel::makeFileEntry (const juce::File& file, const juce::File& studioFolder,
                                                             juce::int64 modifiedMs, juce::int64 sizeBytes,
                                                             ScanCache& cache, juce::int64 nowMs)
{
    FileEntry entry;
    entry.file = file;
    entry.modifiedMs = modifiedMs;
    entry.ageText = formatRelativeAge (modifiedMs, nowMs);
    entry.sizeText = formatFileSize (sizeBytes);
    entry.kind = classifyStudioFile (file, studioFolder);
    entry.isProject = isStudioProjectFile (file);
    entry.isMidi = isStudioMidiFile (file);
    entry.isAudio = isStudioAudioFile (file);

    if (studioFolder != juce::File() && file.isAChildOf (studioFolder) && file.getParentDirectory() != studioFolder)
        entry.folder = file.getParentDirectory().getRelativePathFrom (studioFolder).replaceCharacter ('\\', '/');

    bool promptKnown = false;

    if (entry.isProject)
    {
        readProjectGeneration (file, entry, promptKnown);

        if (entry.genre.isEmpty())
            entry.genre = "Project";
    }

    if (entry.isMidi)
    {
        const auto found = cache.midiMetadata.find (file.getFileName().toLowerCase().toStdString());

        if (found != cache.midiMetadata.end())
        {
            const auto& record = found->second;
            entry.prompt = record.prompt;
            entry.generatedAt = record.generatedAt;
            entry.seed = record.seed;

            if (record.genre.isNotEmpty())
                entry.genre = record.genre;

            if (record.bpm > 0)
                entry.bpm = record.bpm;

            if (record.key.isNotEmpty())
                entry.key = record.key;

            promptKnown = record.prompt.isNotEmpty();
        }
    }

    const auto baseName = studioBaseName (file);
    const auto tokens = splitAtUnderscores (baseName);

    if (entry.isMidi && entry.genre.isEmpty())
    {
        juce::StringArray words;

        for (const auto& token : tokens)
        {
            if (containsDigit (token))
                break;

            words.add (token);
        }

        entry.genre = words.joinIntoString (" ");

        if (entry.genre.isEmpty())
            entry.genre = "Unknown";
    }

    for (const auto& token : tokens)
    {
        if (entry.bpm < 1 && token.containsIgnoreCase ("bpm"))
            entry.bpm = leadingDigits (token);
        else if (entry.key.isEmpty() && (token.containsIgnoreCase ("major") || token.containsIgnoreCase ("minor")))
            entry.key = token.replace ("sharp", "#").replace ("minor", " minor").replace ("major", " major");
    }

    auto title = baseName.replaceCharacter ('_', ' ').trim();

    if (title.isEmpty())
        title = promptKnown && entry.prompt.isNotEmpty() ? entry.prompt : entry.genre;

    title = title.trim();
    entry.displayName = title.substring (0, 1).toUpperCase() + title.substring (1);

    if (entry.isMidi)
        readRenderReport (file, entry);

    return entry;
}
