#include "state/AppState.h"

#include "backend/JsonFields.h"
#include "project/Identifiers.h"
#include "project/MidiImportJob.h"
#include "project/ProjectFilePaths.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"
#include "util/ThreadChecks.h"
#include "util/Utf8Text.h"
#include "util/XmlText.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace IDs = Project::IDs;

namespace
{
constexpr int defaultBpm = 90;

bool isMidiFileName (const juce::File& file)
{
    return file.hasFileExtension (".mid;.midi");
}

int bpmOrDefault (int bpm)
{
    return bpm >= 40 && bpm <= 240 ? bpm : defaultBpm;
}

// The file form of a generated file's path: AppState's own path when it names a file, else the
// stored value read against the old project folder.
void writeGeneratedPathForFile (juce::ValueTree& generation, const juce::Identifier& property,
                                const juce::String& appStatePath, const juce::File& base, const juce::File& target)
{
    juce::String absolute;

    if (appStatePath.isNotEmpty() && juce::File::isAbsolutePath (appStatePath)
        && juce::File (appStatePath).existsAsFile())
        absolute = appStatePath;
    else if (const auto stored = generation.getProperty (property).toString(); stored.isNotEmpty())
        absolute = Project::resolveStoredPath (stored, base);

    if (absolute.isNotEmpty())
        generation.setProperty (property, Project::makeFilePath (absolute, target), nullptr);
}
} // namespace

void AppState::resetGenerationParams()
{
    params = GenerationParams();
    params.bpm = defaultBpm;
    renderedContent = false;
    renderedBpm = 0;
}

juce::Result AppState::loadProject (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return juce::Result::fail ("File not found: " + file.getFullPathName());

    if (file.getSize() > util::largestXmlFile)
        return juce::Result::fail ("The file is " + util::tooLargeText (util::largestXmlFile));

    return adoptProject (readProject (file));
}

AppState::ReadProject AppState::readProject (const juce::File& file, util::XmlReadWatch watch)
{
    ReadProject read;
    read.file = file;
    auto loaded = Project::ProjectFile::readProjectFile (file, read.error, watch);

    if (! loaded.isValid())
        return read;

    // Paths are made absolute on the fresh tree, so no listener of the project ever sees the file form.
    const auto folder = file.getParentDirectory();
    auto& loadedParams = read.params;
    auto generation = loaded.getChildWithName (IDs::GENERATION);

    if (generation.isValid())
    {
        loadedParams.prompt = generation.getProperty (IDs::prompt).toString();
        loadedParams.key = generation.getProperty (IDs::key).toString();
        loadedParams.genre = generation.getProperty (IDs::genre).toString();
        loadedParams.bpm = bpmOrDefault (generation.getProperty (IDs::bpm, defaultBpm));

        for (auto [property, target] : { std::pair { &IDs::midiPath, &loadedParams.midiPath },
                                         std::pair { &IDs::audioPath, &loadedParams.audioPath } })
        {
            const auto stored = generation.getProperty (*property).toString();

            if (stored.isNotEmpty())
            {
                *target = Project::resolveStoredPath (stored, folder);
                generation.setProperty (*property, *target, nullptr);
            }
        }
    }

    Project::resolveTreePaths (loaded, folder);
    read.tree = std::move (loaded);
    return read;
}

juce::Result AppState::adoptProject (ReadProject&& read)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto file = read.file;

    if (! read.tree.isValid())
        return loadLegacyJsonProject (file) ? juce::Result::ok() : juce::Result::fail (read.error);

    // The project this one replaced is freed off this thread, as a song's arrival frees the one it replaced.
    Project::releaseSpentTree (spentProjects,
                               projectState.getFile().adoptLoadedTree (std::move (read.tree), file));

    resetGenerationParams();
    params = std::move (read.params);
    finishLoad (file, true);
    return juce::Result::ok();
}

bool AppState::loadLegacyJsonProject (const juce::File& file)
{
    const auto text = util::readTextFile (file, util::BadUtf8::replace);
    const auto parsed = text.has_value() ? util::parseJson (*text) : juce::var();

    // A JSON array also counts as an "object" to var; only a real object is an old project.
    if (parsed.getDynamicObject() == nullptr)
        return false;

    const auto folder = file.getParentDirectory();
    resetGenerationParams();
    params.prompt = parsed.getProperty ("prompt", {}).toString();
    params.key = parsed.getProperty ("key", {}).toString();
    params.genre = parsed.getProperty ("genre", {}).toString();
    params.bpm = bpmOrDefault (jsonfields::toInt (parsed.getProperty ("bpm", 0)));
    params.midiPath = Project::resolveStoredPath (parsed.getProperty ("midiPath", {}).toString(), folder);
    params.audioPath = Project::resolveStoredPath (parsed.getProperty ("audioPath", {}).toString(), folder);

    projectState.resetToDefaultProject();
    projectState.dirty = false;

    // The generation data leaves the project changed, but opening a file is no step to undo.
    {
        const UnrecordedGenerationData opened (*this);
        writeGenerationData();
    }
    finishLoad (file, false);
    return true;
}

void AppState::finishLoad (const juce::File& file, bool clearProjectDirty)
{
    if (clearProjectDirty)
        projectState.dirty = false;

    currentFile = file.getFullPathName();
    modified = false;

    renderedContent = hasProjectContent();
    renderedBpm = renderedContent && params.bpm >= 40 && params.bpm <= 240 ? params.bpm : 0;

    addRecentFile (file);
    listeners.call ([&file] (Listener& l) { l.projectLoaded (file); });
    notifyStateChanged();
}

//==============================================================================
juce::Result AppState::saveProject (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (isMidiFileName (file))
        return exportMidi (file);

    // A save is no edit: Ctrl+Z after it still takes back the user's last one.
    {
        const UnrecordedGenerationData saving (*this);
        writeGenerationData();
    }

    const auto target = file.getParentDirectory();
    const auto base = currentFile.isNotEmpty() ? juce::File (currentFile).getParentDirectory() : target;

    projectState.getTakes().syncTakeMapToTree();

    // The file form is built on a copy: the live tree, and every listener of it, keeps absolute paths.
    auto fileTree = projectState.tree.createCopy();
    auto generation = fileTree.getChildWithName (IDs::GENERATION);

    if (generation.isValid())
    {
        writeGeneratedPathForFile (generation, IDs::midiPath, params.midiPath, base, target);
        writeGeneratedPathForFile (generation, IDs::audioPath, params.audioPath, base, target);
    }

    Project::makeTreePathsRelative (fileTree, base, target);

    if (const auto written = projectState.getFile().saveTree (fileTree, file); written.failed())
        return written;

    currentFile = file.getFullPathName();
    modified = false;
    addRecentFile (file);
    return juce::Result::ok();
}

juce::Result AppState::saveToCurrentFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (currentFile.isEmpty())
        return juce::Result::fail ("the project has no file yet");

    return saveProject (juce::File (currentFile));
}

juce::Result AppState::exportMidi (const juce::File& file)
{
    // The ".mid" holds no audio tracks, mixer, chains or takes, so neither `modified` nor the project's
    // dirty flag is cleared, and the current project file stays as it is.
    if (const auto written = writeMidiFile (projectState.getMidiFiles().buildSingleTrackMidiFile(), file); written.failed())
        return written;

    addRecentFile (file);
    return juce::Result::ok();
}

juce::Result AppState::writeMidiFile (const juce::MidiFile& midiFile, const juce::File& file)
{
    return util::replaceFile (file, [&midiFile] (juce::OutputStream& out) { return midiFile.writeTo (out, 1); });
}
