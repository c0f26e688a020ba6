/*
 * Drives a prompt history through its JSON file and checks what is kept, merged, dropped and set
 * aside. A PromptHistoryStore reads its file when it is constructed, so the tests put text on disk
 * first and then build a store over it. Changes such as recordPrompt and toggleFavorite write the
 * file themselves, and a second store over the same path shows what really reached the disk. The
 * last test takes the same road through a whole panel, which is destroyed and made again to stand
 * for a restart.
 */
#include "ui/prompt/PromptHistoryStore.h"

#include "support/TestSupport.h"
#include "ui/prompt/PromptPanelTestSupport.h"
#include "util/Json.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

using testsupport::PromptPanelTest;

namespace
{
class PromptHistoryStoreTest : public ::testing::Test
{
protected:
    // Only names the path. The Ostrelle folder is not there at the start, so whoever writes the
    // file directly has to create it first.
    juce::File file() const { return temp.getChildFile ("Ostrelle/prompt_history.json"); }

    /** Writes `count` entries with timestamps 1..count, the first `favourites` of them favourites. */
    void writeHistory (int count, int favourites)
    {
        juce::Array<juce::var> items;

        for (int i = 0; i < count; ++i)
        {
            PromptHistoryEntry entry;
            entry.prompt = "prompt " + juce::String (i);
            // Timestamps rise with the index, so "prompt 0" is the oldest entry and the highest
            // number the newest.
            entry.timestamp = i + 1;
            // The favourites are the oldest entries, so an order or a limit that looked at age
            // alone would put them last or drop them first.
            entry.isFavorite = i < favourites;
            items.add (entry.toVar());
        }

        file().getParentDirectory().createDirectory();
        file().replaceWithText (util::toJson (juce::var (items)));
    }

    // googletest builds a new fixture for each test, so each one has a TempFolder of its own.
    testsupport::TempFolder temp;
};
} // namespace

TEST_F (PromptHistoryStoreTest, TheFileIsOneLineWithTheKeysInOrderAndReadsBackTheSame)
{
    {
        // Built while no file exists, and gone again before the next store reads what the block
        // writes.
        PromptHistoryStore store (file());
        store.setAutoSave (false);
        PromptHistoryEntry entry;
        // A quote and a line break both need escaping in JSON. The raw string expected further
        // down shows them as two characters each, a backslash and a letter or quote.
        entry.prompt = "a\"b\nc";
        juce::Array<juce::var> items { entry.toVar() };
        file().getParentDirectory().createDirectory();
        file().replaceWithText (util::toJson (juce::var (items)));
    }

    PromptHistoryStore store (file());
    ASSERT_EQ (store.getStoredEntries().size(), 1u);
    EXPECT_EQ (store.getStoredEntries()[0].prompt, "a\"b\nc");
    // Writes the loaded entry back with the store's own writer. Only the prompt was set, so the
    // expected text also pins the defaults of an entry: 120 bpm, timestamp 0 and one use.
    ASSERT_TRUE (store.save (file()));
    EXPECT_EQ (file().loadFileAsString(),
               R"([{"prompt": "a\"b\nc", "genre": "", "bpm": 120, "key": "", "timestamp": 0, "isFavorite": false, )"
               R"("useCount": 1, "outputFile": ""}])");

    // Texts outside ASCII go through as UTF-8 and come back whole.
    const auto emoji = juce::String (juce::CharPointer_UTF8 ("lo-fi \xf0\x9f\x8e\xb9 sur la pi\xc3\xa8" "ce"));
    store.recordPrompt (emoji, "lofi", 82, "C minor", "/out/song.mid");
    PromptHistoryStore reloaded (file());
    // getAllEntries puts the newest first: the entry recorded just now stands before the one with
    // timestamp 0.
    const auto entries = reloaded.getAllEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].prompt, emoji);
    EXPECT_EQ (entries[0].key, "C minor");
    EXPECT_EQ (entries[0].outputFile, "/out/song.mid");
    // 1 << 32 milliseconds is about 50 days after the start of 1970, so a value cut to 32 bits
    // could not pass.
    EXPECT_GT (entries[0].timestamp, (juce::int64) 1 << 32) << "a current date in milliseconds needs more than 32 bits";
    EXPECT_EQ (entries[0].timestamp, store.getAllEntries()[0].timestamp) << "and comes back exactly";
    // Holds although the first prompt contains a line break, because that is stored as an escape.
    EXPECT_FALSE (file().loadFileAsString().containsAnyOf ("\r\n"));
}

TEST_F (PromptHistoryStoreTest, ARecordedPromptCountsItsUsesAndKeepsWhatIsNotGivenAgain)
{
    PromptHistoryStore store (file());
    store.recordPrompt ("  Dark Trap Beat ", "trap", 140, "F minor", "a.mid");
    const auto first = store.getStoredEntries()[0].timestamp;
    // Timestamps count milliseconds. Without the pause both calls could fall into the same one and
    // the comparison below would fail.
    juce::Thread::sleep (2);
    // Matches the first entry without regard to case or outer blanks. The empty texts and the 0
    // count as not given, so they must not wipe the stored genre, key and bpm.
    store.recordPrompt ("dark trap beat", "", 0, "", "");

    auto entries = store.getStoredEntries();
    ASSERT_EQ (entries.size(), 1u);
    // The first spelling stays, trimmed, although the second call wrote it in small letters.
    EXPECT_EQ (entries[0].prompt, "Dark Trap Beat");
    EXPECT_EQ (entries[0].useCount, 2);
    EXPECT_GT (entries[0].timestamp, first);
    EXPECT_EQ (entries[0].genre, "trap");
    EXPECT_EQ (entries[0].bpm, 140);
    EXPECT_EQ (entries[0].key, "F minor");

    // a new prompt keeps a bpm of 0 as given; blanks only change nothing and write nothing
    store.recordPrompt ("ambient pads", "", 0, "", "");
    // Index 1 is the entry just recorded: the older one still stands in front of it in the stored
    // list.
    EXPECT_EQ (store.getStoredEntries()[1].bpm, 0);
    // With the file gone, its absence after the next call proves that a blank prompt saves
    // nothing.
    file().deleteFile();
    store.recordPrompt ("   ", "pop", 120, "", "");
    EXPECT_EQ (store.getStoredEntries().size(), 2u);
    EXPECT_FALSE (file().exists());

    // Finds the entry whatever the case of its letters, and saves, which brings the deleted file
    // back.
    store.toggleFavorite ("AMBIENT PADS");
    EXPECT_TRUE (file().existsAsFile());
    ASSERT_EQ (store.getFavoriteEntries().size(), 1u);
    EXPECT_EQ (store.getAllEntries()[0].prompt, "ambient pads");

    store.clearNonFavorites();
    // "Dark Trap Beat" is no favourite and goes. Reading through a new store shows that the
    // clearing was saved too.
    EXPECT_EQ (PromptHistoryStore (file()).getStoredEntries().size(), 1u);
}

TEST_F (PromptHistoryStoreTest, TheLimitDropsTheOldestOtherEntryButNeverAFavourite)
{
    struct Case
    {
        const char* name;
        int count, favourites;
        size_t expectedSize;
        // Whether the entry recorded last is still there once the limit has been applied.
        bool newKept;
    };
    // The limit is 100. In the first case the new prompt makes 101 entries and the oldest of the
    // others goes. In the second it makes 102, and the new prompt is the only one that may go, so
    // 101 favourites stay above the limit.
    const Case cases[] = {
        { "100 with 3 favourites", 100, 3, 100, true },
        { "101 favourites", 101, 101, 101, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeHistory (c.count, c.favourites);
        PromptHistoryStore store (file());
        store.recordPrompt ("the new one", {}, 120, {}, {});

        const auto stored = store.getStoredEntries();
        ASSERT_EQ (stored.size(), c.expectedSize);
        EXPECT_EQ (std::any_of (stored.begin(), stored.end(), [] (const auto& e) { return e.prompt == "the new one"; }),
                   c.newKept);
        EXPECT_EQ (std::count_if (stored.begin(), stored.end(), [] (const auto& e) { return e.isFavorite; }),
                   c.favourites);

        // favourites first, then newest first; the oldest other entry ("prompt 3") is gone
        for (size_t i = 0; i < (size_t) c.favourites; ++i)
            EXPECT_TRUE (stored[i].isFavorite);

        if (c.newKept)
        {
            // Indices 0 to 2 are the favourites, so the newest other entry comes at 3. "prompt 4"
            // is the oldest one left.
            EXPECT_EQ (stored[3].prompt, "the new one");
            EXPECT_EQ (stored.back().prompt, "prompt 4");
        }

        EXPECT_EQ (PromptHistoryStore (file()).getStoredEntries().size(), c.expectedSize);
    }

    // The recent list: 2 favourites, then the 13 newest others.
    writeHistory (20, 2);
    // Of the 18 others the 13 newest fit, "prompt 19" down to "prompt 7". The favourites are
    // sorted by age as well, so "prompt 1" comes before "prompt 0".
    const auto recent = PromptHistoryStore (file()).getRecentEntries();
    ASSERT_EQ (recent.size(), 15u);
    EXPECT_EQ (recent[0].prompt, "prompt 1");
    EXPECT_EQ (recent[1].prompt, "prompt 0");
    EXPECT_EQ (recent[2].prompt, "prompt 19");
    EXPECT_EQ (recent[14].prompt, "prompt 7");
}

TEST_F (PromptHistoryStoreTest, AFileThatIsNoArrayIsIgnoredAndOverwrittenByTheNextChange)
{
    struct Case
    {
        const char* name;
        const char* text;
        size_t entries;
        int bpm, useCount;
    };
    // An object without numbers reads them as 0, while an element that is no object still yields
    // an entry, with the defaults of 120 bpm and one use.
    const Case cases[] = {
        { "an object", R"({"prompt": "x"})", 0, 0, 0 },
        { "broken text", "[{\"prompt\": ", 0, 0, 0 },
        { "an element without bpm and useCount", R"([{"prompt": "x"}])", 1, 0, 0 },
        { "an element that is a string", R"(["x"])", 1, 120, 1 },
        { "an empty array", "[]", 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file().getParentDirectory().createDirectory();
        file().replaceWithText (c.text);
        PromptHistoryStore store (file());
        const auto entries = store.getStoredEntries();
        ASSERT_EQ (entries.size(), c.entries);

        if (c.entries > 0)
        {
            EXPECT_EQ (entries[0].bpm, c.bpm);
            EXPECT_EQ (entries[0].useCount, c.useCount);
        }

        store.recordPrompt ("fresh", {}, 100, {}, {});
        // Whatever stood in the file before, one recorded prompt leaves a readable array there.
        EXPECT_TRUE (util::parseJson (file().loadFileAsString()).isArray());
    }

    // A folder in the file's place gives an empty history, and a failed write keeps the entries.
    file().deleteFile();
    // create() makes the missing parent folders, so prompt_history.json itself becomes a folder,
    // and one that is not empty.
    file().getChildFile ("keep.txt").create();
    PromptHistoryStore store (file());
    store.recordPrompt ("kept in memory", {}, 100, {}, {});
    EXPECT_EQ (store.getStoredEntries().size(), 1u);
    // The failure is reported to the caller, while the entry recorded above stays in memory.
    EXPECT_FALSE (store.save (file()));
    file().deleteRecursively();
}

TEST_F (PromptHistoryStoreTest, EachDamagedHistoryIsKeptUnderAFreeNameAndSaysWhere)
{
    // Three starts, each over a different damaged file: every one is kept whole, none overwritten.
    const char* damaged[] = { "[{\"prompt\": ", "{\"no\": 1", "\"\\u" };
    juce::StringArray problems;
    file().getParentDirectory().createDirectory();

    for (const auto* text : damaged)
    {
        // From the second round on this replaces the readable history that the round before wrote.
        file().replaceWithText (text);
        PromptHistoryStore store (file());
        problems.add (store.getLoadProblem());
        // Writes a new history under the original name, which must leave the copy set aside
        // untouched.
        store.recordPrompt ("after the damage", {}, 100, {}, {});
    }

    EXPECT_EQ (problems.joinIntoString (" | "),
               "Prompt history was damaged - kept as prompt_history.json.damaged, starting with an empty history | "
               "Prompt history was damaged - kept as prompt_history.json2.damaged, starting with an empty history | "
               "Prompt history was damaged - kept as prompt_history.json3.damaged, starting with an empty history");

    // The first copy has no number. Later ones take the next free one, placed before ".damaged".
    const juce::StringArray names { "prompt_history.json.damaged", "prompt_history.json2.damaged", "prompt_history.json3.damaged" };

    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (file().getSiblingFile (names[i]).loadFileAsString(), damaged[i]) << names[i];

    // A history that reads says nothing and sets nothing aside.
    PromptHistoryStore readable (file());
    EXPECT_EQ (readable.getLoadProblem(), "");
    // The one entry comes from the last round of the loop, whose recordPrompt wrote a whole file.
    EXPECT_EQ (readable.getStoredEntries().size(), 1u);
}

TEST_F (PromptPanelTest, GeneratedPromptsSurviveARestartInTheHistoryFile)
{
    EXPECT_EQ (panel->getPromptHistory().getHistoryFile(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Ostrelle/prompt_history.json"));

    // 97, 124 and 122 all differ, so the bpm found at the end tells which of the three tempos was
    // stored.
    appState.setBpm (97);
    panel->getOptions().setGenreContext ("house", "House", 124);
    panel->generateFromPrompt ("warm house groove for a restart");

    // The song lands at a tempo of its own: the history keeps that, not the app's tempo before it.
    appState.setBpmClamped (122);
    appState.markGenerationCompleted ({});
    // Runs what the completion left in the message queue before the panel is destroyed.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());

    // The next start of the application makes a new panel, which reads the file again.
    panel.reset();
    makePanel();
    const auto entries = panel->getPromptHistory().getAllEntries();
    // Searched by its text, so the place in the list does not matter.
    const auto found = std::find_if (entries.begin(), entries.end(), [] (const PromptHistoryEntry& e)
                                     { return e.prompt == "warm house groove for a restart"; });
    ASSERT_NE (found, entries.end());
    EXPECT_EQ (found->genre, "house");
    EXPECT_EQ (found->bpm, 122);
    // Storing the final tempo must not count as a second use.
    EXPECT_EQ (found->useCount, 1);
}
