#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One remembered prompt with what it was generated with. Copyable value type. */
struct PromptHistoryEntry
{
    juce::String prompt;
    juce::String genre;
    int bpm = 120;
    juce::String key;
    juce::int64 timestamp = 0; // last use, milliseconds since 1970 (UTC)
    bool isFavorite = false;
    int useCount = 1;
    juce::String outputFile;

    /** The eight keys in the file's order. */
    juce::var toVar() const;
    /** A key that is missing reads as empty or 0; a value that is no object gives the defaults. */
    static PromptHistoryEntry fromVar (const juce::var& value);
};

/** The prompts the user generated with, mirrored in "prompt_history.json": loaded once when made,
    written after every change and when destroyed. At most 100 entries stay, unless more of them
    are favourites, which are never dropped. Every operation holds the store's re-entrant lock. */
class PromptHistoryStore
{
public:
    /** Uses getDefaultHistoryFile. */
    PromptHistoryStore();
    /** Uses the given file; tests pass one in a temporary folder. */
    explicit PromptHistoryStore (const juce::File& file);
    ~PromptHistoryStore();

    /** "Ostrelle/prompt_history.json" in the user's application-data folder. */
    static juce::File getDefaultHistoryFile();

    /** What the user must hear of the file read when made (it could not be read and was kept
        beside itself); empty when it was read or there was none. */
    juce::String getLoadProblem() const;

    /** Counts a use of a prompt already held (matched trimmed, ignoring case), else appends it. */
    void recordPrompt (const juce::String& prompt, const juce::String& genre, int bpm, const juce::String& key,
                       const juce::String& outputFile);
    void toggleFavorite (const juce::String& prompt);
    void clearNonFavorites();

    /** Favourites first, each group newest first. */
    std::vector<PromptHistoryEntry> getAllEntries() const;
    /** The first 15 of getAllEntries. */
    std::vector<PromptHistoryEntry> getRecentEntries() const;
    /** Newest first. */
    std::vector<PromptHistoryEntry> getFavoriteEntries() const;
    /** In stored order. */
    std::vector<PromptHistoryEntry> getStoredEntries() const;

    /** A missing file, a folder, or text that is no JSON array leaves the entries as they are. */
    void load (const juce::File& file);
    /** Writes the whole list through a temporary file; false when the write failed. */
    bool save (const juce::File& file) const;

    void setAutoSave (bool shouldSave);
    const juce::File& getHistoryFile() const noexcept { return historyFile; }

    static constexpr size_t maxEntries = 100;
    static constexpr size_t maxRecentEntries = 15;

private:
    void enforceLimit();
    void saveIfAuto();
    int findEntry (const juce::String& prompt) const;

    std::vector<PromptHistoryEntry> entries;
    juce::CriticalSection lock;
    bool autoSave = true;
    juce::File historyFile;
    juce::String loadProblem;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptHistoryStore)
};
