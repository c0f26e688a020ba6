/*
 * Checks the genre selector and its mix popover: the texts shown for a genre, who is told about a
 * change, how a mix is applied and cleared, and how packs are read from JSON replies. The fixture
 * records two separate channels, the listener for genres picked in the box and the callback for
 * mixes, so a test can also show that one of them stayed silent. The popover tests build it
 * directly over the selector, except for one that opens it with a real click. Its choices reach
 * the selector only when they are applied.
 */
#include "ui/prompt/GenreMixPopover.h"
#include "ui/prompt/GenreSelector.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "util/Json.h"
#include "ui/PostedMessages.h"

#include <gtest/gtest.h>

using testsupport::UserInput;
using Popover = GenreSelector::GenreMixPopover;

namespace
{
// The two lists grow together, so ids[i] and packs[i] belong to the same call.
struct GenreRecorder : GenreSelector::Listener
{
    void genreChanged (const juce::String& genreId, const GenrePackInfo& pack) override
    {
        ids.add (genreId);
        packs.push_back (pack);
    }

    juce::StringArray ids;
    std::vector<GenrePackInfo> packs;
};

/** The selector at its size in the sidebar, with a listener and a mix callback that record. */
class GenreSelectorTest : public ::testing::Test
{
protected:
    GenreSelectorTest()
    {
        selector.setSize (360, 58);
        selector.addListener (&recorder);
        // Mixes and flags are stored in step: mixActiveFlags[i] belongs to mixCalls[i].
        selector.onGenreMixChanged = [this] (const GenreMix& mix, bool active)
        {
            mixCalls.push_back (mix);
            mixActiveFlags.add (active);
        };
    }

    // The recorder is declared after the selector and so is destroyed first; without this the
    // selector would still list a dead listener.
    ~GenreSelectorTest() override { selector.removeListener (&recorder); }

    void pick (const juce::String& id)
    {
        // Box ids are the catalogue index plus one, because a combo box keeps 0 for "nothing
        // selected". An id that is not in the catalogue gives -1 + 1 = 0 and so clears the
        // selection. The synchronous notification lets a test check the recorder on the next line.
        selector.getGenreCombo().setSelectedId (selector.getGenreIds().indexOf (id) + 1, juce::sendNotificationSync);
    }

    juce::StringArray comboItems()
    {
        juce::StringArray items;
        auto& combo = selector.getGenreCombo();

        for (int i = 0; i < combo.getNumItems(); ++i)
            items.add (combo.getItemText (i));

        return items;
    }

    GenreSelector selector;
    GenreRecorder recorder;
    std::vector<GenreMix> mixCalls;
    juce::Array<bool> mixActiveFlags;
};

// Slots other than rhythm and bass stay empty, which means they follow the base genre.
GenreMix mixOf (const juce::String& base, const juce::String& rhythm, const juce::String& bass)
{
    GenreMix mix;
    mix.baseGenre = base;
    mix.slots.rhythm = rhythm;
    mix.slots.bass = bass;
    return mix;
}
} // namespace

TEST_F (GenreSelectorTest, StartsWithTheBuiltInCatalogueOnAuto)
{
    EXPECT_EQ (selector.getGenreCombo().getNumItems(), 30);
    EXPECT_EQ (selector.getGenreCombo().getText(), "Auto");
    EXPECT_EQ (selector.getCurrentGenreId(), "auto");
    EXPECT_EQ (selector.getBpmText(), "BPM: 60-180");
    EXPECT_EQ (selector.getSwingText(), "No swing");
    EXPECT_EQ (selector.getRhythmText(), "HH: 8th");
    EXPECT_EQ (selector.getMixButton().getButtonText(), "Mix");
    EXPECT_EQ (selector.getCurrentGenreColour(), juce::Colour (0xff607d8b));
    EXPECT_TRUE (recorder.ids.isEmpty());
    EXPECT_TRUE (selector.getGenreMixJson().isEmpty());

    testsupport::writeSnapshot (selector, "genre_selector_auto");
}

TEST_F (GenreSelectorTest, PickingAGenreTellsTheListenerOnceAndShowsItsFeel)
{
    struct Case
    {
        const char* id;
        const char* bpm;
        const char* swing;
        const char* rhythm;
        int defaultBpm;
    };
    // The default tempo is the pack's own and not the middle of its range: jazz has 124, while the
    // middle of 90 to 172 is 131. Rolling hi-hats replace the usual "HH:" text.
    const Case cases[] = {
        { "trap", "BPM: 130-165", "No swing", "16th HH rolls", 142 },
        { "jazz", "BPM: 90-172", "Swing: 24%", "HH: ride_swing", 124 },
        { "amapiano", "BPM: 110-117", "Swing: 20%", "HH: 16th_shaker", 114 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        recorder.ids.clear();
        recorder.packs.clear();
        pick (c.id);

        // Stops the test here if the listener was not told exactly once, as packs[0] below would
        // not be valid.
        ASSERT_EQ (recorder.ids, juce::StringArray (c.id));
        EXPECT_EQ (recorder.packs[0].defaultBpm, c.defaultBpm);
        EXPECT_EQ (selector.getCurrentGenreId(), c.id);
        EXPECT_EQ (selector.getBpmText(), c.bpm);
        EXPECT_EQ (selector.getSwingText(), c.swing);
        EXPECT_EQ (selector.getRhythmText(), c.rhythm);
    }

    // Choosing in code tells nobody.
    recorder.ids.clear();
    EXPECT_TRUE (selector.selectGenre ("house"));
    EXPECT_FALSE (selector.selectGenre ("no_such_genre"));
    // The failed call for the unknown id left the earlier choice in place.
    EXPECT_EQ (selector.getCurrentGenreId(), "house");
    EXPECT_TRUE (recorder.ids.isEmpty());

    pick ("trap");
    testsupport::writeSnapshot (selector, "genre_selector_trap");
}

TEST_F (GenreSelectorTest, AMixReplacesTheRhythmLineUntilItIsCleared)
{
    // Clearing while no mix is active tells nobody.
    selector.clearGenreMix();
    EXPECT_TRUE (mixCalls.empty());

    // An "auto" base while "auto" is current becomes Trap, which is selected.
    selector.applyGenreMix (mixOf ("auto", "drill", "g_funk"));
    EXPECT_EQ (selector.getCurrentGenreId(), "trap");
    EXPECT_EQ (selector.getGenreCombo().getText(), "Trap");
    // The number counts the filled slots, here rhythm and bass, and not the base.
    EXPECT_EQ (selector.getMixButton().getButtonText(), "Mix (2)");
    EXPECT_EQ (selector.getRhythmText(), "Mix: trap (+2)");
    EXPECT_EQ (selector.getRhythmTextColour(), juce::Colour (0xffe67e22));
    EXPECT_EQ (selector.getMixButton().getTooltip(), "Active Role-Slot Mix | Base: trap | Rhythm: drill | Bass: g_funk");
    EXPECT_EQ (selector.getRoleSlotMixSummary(), "Trap + Drill rhythm + G-Funk bass mix");
    ASSERT_EQ (mixCalls.size(), 1u);
    // The callback gets the mix with its base already resolved, not the "auto" that was passed in.
    EXPECT_EQ (mixCalls[0].baseGenre, "trap");
    EXPECT_TRUE (mixActiveFlags[0]);
    // Applying the mix moved the selection to Trap, yet the genre listener hears nothing; only the
    // mix callback reports it.
    EXPECT_TRUE (recorder.ids.isEmpty());

    const auto json = util::parseJson (selector.getGenreMixJson());
    EXPECT_EQ (json["base_genre"].toString(), "trap");
    EXPECT_EQ (json["slots"]["rhythm"].toString(), "drill");
    testsupport::writeSnapshot (selector, "genre_selector_mix");

    // A mix without slots, over a concrete current genre, keeps that genre as its base.
    pick ("house");
    selector.applyGenreMix (mixOf ({}, {}, {}));
    EXPECT_EQ (selector.getActiveMix().baseGenre, "house");
    // A mix can be active with no slot filled; the star tells it apart from both "Mix" and "Mix
    // (n)".
    EXPECT_EQ (selector.getMixButton().getButtonText(), "Mix*");
    EXPECT_EQ (selector.getRoleSlotMixSummary(), "House mix");

    selector.clearGenreMix();
    // Apply, apply and clear make three calls, so picking house in between, with a mix active,
    // reported no mix change.
    ASSERT_EQ (mixCalls.size(), 3u);
    EXPECT_FALSE (mixActiveFlags[2]);
    EXPECT_TRUE (mixCalls[2].baseGenre.isEmpty());
    EXPECT_FALSE (selector.isMixActive());
    EXPECT_EQ (selector.getMixButton().getButtonText(), "Mix");
    // The line goes back to the rhythm of house, the genre that is still selected.
    EXPECT_EQ (selector.getRhythmText(), "HH: 8th_offbeat");
    EXPECT_TRUE (selector.getRoleSlotMixSummary().isEmpty());
    EXPECT_TRUE (selector.getGenreMixJson().isEmpty());
}

TEST_F (GenreSelectorTest, AGenresReplyReplacesTheCatalogueOnlyWithUsablePacks)
{
    struct Case
    {
        const char* name;
        const char* current; // selected before the reply
        const char* reply;
        juce::StringArray ids;
        const char* selected;
    };
    // The packs may stand under "genres", inside "result" or not, or under "packs", as an object
    // or an array. "auto" is put in front when the reply lacks it, but keeps its own place when it
    // is there, as in "pop", "auto". In an object the key is the id, so "drill" counts even though
    // its value is only 5.
    const Case cases[] = {
        { "an object under result", "auto", R"({"result": {"genres": {"house": {}}}})", { "auto", "house" }, "auto" },
        { "the current genre stays", "house", R"({"genres": {"house": {}, "drill": 5}})", { "auto", "house", "drill" },
          "house" },
        { "a missing current genre falls back to auto", "trap", R"({"genres": {"house": {}}})", { "auto", "house" },
          "auto" },
        { "an array skips items without an id", "auto",
          R"({"genres": [{"id": "pop"}, 7, {"display_name": "x"}, {"id": "auto", "display_name": "Any"}]})",
          { "pop", "auto" }, "auto" },
        { "a later pack replaces an earlier one in its place", "auto",
          R"({"packs": [{"id": "pop"}, {"id": "rock"}, {"id": "pop", "display_name": "Pop 2"}]})",
          { "auto", "pop", "rock" }, "auto" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each row needs the built-in catalogue to start from, because loading a reply replaces
        // it.
        GenreSelector fresh;
        fresh.selectGenre (c.current);
        fresh.loadCatalogueFromResponse (c.reply);
        EXPECT_EQ (fresh.getGenreIds(), c.ids);
        EXPECT_EQ (fresh.getCurrentGenreId(), c.selected);
        EXPECT_EQ (fresh.getGenreCombo().getNumItems(), c.ids.size());
    }

    // The reply of the first case shows the two items a user sees.
    selector.loadCatalogueFromResponse (R"({"result": {"genres": {"house": {}}}})");
    // The empty pack shows its id, "house", as its name; nothing is kept from the built-in
    // "House".
    EXPECT_EQ (comboItems(), juce::StringArray ("Auto", "house"));
    EXPECT_EQ (selector.getGenreCombo().getText(), "Auto");

    // Replies without a usable pack change nothing, and no reply tells the listener.
    for (const auto* reply : { "not json", R"({"genres": []})", R"({"genres": [{"name": "x"}]})", R"({"other": 1})", "" })
    {
        SCOPED_TRACE (reply);
        selector.loadCatalogueFromResponse (reply);
        // The same selector takes each bad reply in turn, so a change made by one of them would
        // show here.
        EXPECT_EQ (comboItems(), juce::StringArray ("Auto", "house"));
    }

    EXPECT_TRUE (recorder.ids.isEmpty());
}

TEST (GenrePackInfo, APackIsReadWithItsDefaultsAndFamilyColour)
{
    // Here the id passed in wins over the one inside the JSON, which is used only when the first
    // is empty.
    const auto read = [] (const juce::String& id, const char* json) { return parseGenrePack (id, util::parseJson (json)); };

    const auto bare = read ("lofi", R"({"family": "hiphop"})");
    EXPECT_EQ (bare.id, "lofi");
    EXPECT_EQ (bare.displayName, "lofi");
    EXPECT_EQ (bare.source, "builtin");
    // The pack gives no colour of its own, so this one comes from its family.
    EXPECT_EQ (bare.colour, juce::Colour (0xffff1744));
    EXPECT_EQ (bare.defaultBpm, 120);
    EXPECT_EQ (bare.extraText, "clean");

    EXPECT_EQ (read ({}, R"({"id": "own", "source": "rsi"})").id, "own");
    EXPECT_EQ (read ({}, R"({"id": "own", "source": "rsi"})").source, "rsi");
    EXPECT_EQ (read ("given", R"({"id": "own"})").id, "given");
    EXPECT_TRUE (read ({}, R"({"display_name": "No id"})").id.isEmpty());

    struct ColourCase
    {
        const char* text;
        juce::uint32 expected;
    };
    // Six or eight hex digits are accepted, with or without "#" and with blanks around them. Six
    // digits get full opacity, so "#FF0000" becomes 0xffff0000, while eight carry their own alpha
    // in front. Short forms, colour names and empty text give the fallback.
    const ColourCase colours[] = {
        { "#f00", 0xff1e88e5 },      { "red", 0xff1e88e5 },      { "", 0xff1e88e5 },
        { "#80FF0000", 0x80ff0000 }, { "#FF0000", 0xffff0000 }, { " 00ff00 ", 0xff00ff00 },
        { "80FF0000", 0x80ff0000 },  { "#F00", 0xff1e88e5 },
    };

    for (const auto& c : colours)
    {
        SCOPED_TRACE (c.text);
        // "Jazz " with its capital and trailing blank still finds the family; an unknown family
        // would give the grey checked below.
        EXPECT_EQ (parseGenreColour (c.text, defaultGenreFamilyColour ("Jazz ")), juce::Colour (c.expected));
    }

    EXPECT_EQ (defaultGenreFamilyColour ("unknown"), juce::Colour (0xff607d8b));

    const auto oneElement = read ("a", R"({"bpm_range": [90]})");
    // A range needs both ends: the single 90 is dropped as a whole and the default limits of 60
    // and 180 stay.
    EXPECT_EQ (oneElement.bpmMin, 60);
    EXPECT_EQ (oneElement.bpmMax, 180);

    const auto ranged = read ("a", R"({"bpm_range": [70, 95.9], "default_swing": 0.1, "hihat_density": ""})");
    EXPECT_EQ (ranged.bpmMax, 95);
    // The upper end is cut to 95 first, and without a tempo of its own the pack takes the middle:
    // (70 + 95) / 2 = 82.5, cut to 82.
    EXPECT_EQ (ranged.defaultBpm, 82);
    EXPECT_FLOAT_EQ (ranged.swing, 0.1f);
    EXPECT_EQ (ranged.hihatDensity, "8th");

    // Rhythm values come only from "rhythm" when it is an object; the lists never do.
    const auto nested = read ("a", R"({"swing": 0.3, "rhythm": {"hihat_rolls": true, "default_bpm": 99},
                                      "instruments": ["piano", 808], "forbidden": ["kazoo"]})");
    // The 0.3 outside "rhythm" is ignored because that object is present, even though it holds no
    // swing itself.
    EXPECT_EQ (nested.swing, 0.0f);
    EXPECT_TRUE (nested.hihatRolls);
    EXPECT_EQ (nested.defaultBpm, 99);
    // A number in the list is kept as its text.
    EXPECT_EQ (nested.instruments, juce::StringArray ("piano", "808"));
    EXPECT_EQ (nested.forbidden, juce::StringArray ("kazoo"));
}

TEST_F (GenreSelectorTest, ThePopoverOpensOnTheActiveChoicesAndAppliesWhatItShows)
{
    const auto& catalogue = selector.getCatalogue();

    // A list holding only "auto" offers "trap".
    Popover onlyAuto (selector, { "auto" }, catalogue, {}, false, "auto");
    EXPECT_EQ (onlyAuto.getPopoverGenres(), juce::StringArray ("trap"));

    // No mix and "auto": the first genre as base, "(Base)" in every slot; applying gives just that base.
    Popover fresh (selector, selector.getGenreIds(), catalogue, {}, false, "auto");
    EXPECT_EQ (fresh.getBox (0).getText(), "Amapiano");
    EXPECT_EQ (fresh.getBox (1).getText(), "(Base)");
    // "(Base)" plus the 29 genres other than "auto" makes 30.
    EXPECT_EQ (fresh.getBox (5).getNumItems(), 30);
    EXPECT_EQ (fresh.getWidth(), 320);
    EXPECT_EQ (fresh.getHeight(), 272);
    fresh.applyGenreMixFromPopover();
    EXPECT_EQ (selector.getActiveMix().baseGenre, "amapiano");
    EXPECT_EQ (selector.getActiveMix().countActiveSlots(), 0);
    EXPECT_EQ (selector.getCurrentGenreId(), "amapiano");

    // A rhythm genre that left the list opens as "(Base)" and is dropped when applied again.
    const auto mix = mixOf ("trap", "gone_genre", "drill");
    Popover active (selector, selector.getGenreIds(), catalogue, mix, true, "trap");
    // Box 0 is the base; the checks below show box 1 as rhythm and box 3 as bass.
    EXPECT_EQ (active.getBox (0).getText(), "Trap");
    EXPECT_EQ (active.getBox (1).getText(), "(Base)");
    EXPECT_EQ (active.getBox (3).getText(), "Drill");
    const auto rebuilt = active.buildMix();
    // The box fell back to "(Base)", and the mix is rebuilt from the boxes, so the lost genre
    // cannot come back through apply.
    EXPECT_TRUE (rebuilt.slots.rhythm.isEmpty());
    EXPECT_EQ (rebuilt.slots.bass, "drill");

    // Clear from the popover acts as the selector's own clear, once.
    mixCalls.clear();
    // The first call clears the mix that the earlier popover applied; the second finds none active
    // and so makes no call.
    active.clearGenreMixFromPopover();
    active.clearGenreMixFromPopover();
    EXPECT_EQ (mixCalls.size(), 1u);
    EXPECT_FALSE (selector.isMixActive());
}

// A call-out box is modal and closes when another window takes the input, so this runs alone.
TEST_F (GenreSelectorTest, TheMixButtonOpensTheComposerInACallOutBoxOnItsOwnDisplay)
{
    juce::Component window;
    window.setSize (420, 400);
    window.addAndMakeVisible (selector);
    selector.setTopLeftPosition (10, 10);
    UserInput::showOnDesktop (window);

    UserInput::click (selector.getMixButton());
    // Becomes null by itself if the box closes and deletes its content, where a plain pointer
    // would dangle.
    juce::Component::SafePointer<Popover> popover;
    // The box appears as a child of the window and holds the popover as its first child. The test
    // waits for it and stops here if it does not come.
    ASSERT_TRUE (testsupport::runUntil ([&]
                                        {
                                            for (auto* c : window.getChildren())
                                                if (auto* box = dynamic_cast<juce::CallOutBox*> (c))
                                                    popover = dynamic_cast<Popover*> (box->getChildComponent (0));
                                            return popover != nullptr;
                                        }));
    testsupport::runMessagesPostedSoFar();
    ASSERT_NE (popover, nullptr);
    testsupport::writeSnapshot (window, "genre_mix_popover");

    // The base box lists the genres from id 1, so its id is index + 1. The slot boxes have
    // "(Base)" as id 1, so their genres start at index + 2. No notification is needed because
    // apply reads the boxes.
    popover->getBox (0).setSelectedId (popover->getPopoverGenres().indexOf ("drill") + 1, juce::dontSendNotification);
    popover->getBox (2).setSelectedId (popover->getPopoverGenres().indexOf ("jazz") + 2, juce::dontSendNotification);
    UserInput::click (popover->getApplyButton());

    // The selector is the window's only other child, so a count of 1 means the box has gone. The
    // popover must not be used after this.
    EXPECT_TRUE (testsupport::runUntil ([&] { return window.getNumChildComponents() == 1; }));
    EXPECT_EQ (selector.getCurrentGenreId(), "drill");
    EXPECT_EQ (selector.getRoleSlotMixSummary(), "Drill + Jazz harmony mix");
    EXPECT_EQ (selector.getMixButton().getButtonText(), "Mix (1)");
    // The selector belongs to the fixture and lives longer than this local window, so it is taken
    // out before the window ends.
    window.removeChildComponent (&selector);
}

TEST_F (GenreSelectorTest, ANarrowSelectorGivesEveryChildZeroWidth)
{
    selector.setSize (12, 58);

    // Twelve pixels leave no room inside the margins; the widths must stop at 0 and not turn
    // negative.
    for (auto* child : selector.getChildren())
        EXPECT_EQ (child->getWidth(), 0) << child->getName();

    selector.setSize (360, 58);
    // The box ends at 78 + 76 = 154, 6 pixels before the button. Both are centred on the same
    // line: 5 + 13 = 18 and 6 + 12 = 18.
    EXPECT_EQ (selector.getGenreCombo().getBounds(), juce::Rectangle<int> (78, 5, 76, 26));
    EXPECT_EQ (selector.getMixButton().getBounds(), juce::Rectangle<int> (160, 6, 44, 24));
}
