/*
 * Keeps the prompt history as an in-memory list and mirrors it to a JSON file. Prompts are
 * identified by their trimmed, case-insensitive text, so a repeated prompt updates its entry
 * instead of adding a second one. Changes are made under the lock and end in saveIfAuto, which
 * rewrites the whole list. Readers take a copy under the lock and sort that copy, so the stored
 * order changes only when enforceLimit has to trim.
 */
#include "ui/prompt/PromptHistoryStore.h"

#include "backend/JsonFields.h"
#include "util/DamagedFile.h"
#include "util/Json.h"
#include "util/ReplacementFile.h"

#include <algorithm>
#include <cmath>

namespace
{
// Two entries with the same flag and timestamp compare false both ways, as std::stable_sort
// requires, and so keep their stored order.
bool favouritesThenNewest (const PromptHistoryEntry& a, const PromptHistoryEntry& b)
{
    if (a.isFavorite != b.isFavorite)
        return a.isFavorite;

    return a.timestamp > b.timestamp;
}

bool samePrompt (const juce::String& a, const juce::String& b) { return a.trim().equalsIgnoreCase (b.trim()); }
} // namespace

//==============================================================================
juce::var PromptHistoryEntry::toVar() const
{
    // The returned var takes over this reference-counted object, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("prompt", prompt);
    object->setProperty ("genre", genre);
    object->setProperty ("bpm", bpm);
    object->setProperty ("key", key);
    object->setProperty ("timestamp", timestamp);
    object->setProperty ("isFavorite", isFavorite);
    object->setProperty ("useCount", useCount);
    object->setProperty ("outputFile", outputFile);
    return juce::var (object);
}

namespace
{
// Integers are taken directly because a double holds whole numbers exactly only up to 2^53. Other
// values go through a double.
juce::int64 millisecondsOf (const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return (juce::int64) value;

    const auto ms = jsonfields::toDouble (value);
    // Converting a double outside the int64 range (about 9.22e18) is undefined, so larger values
    // become 0. NaN fails the comparison and becomes 0 too.
    return std::abs (ms) < 9.0e18 ? (juce::int64) ms : 0;
}
} // namespace

PromptHistoryEntry PromptHistoryEntry::fromVar (const juce::var& value)
{
    PromptHistoryEntry entry;

    if (! value.isObject())
        return entry;

    entry.prompt = value.getProperty ("prompt", {}).toString();
    entry.genre = value.getProperty ("genre", {}).toString();
    // The file comes from disk: a number out of an int's range reads as 0 instead of overflowing.
    entry.bpm = jsonfields::toInt (value.getProperty ("bpm", 0));
    entry.key = value.getProperty ("key", {}).toString();
    entry.timestamp = millisecondsOf (value.getProperty ("timestamp", 0));
    entry.isFavorite = jsonfields::toBool (value.getProperty ("isFavorite", false));
    entry.useCount = jsonfields::toInt (value.getProperty ("useCount", 0));
    entry.outputFile = value.getProperty ("outputFile", {}).toString();
    return entry;
}

//==============================================================================
PromptHistoryStore::PromptHistoryStore() : PromptHistoryStore (getDefaultHistoryFile()) {}

// Loading happens in the body, once the members it fills, entries and loadProblem, have been
// constructed.
PromptHistoryStore::PromptHistoryStore (const juce::File& file) : historyFile (file) { load (historyFile); }

PromptHistoryStore::~PromptHistoryStore()
{
    const juce::ScopedLock sl (lock);

    if (autoSave)
        save (historyFile);
}

juce::File PromptHistoryStore::getDefaultHistoryFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Ostrelle")
        .getChildFile ("prompt_history.json");
}

void PromptHistoryStore::setAutoSave (bool shouldSave)
{
    const juce::ScopedLock sl (lock);
    autoSave = shouldSave;
}

// Returns the index of the first match, or -1. Takes no lock itself: the caller must hold it, and
// the index holds only until entries is next changed.
int PromptHistoryStore::findEntry (const juce::String& prompt) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (samePrompt (entries[i].prompt, prompt))
            return (int) i;

    return -1;
}

// Corrects the tempo of a known prompt without counting a use: timestamp and useCount stay as they
// are. An unknown prompt, a tempo below 1 or an unchanged tempo does nothing, which also spares a
// file write.
void PromptHistoryStore::setPromptTempo (const juce::String& prompt, int bpm)
{
    const juce::ScopedLock sl (lock);

    if (const int index = findEntry (prompt.trim()); index >= 0 && bpm >= 1 && entries[(size_t) index].bpm != bpm)
    {
        entries[(size_t) index].bpm = bpm;
        saveIfAuto();
    }
}

void PromptHistoryStore::recordPrompt (const juce::String& prompt, const juce::String& genre, int bpm,
                                       const juce::String& key, const juce::String& outputFile)
{
    const juce::ScopedLock sl (lock);
    const auto trimmed = prompt.trim();

    // A blank prompt is not recorded and causes no save.
    if (trimmed.isEmpty())
        return;

    const auto now = juce::Time::currentTimeMillis();

    if (const int index = findEntry (trimmed); index >= 0)
    {
        auto& entry = entries[(size_t) index];
        entry.timestamp = now;
        ++entry.useCount;

        // Empty arguments mean "not known this time", so a repeat without a genre, key, output
        // file or tempo keeps what an earlier use stored.
        if (genre.isNotEmpty())
            entry.genre = genre;

        if (key.isNotEmpty())
            entry.key = key;

        if (outputFile.isNotEmpty())
            entry.outputFile = outputFile;

        if (bpm >= 1)
            entry.bpm = bpm;

        saveIfAuto();
        return;
    }

    PromptHistoryEntry entry;
    entry.prompt = trimmed;
    entry.genre = genre;
    entry.bpm = bpm;
    entry.key = key;
    entry.outputFile = outputFile;
    entry.timestamp = now;
    // A new entry starts with the default useCount of 1, which counts this first use.
    entries.push_back (entry);

    enforceLimit();
    saveIfAuto();
}

// Drops the oldest entries that are no favourites until maxEntries remain. Expects the lock to be
// held. Below the limit it returns before sorting, leaving the stored order untouched.
void PromptHistoryStore::enforceLimit()
{
    if (entries.size() <= maxEntries)
        return;

    std::stable_sort (entries.begin(), entries.end(), favouritesThenNewest);

    // Sorted, so the last entry that is no favourite is the oldest one.
    while (entries.size() > maxEntries)
    {
        const auto oldest = std::find_if (entries.rbegin(), entries.rend(),
                                          [] (const PromptHistoryEntry& e) { return ! e.isFavorite; });

        // Nothing but favourites is left, so the list stays above the limit. Without this break
        // the loop would not end.
        if (oldest == entries.rend())
            break;

        // A reverse iterator's base() points one element past the one it refers to, so it is
        // advanced first to erase exactly the entry found. With 101 entries, 3 of them favourites,
        // this removes index 100.
        entries.erase (std::next (oldest).base());
    }
}

void PromptHistoryStore::toggleFavorite (const juce::String& prompt)
{
    const juce::ScopedLock sl (lock);

    if (const int index = findEntry (prompt); index >= 0)
    {
        // The entry keeps its place in the stored list; the getters bring favourites to the front
        // when they sort their copies.
        entries[(size_t) index].isFavorite = ! entries[(size_t) index].isFavorite;
        saveIfAuto();
    }
}

void PromptHistoryStore::clearNonFavorites()
{
    const juce::ScopedLock sl (lock);
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const PromptHistoryEntry& e) { return ! e.isFavorite; }),
                   entries.end());
    saveIfAuto();
}

std::vector<PromptHistoryEntry> PromptHistoryStore::getAllEntries() const
{
    auto copy = getStoredEntries();
    std::stable_sort (copy.begin(), copy.end(), favouritesThenNewest);
    return copy;
}

// Favourites take the first places here as well. With 4 favourites and 20 other prompts, the
// result is the 4 favourites and the 11 newest others.
std::vector<PromptHistoryEntry> PromptHistoryStore::getRecentEntries() const
{
    auto all = getAllEntries();

    if (all.size() > maxRecentEntries)
        all.resize (maxRecentEntries);

    return all;
}

std::vector<PromptHistoryEntry> PromptHistoryStore::getFavoriteEntries() const
{
    std::vector<PromptHistoryEntry> favourites;

    for (const auto& entry : getStoredEntries())
        if (entry.isFavorite)
            favourites.push_back (entry);

    std::stable_sort (favourites.begin(), favourites.end(),
                      [] (const PromptHistoryEntry& a, const PromptHistoryEntry& b) { return a.timestamp > b.timestamp; });
    return favourites;
}

// The other getters build on this copy, so their filtering and sorting run without holding the
// lock.
std::vector<PromptHistoryEntry> PromptHistoryStore::getStoredEntries() const
{
    const juce::ScopedLock sl (lock);
    return entries;
}

//==============================================================================
void PromptHistoryStore::load (const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    if (file == juce::File() || ! file.existsAsFile())
        return;

    juce::String error;
    const auto parsed = util::parseJsonFile (file, &error);

    // The store writes itself back when it changes or goes, so a history it cannot read is set aside
    // first, under a name no earlier one holds, where the user can still recover it.
    if (error.isNotEmpty() && file.getSize() > 0)
        loadProblem = util::setAsideDamagedFile (file, "Prompt history", "starting with an empty history");

    // The old entries are cleared only once an array has been parsed, so unreadable text leaves
    // them in place. An item that is no object still adds an entry, with the default values.
    if (const auto* items = parsed.getArray())
    {
        entries.clear();

        for (const auto& item : *items)
            entries.push_back (PromptHistoryEntry::fromVar (item));
    }
}

bool PromptHistoryStore::save (const juce::File& file) const
{
    // The lock is re-entrant, so saveIfAuto can call this while its caller already holds it.
    const juce::ScopedLock sl (lock);

    if (file == juce::File())
        return false;

    juce::Array<juce::var> items;

    for (const auto& entry : entries)
        items.add (entry.toVar());

    // One line: the writer escapes every line break inside the texts.
    const auto text = util::toJson (juce::var (items), true);

    // The folder may not exist before the first save; createDirectory also succeeds when it is
    // already there.
    if (! file.getParentDirectory().createDirectory())
        return false;

    return util::replaceFileWithText (file, text, "\r\n").wasOk();
}

// Called with the lock held, after the change has been made. The result of save is not passed on,
// but the entries stay in memory and the next save writes the full list again.
void PromptHistoryStore::saveIfAuto()
{
    if (autoSave)
        save (historyFile);
}
