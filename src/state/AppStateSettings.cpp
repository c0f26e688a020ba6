/*
 * Keeps user preferences, recent files, window bounds and daily sponsor impression counts as plain
 * values in the shared settings store, and checks the URLs that go into or come out of it. Getters
 * read the store directly, while setters run on the message thread; some write to disk at once,
 * others only set the value and leave the write to flushSettings or a later save. Impression
 * counts also live in memory with the day they belong to, so loadSponsorImpressions fills them
 * first and each later access rolls them over when the day changes.
 */
#include "state/AppState.h"

#include "state/AppSettingsKeys.h"
#include "backend/JsonFields.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"
#include "util/ThreadChecks.h"

#include <juce_graphics/juce_graphics.h>

namespace
{
constexpr int maxRecentFiles = 10;

// Empty text fails, so a URL that ends in a bare colon counts as having no valid port.
bool isAsciiDigits (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}
} // namespace

//==============================================================================
bool isSafeHttpsUrl (const juce::String& url)
{
    if (url.isEmpty())
        return false;

    // Only visible ASCII passes: spaces, control characters and non-ASCII letters are refused
    // before any part is cut out.
    for (auto c : url)
        if (c < 33 || c > 126)
            return false;

    if (! url.startsWithIgnoreCase ("https://"))
        return false;

    const auto rest = url.substring (8);
    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    if (authority.isEmpty() || authority.containsChar ('@') || authority.containsChar ('\\'))
        return false;

    auto host = authority;
    const int colon = authority.indexOfChar (':');

    if (colon >= 0)
    {
        host = authority.substring (0, colon);
        const auto port = authority.substring (colon + 1);

        // The length limit comes before the conversion, so the number cannot overflow an int. A
        // second colon ends up in the port text and fails the digit test, which also rules out
        // bracketed IPv6 hosts.
        if (host.isEmpty() || port.length() > 5 || ! isAsciiDigits (port))
            return false;

        const int portNumber = port.getIntValue();

        if (portNumber < 1 || portNumber > 65535)
            return false;
    }

    // The host needs an inner dot, so "localhost" is refused and "a.b" is the shortest form that
    // passes.
    return host.length() >= 3 && ! host.startsWithChar ('.') && ! host.endsWithChar ('.') && ! host.contains ("..")
           && host.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.")
           && host.containsChar ('.');
}

juce::String dateStampToday()
{
    return juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
}

//==============================================================================
juce::File AppState::getOutputFolder() const
{
    const auto lastOutputPath = getLastOutputPath();

    // The stored folder may have been moved or deleted since, so it counts only while it still
    // exists as a directory; otherwise the default song folder is used.
    if (lastOutputPath.isNotEmpty() && juce::File::isAbsolutePath (lastOutputPath)
        && juce::File (lastOutputPath).isDirectory())
        return juce::File (lastOutputPath);

    return getDefaultSongFolder();
}

// Falls back to the home directory when there is no music folder. The returned folder is only
// named here, not created.
juce::File AppState::getDefaultSongFolder()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto base = music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return base.getChildFile ("Orvane");
}

juce::String AppState::getLastOutputPath() const
{
    return settings->getValue (AppSettingsKeys::lastOutputPath);
}

juce::StringArray AppState::getRecentFiles() const
{
    auto files = juce::StringArray::fromTokens (settings->getValue (AppSettingsKeys::recentFiles), ";", "");

    // Runs backwards so that removing an entry does not shift the ones still to be checked.
    for (int i = files.size(); --i >= 0;)
        if (files[i].trim().isEmpty())
            files.remove (i);

    return files;
}

// Looks in the folders where saves are likely to have happened: output, default songs, settings,
// and the parent of each absolute recent path.
void AppState::removeLeftoverSaveFiles() const
{
    juce::Array<juce::File> folders { getOutputFolder(), getDefaultSongFolder(), settings->getFile().getParentDirectory() };

    for (const auto& path : getRecentFiles())
        if (juce::File::isAbsolutePath (path))
            folders.addIfNotAlreadyThere (juce::File (path).getParentDirectory());

    for (const auto& folder : folders)
        util::removeLeftoverReplacementFiles (folder);
}

// Moves the file to the front instead of listing it twice: adding B to A;B;C gives B;A;C. Paths
// are compared exactly, and the oldest entries drop off beyond maxRecentFiles.
void AppState::addRecentFile (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto path = file.getFullPathName();
    auto files = juce::StringArray::fromTokens (settings->getValue (AppSettingsKeys::recentFiles), ";", "");

    for (int i = files.size(); --i >= 0;)
        if (files[i].trim().isEmpty() || files[i] == path)
            files.remove (i);

    files.insert (0, path);

    while (files.size() > maxRecentFiles)
        files.remove (files.size() - 1);

    settings->setValue (AppSettingsKeys::recentFiles, files.joinIntoString (";"));
}

juce::String AppState::getLastInstrumentPath() const
{
    return settings->getValue (AppSettingsKeys::lastInstrumentPath);
}

void AppState::setLastInstrumentPath (const juce::String& path)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    settings->setValue (AppSettingsKeys::lastInstrumentPath, path);
    settings->saveIfNeeded();
}

juce::String AppState::getSponsorFeedUrl() const
{
    // The member is the fallback when nothing is stored. The check is repeated on reading because
    // the stored text need not have come through setSponsorFeedUrl; a refused URL reads as empty.
    const auto url = settings->getValue (AppSettingsKeys::sponsorFeedUrl, sponsorFeedUrl).trim();
    return isSafeHttpsUrl (url) ? url : juce::String();
}

juce::String AppState::getUpdateManifestUrl() const
{
    return settings->getValue (AppSettingsKeys::updateManifestUrl, defaultUpdateManifestUrl).trim();
}

void AppState::setUpdateManifestUrl (const juce::String& url)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    settings->setValue (AppSettingsKeys::updateManifestUrl, url.trim());
    settings->saveIfNeeded();
}

void AppState::setSponsorFeedUrl (const juce::String& url)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto trimmed = url.trim();

    // An empty URL is accepted and stored as such; a refused one leaves the previous URL in place
    // without any report.
    if (trimmed.isNotEmpty() && ! isSafeHttpsUrl (trimmed))
        return;

    sponsorFeedUrl = trimmed;
    settings->setValue (AppSettingsKeys::sponsorFeedUrl, sponsorFeedUrl);
    settings->saveIfNeeded();
}

void AppState::loadSponsorImpressions()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Date and counts are reset before reading, so every early return below leaves a valid, empty
    // tally for today.
    impressionsDate = today();
    impressionCounts.clear();

    const auto json = settings->getValue (AppSettingsKeys::sponsorDailyImpressionsJson).trim();

    if (json.isEmpty())
        return;

    const auto parsed = util::parseJson (json);

    // Counts stored for another day are dropped as a whole.
    if (parsed.getDynamicObject() == nullptr || parsed.getProperty ("date", {}).toString().trim() != impressionsDate)
        return;

    if (auto* counts = parsed.getProperty ("counts", {}).getDynamicObject())
    {
        for (auto& property : counts->getProperties())
        {
            const auto id = property.name.toString().trim();
            const int count = jsonfields::toInt (property.value);

            if (id.isNotEmpty() && count > 0)
                impressionCounts[id] = count;
        }
    }
}

void AppState::saveSponsorImpressions()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto counts = std::make_unique<juce::DynamicObject>();

    for (auto& [id, count] : impressionCounts)
        if (id.isNotEmpty() && count > 0)
            counts->setProperty (id, count);

    // The var objects take over the released pointers by reference counting, so nothing is deleted
    // by hand. The stored text has the day under "date" and an id-to-number object under "counts",
    // the form loadSponsorImpressions expects.
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("date", impressionsDate);
    root->setProperty ("counts", juce::var (counts.release()));

    const auto json = juce::JSON::toString (juce::var (root.release()), true, 15);
    settings->setValue (AppSettingsKeys::sponsorDailyImpressionsJson, json);
    settings->saveIfNeeded();
}

juce::String AppState::today() const
{
    return dateSource != nullptr ? dateSource() : dateStampToday();
}

// A new source takes effect at the next call of today(); if it gives a different day, the next
// access to the counts clears them.
void AppState::setDateSource (std::function<juce::String()> source)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    dateSource = std::move (source);
}

// Any difference in the date text clears the counts, also when the clock goes back. Nothing is
// saved here: an old tally left on disk is rejected by its date at the next load.
void AppState::rollImpressionsOverToToday()
{
    const auto now = today();

    if (impressionsDate != now)
    {
        impressionsDate = now;
        impressionCounts.clear();
    }
}

int AppState::recordSponsorImpression (const juce::String& sponsorId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto id = sponsorId.trim();

    if (id.isEmpty())
        return 0;

    rollImpressionsOverToToday();

    // A missing id starts at 0, so the first impression of the day returns 1. The tally is saved
    // each time, so a restart on the same day continues from it.
    const int count = ++impressionCounts[id];
    saveSponsorImpressions();
    return count;
}

int AppState::getSponsorImpressionsToday (const juce::String& sponsorId)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto id = sponsorId.trim();

    if (id.isEmpty())
        return 0;

    rollImpressionsOverToToday();

    // Uses find rather than the index operator, so asking about an unknown id does not add an
    // entry.
    const auto found = impressionCounts.find (id);
    return found != impressionCounts.end() ? found->second : 0;
}

void AppState::saveWindowBounds (juce::Rectangle<int> bounds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    settings->setValue (AppSettingsKeys::windowX, bounds.getX());
    settings->setValue (AppSettingsKeys::windowY, bounds.getY());
    settings->setValue (AppSettingsKeys::windowWidth, bounds.getWidth());
    settings->setValue (AppSettingsKeys::windowHeight, bounds.getHeight());
}

// Without stored bounds this is an empty rectangle at 0, 0, which the caller can tell from a real
// window by its zero size.
juce::Rectangle<int> AppState::getSavedWindowBounds() const
{
    return { settings->getIntValue (AppSettingsKeys::windowX, 0),
             settings->getIntValue (AppSettingsKeys::windowY, 0),
             settings->getIntValue (AppSettingsKeys::windowWidth, 0),
             settings->getIntValue (AppSettingsKeys::windowHeight, 0) };
}

void AppState::flushSettings()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    settings->saveIfNeeded();
}
