/*
 * Holds the state the interface shares and tells listeners when it changes. The constructor checks
 * the settings file before opening it, then starts listening to the project. Most setters follow
 * one path: store the value, copy the generation data into the project, set modified, then notify,
 * so that listeners read the new state. syncFromGenerationData goes the other way, from project to
 * parameters. Track and clip changes in the project tree also reach listeners, as stateChanged.
 */
#include "state/AppState.h"

#include "state/AppSettingsKeys.h"
#include "project/Identifiers.h"
#include "util/DamagedFile.h"
#include "util/ReplacementFile.h"
#include "util/ThreadChecks.h"
#include "util/XmlText.h"

namespace IDs = Project::IDs;

namespace
{
constexpr int minBpm = 40;
constexpr int maxBpm = 240;

// Callers that use this test ignore a tempo outside 40 to 240, while setBpmClamped pulls it to the
// nearer limit: 30 is ignored by the first and becomes 40 in the second.
bool isBpmInRange (int bpm)
{
    return bpm >= minBpm && bpm <= maxBpm;
}

juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Orvane";
    options.filenameSuffix = ".xml";
    options.folderName = "Orvane Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A change is written about three seconds later, so several quick changes share one write; the
    // destructor writes what is still waiting.
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    return options;
}

// PropertiesFile reads the file itself, and JUCE's reader over-reads bad UTF-8 and can hang on a
// damaged document, so the file is checked first. A damaged one is moved aside and the settings
// start from their defaults; when it cannot be moved, they are kept in memory and not written.
juce::String setAsideDamagedSettings (juce::File& settingsFile)
{
    // An empty result means there is nothing to report. A missing file is no problem: the settings
    // start from defaults.
    if (! settingsFile.existsAsFile())
        return {};

    juce::String error;
    const auto text = util::readTextFile (settingsFile, util::BadUtf8::refuse, &error, util::largestXmlFile);
    const auto xml = text.has_value() ? util::parseXml (*text, error) : nullptr;
    // A copy kept at an earlier start stays: each one takes the next free name.
    const auto kept = util::freeDamagedNameFor (settingsFile);

    // XML with another root tag takes the same way as text that does not parse: the file is moved
    // aside.
    if (xml != nullptr && xml->hasTagName ("PROPERTIES"))
    {
        // JUCE's reader, which PropertiesFile uses, is only trusted with what JUCE's writer makes. A
        // file in any other form is kept aside and replaced by the same settings in that form.
        const auto canonical = xml->toString();

        if (*text == canonical)
            return {};

        // The copy is made before the original is overwritten, so the old content survives a
        // failed replacement. If either step fails, control falls through to the in-memory case
        // below.
        if (settingsFile.copyFileTo (kept) && util::replaceFileWithText (settingsFile, canonical).wasOk())
            return "Settings file was damaged - kept as " + kept.getFileName() + ", starting with the settings it held";
    }
    else if (settingsFile.moveFileTo (kept))
    {
        return "Settings file was damaged - kept as " + kept.getFileName() + ", starting with default settings";
    }

    // The parameter is a reference, so this clears the caller's path too and the settings are
    // opened without a file.
    settingsFile = juce::File();
    return "Settings file is damaged and could not be set aside - default settings are used and not saved";
}
} // namespace

//==============================================================================
AppState::AppState() : AppState (getDefaultSettingsFile())
{
    ORVANE_ASSERT_MESSAGE_THREAD;
}

AppState::AppState (const juce::File& settingsFileToUse)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto settingsFile = settingsFileToUse;
    settingsFile.getParentDirectory().createDirectory();
    // Must come before SettingsFile is made, since that reads the file, and it may clear
    // settingsFile.
    settingsProblem = setAsideDamagedSettings (settingsFile);
    settings = std::make_unique<SettingsFile> (settingsFile, makeSettingsOptions());

    const auto storedFeed = settings->getValue (AppSettingsKeys::sponsorFeedUrl).trim();

    // A stored address that fails the check is passed over, and sponsorFeedUrl stays empty.
    if (isSafeHttpsUrl (storedFeed))
        sponsorFeedUrl = storedFeed;

    loadSponsorImpressions();
    projectState.addListener (this);
}

AppState::~AppState()
{
    projectState.removeListener (this);
    settings->saveIfNeeded();
}

juce::File AppState::getDefaultSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvane Audio")
        .getChildFile ("Orvane")
        .getChildFile ("settings.xml");
}

//==============================================================================
void AppState::writeGenerationData()
{
    // Writes all four values whichever one changed; the file paths go separately through
    // setGeneratedFiles. recordGenerationData is false while an UnrecordedGenerationData lives,
    // which keeps the write out of the undo steps.
    projectState.getGeneration().setGenerationData (params.prompt, params.bpm, params.key, params.genre, recordGenerationData);
}

void AppState::notifyStateChanged()
{
    listeners.call ([] (Listener& l) { l.stateChanged(); });
}

void AppState::sendStateChanged() { notifyStateChanged(); }

// Unlike setKey and setGenre, this sends no stateChanged.
void AppState::setPrompt (const juce::String& prompt)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    params.prompt = prompt;
    writeGenerationData();
    modified = true;
}

// Stores the tempo as given, without a range check, and leaves renderedBpm alone, so
// hasTempoMismatch can become true.
void AppState::setBpm (int bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    params.bpm = bpm;
    writeGenerationData();
    modified = true;
    listeners.call ([bpm] (Listener& l) { l.bpmChanged (bpm); });
    notifyStateChanged();
}

// Sets the rendered tempo and the chosen one together, so no mismatch is left: 300 stores 240 in
// both. It also marks the project as having rendered content.
void AppState::setBpmClamped (int bpm)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int clamped = juce::jlimit (minBpm, maxBpm, bpm);
    renderedBpm = clamped;
    params.bpm = clamped;
    renderedContent = true;
    writeGenerationData();
    modified = true;
    listeners.call ([clamped] (Listener& l) { l.bpmChanged (clamped); });
    notifyStateChanged();
}

void AppState::setKey (const juce::String& key)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    params.key = key;
    writeGenerationData();
    modified = true;
    notifyStateChanged();
}

void AppState::setGenre (const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    params.genre = genre;
    writeGenerationData();
    modified = true;
    notifyStateChanged();
}

// Each value is taken only if usable: a tempo of 0 with a non-empty genre changes the genre alone
// and sends no bpmChanged. modified is set and stateChanged sent even when neither was taken.
void AppState::setBpmAndGenre (int bpm, const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool bpmStored = isBpmInRange (bpm);

    if (bpmStored)
        params.bpm = bpm;

    if (genre.isNotEmpty())
        params.genre = genre;

    writeGenerationData();
    modified = true;

    if (bpmStored)
        listeners.call ([bpm] (Listener& l) { l.bpmChanged (bpm); });

    notifyStateChanged();
}

void AppState::setBars (int newBars)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    bars = newBars;
    modified = true;
    notifyStateChanged();
}

void AppState::setNumTakes (int takes)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    modified = true;
    // Zero and negative counts become 1.
    numTakes = juce::jmax (1, takes);
    notifyStateChanged();
}

void AppState::setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    params.midiPath = midiPath;
    params.audioPath = audioPath;
    projectState.getGeneration().setGeneratedFiles (midiPath, audioPath, recordGenerationData);
    modified = true;
}

void AppState::setGenerating (bool isGenerating)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Set before the calls, so a listener that asks isGenerating gets the new answer.
    generating = isGenerating;

    if (isGenerating)
        listeners.call ([] (Listener& l) { l.generationStarted(); });
    else
        listeners.call ([] (Listener& l) { l.generationFinished(); });
}

void AppState::markGenerationCompleted (const juce::String& outputFile)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    renderedContent = true;

    // Remembers the tempo the song was made at, for hasTempoMismatch. A tempo out of range leaves
    // the earlier one in place.
    if (isBpmInRange (params.bpm))
        renderedBpm = params.bpm;

    listeners.call ([&outputFile] (Listener& l) { l.generationCompleted (outputFile); });
    notifyStateChanged();
}

void AppState::syncFromGenerationData()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto generation = projectState.tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid())
        return;

    // A property the project lacks falls back to the current value, here and for the texts below.
    // Nothing is written back and modified is not touched.
    const int storedBpm = generation.getProperty (IDs::bpm, params.bpm);

    if (isBpmInRange (storedBpm))
        params.bpm = storedBpm;

    params.prompt = generation.getProperty (IDs::prompt, params.prompt).toString();
    params.key = generation.getProperty (IDs::key, params.key).toString();
    params.genre = generation.getProperty (IDs::genre, params.genre).toString();

    // The copy gives each listener the same tempo, even if one of them changes params.bpm during
    // the round. The call is made even when the tempo stayed the same.
    const int bpm = params.bpm;
    listeners.call ([bpm] (Listener& l) { l.bpmChanged (bpm); });
    notifyStateChanged();
}

// Only stores the values: no listener is told and modified stays as it was.
void AppState::setReference (const juce::String& source, int bpm, const juce::String& key, const juce::String& genre)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    referenceSource = source;
    referenceBpm = bpm;
    referenceKey = key;
    referenceGenre = genre;
}

//==============================================================================
bool AppState::hasProjectContent() const
{
    if (renderedContent)
        return true;

    // The path must be absolute because juce::File expects a full path. A path whose file has
    // since gone does not count as content.
    for (auto* path : { &params.midiPath, &params.audioPath })
        if (path->isNotEmpty() && juce::File::isAbsolutePath (*path) && juce::File (*path).existsAsFile())
            return true;

    // A missing NOTES node gives an invalid tree, which has no children, so it needs no check of
    // its own.
    if (projectState.tree.getChildWithName (IDs::NOTES).getNumChildren() > 0)
        return true;

    for (const auto& track : projectState.getMixerNode())
        if (track.hasType (IDs::TRACK) && track.getChildWithName (IDs::AUDIO_CLIPS).getNumChildren() > 0)
            return true;

    return false;
}

// Rendered at 90 with 120 now chosen is a mismatch. renderedBpm starts at 0, below minBpm, so
// nothing is reported before a tempo has been rendered. hasProjectContent comes last because it
// may look at the disk.
bool AppState::hasTempoMismatch() const
{
    return renderedBpm >= minBpm && params.bpm >= minBpm && renderedBpm != params.bpm && hasProjectContent();
}

//==============================================================================
void AppState::addListener (Listener* listener)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (listener != nullptr)
        listeners.add (listener);
}

void AppState::removeListener (Listener* listener)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.remove (listener);
}

// Clears both records of the path, the one here and the project's own; modified is left as it is.
void AppState::forgetProjectFile()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    currentFile.clear();
    projectState.getFile().forgetPath();
    notifyStateChanged();
}

void AppState::sendProjectCleared()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.call ([] (Listener& l) { l.projectCleared(); });
}

void AppState::sendProgressChanged (const GenerationProgressInfo& info)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.call ([&info] (Listener& l) { l.progressChanged (info); });
}

void AppState::sendGenerationFailed (const juce::String& message)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.call ([&message] (Listener& l) { l.generationFailed (message); });
}

void AppState::sendGenerationCancelled()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.call ([] (Listener& l) { l.generationCancelled(); });
}

void AppState::sendStatusChanged (const juce::String& statusText)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    listeners.call ([&statusText] (Listener& l) { l.statusChanged (statusText); });
}

void AppState::sendBackendConnectionChanged (bool connected, Listener* excluded)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    backendConnected = connected;
    listeners.call ([connected, excluded] (Listener& l)
                    {
                        // Compares addresses, so the default null excludes nobody.
                        if (&l != excluded)
                            l.backendConnectionChanged (connected);
                    });
}

//==============================================================================
void AppState::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Of the property changes only a track's name is passed on; a new index alone sends nothing.
    if (node.hasType (IDs::TRACK) && property == IDs::name)
        notifyStateChanged();
}

void AppState::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // ValueTree calls its listeners inside the change itself, so stateChanged goes out before the
    // code that edits the tree reaches its next step.
    if (parent.hasType (IDs::MIXER) || child.hasType (IDs::MIXER) || child.hasType (IDs::TRACK)
        || child.hasType (IDs::AUDIO_CLIP))
        notifyStateChanged();
}

void AppState::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // The removed child is already detached, but the same tests work because the former parent is
    // passed in separately.
    valueTreeChildAdded (parent, child);
}
