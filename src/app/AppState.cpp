// GCC 12 takes the framework listener list's iterator, which unlinks itself when it goes out of
// scope, for a dangling pointer.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

#include "app/AppState.h"

#include "project/Identifiers.h"

#include <juce_graphics/juce_graphics.h>

namespace IDs = Project::IDs;

namespace
{
constexpr const char* windowXKey = "windowX";
constexpr const char* windowYKey = "windowY";
constexpr const char* windowWidthKey = "windowWidth";
constexpr const char* windowHeightKey = "windowHeight";
constexpr const char* lastOutputPathKey = "lastOutputPath";
constexpr const char* recentFilesKey = "recentFiles";
constexpr const char* lastInstrumentPathKey = "lastInstrumentPath";
constexpr const char* sponsorFeedUrlKey = "sponsorFeedUrl";
constexpr const char* sponsorImpressionsKey = "sponsorDailyImpressionsJson";

// addRecentFile drops entries from the end beyond this count, so an eleventh file pushes out the
// oldest.
constexpr int maxRecentFiles = 10;
// Both limits are inclusive: 40 and 240 are accepted. setBpmClamped pulls a value to the nearer
// limit, while setBpmAndGenre, markGenerationCompleted and syncFromGenerationData ignore one
// outside them.
constexpr int minBpm = 40;
constexpr int maxBpm = 240;

bool isBpmInRange (int bpm)
{
    return bpm >= minBpm && bpm <= maxBpm;
}

juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    // The name, suffix and folder options only matter when the framework works out the path
    // itself. Here the constructor passes an explicit file, so changing them does not move the
    // settings; getDefaultSettingsFile does that.
    options.applicationName = "Orvane";
    options.filenameSuffix = ".xml";
    options.folderName = "Orvane Audio";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A changed value is written to disk about three seconds later, so a burst of changes costs
    // one write. Code that cannot wait calls saveIfNeeded itself.
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    return options;
}

bool isAsciiDigits (const juce::String& text)
{
    // The test for empty text is needed because containsOnly holds for an empty string.
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}
} // namespace

//==============================================================================
bool isSafeHttpsUrl (const juce::String& url)
{
    // Accepts a URL only when each check below passes: printable ASCII, the https scheme, a plain
    // authority, a port in range if there is one, and a dotted host name. The constructor, getter
    // and setter for the sponsor feed all use it.
    if (url.isEmpty())
        return false;

    // Codes 33 to 126 leave out spaces, control characters and everything outside ASCII, so the
    // later checks deal with single-byte characters only.
    for (auto c : url)
        if (c < 33 || c > 126)
            return false;

    if (! url.startsWithIgnoreCase ("https://"))
        return false;

    // Eight is the length of the scheme with its two slashes. The authority then runs to the first
    // slash, question mark or hash: from a.bc:8443/x?y it is a.bc:8443. With none of those, the
    // whole rest is the authority.
    const auto rest = url.substring (8);
    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    // An '@' would put user info before the host, and some parsers read a backslash as a slash.
    // Either would make the host found below differ from the one a client connects to.
    if (authority.isEmpty() || authority.containsChar ('@') || authority.containsChar ('\\'))
        return false;

    auto host = authority;
    const int colon = authority.indexOfChar (':');

    // The first colon splits host and port, so a bracketed IPv6 address fails here, its remainder
    // not being all digits.
    if (colon >= 0)
    {
        host = authority.substring (0, colon);
        const auto port = authority.substring (colon + 1);

        // A colon with nothing after it is refused, since the port must have digits. The limit of
        // five digits keeps the value at 99999 or less, well within an int, before the range
        // check.
        if (host.isEmpty() || port.length() > 5 || ! isAsciiDigits (port))
            return false;

        const int portNumber = port.getIntValue();

        if (portNumber < 1 || portNumber > 65535)
            return false;
    }

    // The host needs a dot inside it, so a bare name such as localhost is refused, and a.b is the
    // shortest form that passes. Dots at either end or two in a row would mean an empty label.
    return host.length() >= 3 && ! host.startsWithChar ('.') && ! host.endsWithChar ('.') && ! host.contains ("..")
           && host.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.")
           && host.containsChar ('.');
}

juce::String dateStampToday()
{
    // Uses local time, so the sponsor counts start anew at local midnight. The fields are
    // zero-padded, which gives one day one spelling; the counts rely on that because they compare
    // dates as text.
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
}

//==============================================================================
AppState::AppState() : AppState (getDefaultSettingsFile())
{
}

AppState::AppState (const juce::File& settingsFile)
{
    settingsFile.getParentDirectory().createDirectory();
    settings = std::make_unique<juce::PropertiesFile> (settingsFile, makeSettingsOptions());

    // A stored address that fails the check is not copied, and sponsorFeedUrl keeps its initial
    // value.
    const auto storedFeed = settings->getValue (sponsorFeedUrlKey).trim();

    if (isSafeHttpsUrl (storedFeed))
        sponsorFeedUrl = storedFeed;

    // Reads from settings, so it has to follow their creation above.
    loadSponsorImpressions();
    projectState.addListener (this);
}

AppState::~AppState()
{
    // Tree callbacks stop before any member is destroyed; then settings still waiting for the
    // delayed save are written.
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
juce::File AppState::getOutputFolder() const
{
    // Tries three places in turn: the last output path if it is still a folder, the nearest folder
    // named output at or above the executable, and finally the user's documents folder.
    const auto lastOutputPath = getLastOutputPath();

    // The path is tested for being absolute before a File is made from it, because the framework's
    // File class expects absolute paths. The folder test covers one that was deleted or sits on a
    // drive now absent.
    if (lastOutputPath.isNotEmpty() && juce::File::isAbsolutePath (lastOutputPath)
        && juce::File (lastOutputPath).isDirectory())
        return juce::File (lastOutputPath);

    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // Looks in the executable's own folder and at most five parents. For /a/b/c/d/e/f/app it tries
    // f, e, d, c, b and a, but not the root.
    for (int i = 0; i < 6; ++i)
    {
        if (! folder.isDirectory())
            break;

        auto output = folder.getChildFile ("output");

        if (output.isDirectory())
            return output;

        auto parent = folder.getParentDirectory();

        // The root is its own parent, so an unchanged folder means there is nothing further up.
        if (parent == folder)
            break;

        folder = parent;
    }

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::String AppState::getLastOutputPath() const
{
    return settings->getValue (lastOutputPathKey);
}

juce::StringArray AppState::getRecentFiles() const
{
    auto files = juce::StringArray::fromTokens (settings->getValue (recentFilesKey), ";", "");

    // Counts down so that removing an entry does not shift those still to be visited.
    for (int i = files.size(); --i >= 0;)
        if (files[i].trim().isEmpty())
            files.remove (i);

    return files;
}

void AppState::addRecentFile (const juce::File& file)
{
    // Moves the file to the front instead of listing it twice: adding b to "a;b;c" stores "b;a;c".
    // Paths are compared exactly, including case. The list reaches the disk with the delayed save.
    const auto path = file.getFullPathName();
    auto files = juce::StringArray::fromTokens (settings->getValue (recentFilesKey), ";", "");

    for (int i = files.size(); --i >= 0;)
        if (files[i].trim().isEmpty() || files[i] == path)
            files.remove (i);

    files.insert (0, path);

    while (files.size() > maxRecentFiles)
        files.remove (files.size() - 1);

    settings->setValue (recentFilesKey, files.joinIntoString (";"));
}

juce::String AppState::getLastInstrumentPath() const
{
    return settings->getValue (lastInstrumentPathKey);
}

void AppState::setLastInstrumentPath (const juce::String& path)
{
    settings->setValue (lastInstrumentPathKey, path);
}

juce::String AppState::getSponsorFeedUrl() const
{
    // The member serves as default only when the key is missing; a stored value, even an empty
    // one, takes precedence. The check is repeated because the settings file can hold text that
    // never went through setSponsorFeedUrl. An empty result means there is no usable address.
    const auto url = settings->getValue (sponsorFeedUrlKey, sponsorFeedUrl).trim();
    return isSafeHttpsUrl (url) ? url : juce::String();
}

void AppState::setSponsorFeedUrl (const juce::String& url)
{
    const auto trimmed = url.trim();

    // Empty text is allowed and clears the address. Any other text that fails the check leaves
    // both the member and the setting as they were, without telling the caller.
    if (trimmed.isNotEmpty() && ! isSafeHttpsUrl (trimmed))
        return;

    sponsorFeedUrl = trimmed;
    settings->setValue (sponsorFeedUrlKey, sponsorFeedUrl);
    settings->saveIfNeeded();
}

void AppState::loadSponsorImpressions()
{
    // The date is set and the table cleared first, so that every early return below leaves a
    // valid, empty table for today.
    impressionsDate = today();
    impressionCounts.clear();

    const auto json = settings->getValue (sponsorImpressionsKey).trim();

    if (json.isEmpty())
        return;

    const auto parsed = juce::JSON::parse (json);

    // Counts stored under another date are dropped, as is JSON that does not parse to an object.
    if (parsed.getDynamicObject() == nullptr || parsed.getProperty ("date", {}).toString().trim() != impressionsDate)
        return;

    if (auto* counts = parsed.getProperty ("counts", {}).getDynamicObject())
    {
        for (auto& property : counts->getProperties())
        {
            const auto id = property.name.toString().trim();
            // Text that is not a number converts to 0 and is then skipped, so only positive counts
            // get into the table.
            const int count = property.value;

            if (id.isNotEmpty() && count > 0)
                impressionCounts[id] = count;
        }
    }
}

void AppState::saveSponsorImpressions()
{
    // Stores one object with two members, date and counts, where counts maps each id to its
    // number, for example {"abc": 3}. loadSponsorImpressions reads the same shape.
    auto counts = std::make_unique<juce::DynamicObject>();

    for (auto& [id, count] : impressionCounts)
        if (id.isNotEmpty() && count > 0)
            counts->setProperty (id, count);

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("date", impressionsDate);
    // The objects are reference counted and the var takes over their lifetime, so the unique_ptr
    // has to release them; otherwise both would delete the same object.
    root->setProperty ("counts", juce::var (counts.release()));

    settings->setValue (sponsorImpressionsKey, juce::JSON::toString (juce::var (root.release()), true, 15));
    settings->saveIfNeeded();
}

juce::String AppState::today() const
{
    // Without a date source the system date is used. That is the case during construction, as
    // setDateSource can only be called afterwards.
    return dateSource != nullptr ? dateSource() : dateStampToday();
}

void AppState::setDateSource (std::function<juce::String()> source)
{
    // Counts already loaded keep their date until the next record or query. If the new source
    // names another day, they are cleared then.
    dateSource = std::move (source);
}

void AppState::rollImpressionsOverToToday()
{
    // Has to run before a count is read or raised, or yesterday's numbers would carry on into a
    // program left open past midnight.
    const auto now = today();

    if (impressionsDate != now)
    {
        impressionsDate = now;
        impressionCounts.clear();
    }
}

int AppState::recordSponsorImpression (const juce::String& sponsorId)
{
    const auto id = sponsorId.trim();

    // A blank id is neither counted nor stored.
    if (id.isEmpty())
        return 0;

    rollImpressionsOverToToday();

    // A new id starts at 0 in the map, so its first impression returns 1. The table is saved
    // straight after, so a crash does not lose the count.
    const int count = ++impressionCounts[id];
    saveSponsorImpressions();
    return count;
}

int AppState::getSponsorImpressionsToday (const juce::String& sponsorId)
{
    const auto id = sponsorId.trim();

    if (id.isEmpty())
        return 0;

    // This may clear the table, which is why the method is not const. The cleared table is not
    // saved here; it need not be, since loading rejects the old date anyway.
    rollImpressionsOverToToday();

    // Uses find because indexing would add an entry for each id that is merely asked about.
    const auto found = impressionCounts.find (id);
    return found != impressionCounts.end() ? found->second : 0;
}

void AppState::saveWindowBounds (juce::Rectangle<int> bounds)
{
    settings->setValue (windowXKey, bounds.getX());
    settings->setValue (windowYKey, bounds.getY());
    settings->setValue (windowWidthKey, bounds.getWidth());
    settings->setValue (windowHeightKey, bounds.getHeight());
}

juce::Rectangle<int> AppState::getSavedWindowBounds() const
{
    // Before anything was saved all four values are 0, so the result is an empty rectangle that a
    // caller can test for.
    return { settings->getIntValue (windowXKey, 0), settings->getIntValue (windowYKey, 0),
             settings->getIntValue (windowWidthKey, 0), settings->getIntValue (windowHeightKey, 0) };
}

void AppState::flushSettings()
{
    settings->saveIfNeeded();
}

//==============================================================================
void AppState::writeGenerationData()
{
    // Copies the parameters into the project tree. Setters change params first and then call this,
    // so the tree always gets the new values; syncFromGenerationData goes the other way.
    projectState.setGenerationData (params.prompt, params.bpm, params.key, params.genre);
}

void AppState::notifyStateChanged()
{
    listeners.call ([] (Listener& l) { l.stateChanged(); });
}

void AppState::setPrompt (const juce::String& prompt)
{
    // Unlike the setters for key and genre, this one calls no listener.
    params.prompt = prompt;
    writeGenerationData();
    modified = true;
}

void AppState::setBpm (int bpm)
{
    params.bpm = bpm;
    writeGenerationData();
    modified = true;
    // Sent after params and the tree are up to date, so a listener that reads the state back finds
    // the new tempo. The general stateChanged comes after the specific call.
    listeners.call ([bpm] (Listener& l) { l.bpmChanged (bpm); });
    notifyStateChanged();
}

void AppState::setBpmClamped (int bpm)
{
    // Limits the tempo, so 300 becomes 240 and 10 becomes 40. It also records the result as the
    // rendered tempo, which means hasTempoMismatch is false straight after this call.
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
    params.key = key;
    writeGenerationData();
    modified = true;
    notifyStateChanged();
}

void AppState::setGenre (const juce::String& genre)
{
    params.genre = genre;
    writeGenerationData();
    modified = true;
    notifyStateChanged();
}

void AppState::setBpmAndGenre (int bpm, const juce::String& genre)
{
    // The two values are judged separately. With 300 and "jazz" only the genre changes and
    // bpmChanged is not sent, yet the tree is written, the project is marked modified and
    // stateChanged goes out. Setting both here gives one stateChanged instead of two.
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
    bars = newBars;
    modified = true;
    notifyStateChanged();
}

void AppState::setNumTakes (int takes)
{
    modified = true;
    // Zero and negative numbers become one take.
    numTakes = juce::jmax (1, takes);
    notifyStateChanged();
}

void AppState::setGeneratedFiles (const juce::String& midiPath, const juce::String& audioPath)
{
    // The paths are kept in params, where hasProjectContent looks for them, and in the project
    // tree. No listener is called.
    params.midiPath = midiPath;
    params.audioPath = audioPath;
    projectState.setGeneratedFiles (midiPath, audioPath);
    modified = true;
}

void AppState::setGenerating (bool isGenerating)
{
    // Set before the listeners run, so they read the new value. The finished call only says that
    // generating stopped; success and failure have their own calls.
    generating = isGenerating;

    if (isGenerating)
        listeners.call ([] (Listener& l) { l.generationStarted(); });
    else
        listeners.call ([] (Listener& l) { l.generationFinished(); });
}

void AppState::markGenerationCompleted (const juce::String& outputFile)
{
    renderedContent = true;

    // A tempo out of range leaves renderedBpm at its earlier value, so the mismatch test keeps
    // working with the last usable one.
    if (isBpmInRange (params.bpm))
        renderedBpm = params.bpm;

    listeners.call ([&outputFile] (Listener& l) { l.generationCompleted (outputFile); });
    notifyStateChanged();
}

void AppState::syncFromGenerationData()
{
    // Takes the parameters from the tree without writing them back or marking the project
    // modified. A missing node changes nothing, and a missing property keeps its current value.
    const auto generation = projectState.tree.getChildWithName (IDs::GENERATION);

    if (! generation.isValid())
        return;

    const int storedBpm = generation.getProperty (IDs::bpm, params.bpm);

    if (isBpmInRange (storedBpm))
        params.bpm = storedBpm;

    params.prompt = generation.getProperty (IDs::prompt, params.prompt).toString();
    params.key = generation.getProperty (IDs::key, params.key).toString();
    params.genre = generation.getProperty (IDs::genre, params.genre).toString();

    // The tempo is sent even if it did not change, or if the stored one was out of range and the
    // current one was kept.
    const int bpm = params.bpm;
    listeners.call ([bpm] (Listener& l) { l.bpmChanged (bpm); });
    notifyStateChanged();
}

void AppState::setReference (const juce::String& source, int bpm, const juce::String& key, const juce::String& genre)
{
    referenceSource = source;
    referenceBpm = bpm;
    referenceKey = key;
    referenceGenre = genre;
}

//==============================================================================
bool AppState::hasProjectContent() const
{
    // The flag is tested first because it costs nothing; the paths below need the disk.
    if (renderedContent)
        return true;

    // A generated file counts only while it still exists, so a project whose files were deleted is
    // not taken as having content on their account.
    for (auto* path : { &params.midiPath, &params.audioPath })
        if (path->isNotEmpty() && juce::File::isAbsolutePath (*path) && juce::File (*path).existsAsFile())
            return true;

    // A missing child comes back as an invalid tree with no children, so no separate test is
    // needed.
    if (projectState.tree.getChildWithName (IDs::NOTES).getNumChildren() > 0)
        return true;

    for (const auto& track : projectState.getMixerNode())
        if (track.hasType (IDs::TRACK) && track.getChildWithName (IDs::AUDIO_CLIPS).getNumChildren() > 0)
            return true;

    return false;
}

bool AppState::hasTempoMismatch() const
{
    // A tempo below the minimum means there is nothing to compare. A render at 120 with the tempo
    // now at 128 is a mismatch, provided the project has content. That test comes last because it
    // may look at files.
    return renderedBpm >= minBpm && params.bpm >= minBpm && renderedBpm != params.bpm && hasProjectContent();
}

//==============================================================================
void AppState::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void AppState::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void AppState::sendProjectCleared()
{
    listeners.call ([] (Listener& l) { l.projectCleared(); });
}

void AppState::sendProgressChanged (const GenerationProgressInfo& info)
{
    // Capturing by reference is enough, here and in the calls below, because the listeners run
    // before call returns.
    listeners.call ([&info] (Listener& l) { l.progressChanged (info); });
}

void AppState::sendGenerationFailed (const juce::String& message)
{
    listeners.call ([&message] (Listener& l) { l.generationFailed (message); });
}

void AppState::sendStatusChanged (const juce::String& statusText)
{
    listeners.call ([&statusText] (Listener& l) { l.statusChanged (statusText); });
}

void AppState::sendBackendConnectionChanged (bool connected, Listener* excluded)
{
    // The state is stored before anyone is told. With a null excluded pointer every listener is
    // called, since no listener has a null address.
    backendConnected = connected;
    listeners.call ([connected, excluded] (Listener& l)
                    {
                        if (&l != excluded)
                            l.backendConnectionChanged (connected);
                    });
}

//==============================================================================
void AppState::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Only a renamed track is reported. Other property changes in the tree are ignored, so
    // frequent edits there do not flood the listeners.
    if (node.hasType (IDs::TRACK) && property == IDs::name)
        notifyStateChanged();
}

void AppState::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Reacts to anything put into the mixer, to the mixer itself being replaced, and to tracks and
    // audio clips wherever they are added. Other nodes pass silently.
    if (parent.hasType (IDs::MIXER) || child.hasType (IDs::MIXER) || child.hasType (IDs::TRACK)
        || child.hasType (IDs::AUDIO_CLIP))
        notifyStateChanged();
}

void AppState::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // The same test serves for removal, as the detached child keeps its type.
    valueTreeChildAdded (parent, child);
}
