/*
 * Checks how the instrument list turns library entries into cards, which clicks reach its
 * listeners and how few cards it keeps for a large library. Entries made by a helper go in through
 * setItems, simulated mouse input acts on the cards, and a recorder turns the callbacks into text
 * so that their order can be compared. A fixture installs the application's look before the list
 * exists and removes it after the list is gone. The functions that pick a card's badge, colour and
 * category name are tested apart, from tables.
 */
#include "ui/library/InstrumentListComponent.h"

#include "app/AppLookAndFeel.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/library/InstrumentCardStyle.h"

#include <gtest/gtest.h>

namespace
{
// Both path fields get the same text, and the file name is split off it. No file has to exist,
// because nothing here reads the disk. A test sets further fields such as the tags or the tempo
// itself.
SampleLibraryEntry entry (const juce::String& name, const juce::String& category, const juce::String& path)
{
    SampleLibraryEntry e;
    e.id = name.toLowerCase();
    e.displayName = name;
    e.name = name;
    e.category = category;
    e.absolutePath = path;
    e.path = path;
    e.fileName = juce::File::createFileWithoutCheckingPath (path).getFileName();
    return e;
}

// Keeps one string per callback in order of arrival, such as "selected:Boom Kick", so one joined
// comparison checks which calls came, how many and in what order.
struct Recorder : InstrumentListComponent::Listener
{
    void instrumentSelected (const SampleLibraryEntry& e) override { calls.add ("selected:" + e.displayName); }
    void instrumentActivated (const SampleLibraryEntry& e) override { calls.add ("activated:" + e.displayName); }
    juce::StringArray calls;
};

/** A list at 840x400 with a recorder listening, drawn with the application's look. */
struct ListOnTheAppLook
{
    ListOnTheAppLook()
    {
        list.setSize (840, 400);
        list.addListener (&recorder);
    }

    // The destructor body runs before the members are destroyed, so the list lets go of the
    // recorder while both still exist. The recorder is declared last and is destroyed first.
    ~ListOnTheAppLook() { list.removeListener (&recorder); }

    struct DefaultLook
    {
        explicit DefaultLook (juce::LookAndFeel& look) { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    };

    // The order of these members matters. The look is built, then made the default, and only then
    // is the list built under it. Destruction runs backwards, so the default is reset after the
    // list is gone and before the look itself goes.
    AppLookAndFeel lookAndFeel;
    DefaultLook defaultLook { lookAndFeel };
    InstrumentListComponent list;
    Recorder recorder;
};
} // namespace

TEST (InstrumentCardStyle, BadgesColoursAndNamesFollowTheEntry)
{
    // The first path holds both an Expansions and an instruments folder and still gives Expansion,
    // so that folder wins. An absolute path with neither gives Local, a file name alone gives
    // Sample, and an entry with none of the three gets no badge text.
    const struct
    {
        const char* path;
        const char* absolutePath;
        const char* fileName;
        const char* badge;
    } badges[] = {
        { "Expansions/Soul/instruments/a.wav", "", "a.wav", "Expansion" },
        { "", "/home/u/instruments/a.wav", "a.wav", "Library" },
        { "", "/home/u/samples/a.wav", "a.wav", "Local" },
        { "", "", "a.wav", "Sample" },
        { "", "", "", "" },
    };

    for (const auto& b : badges)
    {
        SCOPED_TRACE (juce::String (b.path) + b.absolutePath + b.fileName);
        SampleLibraryEntry e;
        e.path = b.path;
        e.absolutePath = b.absolutePath;
        e.fileName = b.fileName;
        EXPECT_EQ (sourceBadgeFor (e), b.badge);
    }

    // "FX " is found in spite of its trailing space, and the plural "synths" is shown as "Synth".
    // An empty category becomes "Other"; the unlisted "world music" gets the same grey but keeps
    // its own name with a capital first letter.
    const struct
    {
        const char* id;
        juce::uint32 colour;
        const char* name;
    } categories[] = {
        { "drums", 0xffff6b6b, "Drums" }, { "FX ", 0xfff48fb1, "FX" },     { "synths", 0xffb388ff, "Synth" },
        { "Piano", 0xffffd166, "Piano" }, { "", 0xff8a8f98, "Other" },     { "ethiopian", 0xff2ecc71, "Ethiopian" },
        { "world music", 0xff8a8f98, "World music" },
    };

    for (const auto& c : categories)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (categoryColourFor (c.id).getARGB(), c.colour);
        EXPECT_EQ (categoryDisplayNameFor (c.id), c.name);
    }
}

TEST (InstrumentListComponent, CardsSelectOnAClickChooseOnADoubleClickAndTheStarStaysQuiet)
{
    ListOnTheAppLook shown;
    auto& list = shown.list;
    auto& recorder = shown.recorder;

    auto keys = entry ("Dusty Rhodes", "keys", "/home/u/instruments/Dusty Rhodes.wav");
    keys.subcategory = "rhodes";
    keys.key = "C min";
    keys.bpm = 90.0f;
    keys.duration = 2.5f;
    keys.tags = { "lofi", "warm" };
    keys.favorite = true;
    // The name is made to differ from the display name so that the tooltip's "Original name" line
    // can be told from its first line.
    keys.name = "dusty_rhodes_01";
    auto drums = entry ("Boom Kick", "drums", "/home/u/Expansions/Street/Boom Kick.wav");
    auto bare = entry ("", "FX ", "");
    // With a file name but no path the entry earns the Sample badge, and its empty display name
    // leaves the first tooltip line blank.
    bare.fileName = "riser.wav";
    list.setItems ({ keys, drums, bare });

    // Cards are 74 high on a pitch of 78, which leaves 4 pixels between them: their tops lie at 0,
    // 78 and 156.
    ASSERT_EQ (list.getNumItems(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list.getCardForRow (i)->getBounds(), juce::Rectangle<int> (0, 78 * i, 830, 74)) << i;

    EXPECT_EQ (list.getCardForRow (0)->getTooltip(),
               "Dusty Rhodes\nSource badge: Library\nOriginal name: dusty_rhodes_01\n"
               "Path: /home/u/instruments/Dusty Rhodes.wav\n"
               "Manual browse selection only - no smart fallback is implied here.");
    EXPECT_TRUE (list.getCardForRow (2)->getTooltip().startsWith ("\nSource badge: Sample\n"));
    EXPECT_EQ (list.getCardForRow (0)->getStar().findColour (juce::TextButton::textColourOffId).getARGB(), 0xffffc107u);
    EXPECT_EQ (list.getCardForRow (1)->getStar().findColour (juce::TextButton::textColourOffId).getARGB(), 0xffa6a6b2u);

    testsupport::UserInput::showOnDesktop (list);
    testsupport::UserInput::click (*list.getCardForRow (1));
    testsupport::UserInput::click (*list.getCardForRow (0));
    testsupport::UserInput::click (*list.getCardForRow (0), { 40, 20 }); // again, away from the first click
    // The second click on row 0 is reported again although that row is already selected; its
    // different position keeps it from counting as a double-click.
    EXPECT_EQ (recorder.calls.joinIntoString (","), "selected:Boom Kick,selected:Dusty Rhodes,selected:Dusty Rhodes");
    EXPECT_EQ (list.getSelectedCard(), list.getCardForRow (0));
    EXPECT_FALSE (list.getCardForRow (1)->isSelected());

    recorder.calls.clear();
    // The star handles its own click. If the press also reached the card, a selection would be
    // recorded here.
    testsupport::UserInput::click (list.getCardForRow (1)->getStar());
    EXPECT_TRUE (recorder.calls.isEmpty());

    testsupport::UserInput::doubleClick (*list.getCardForRow (1));
    // Each press of a double-click selects, and the activation follows, so a listener must expect
    // three calls for one double-click.
    EXPECT_EQ (recorder.calls.joinIntoString (","), "selected:Boom Kick,selected:Boom Kick,activated:Boom Kick");
    testsupport::writeSnapshot (list, "InstrumentList_cards");

    list.clear();
    EXPECT_EQ (list.getSelectedCard(), nullptr);
    list.setEmptyText (juce::String::repeatedString ("No instruments are loaded yet. ", 8));
    testsupport::writeSnapshot (list, "InstrumentList_empty");
}

TEST (InstrumentListComponent, ALargeListMakesCardsOnlyForTheRowsInViewAndKeepsTheSelectionAsItScrolls)
{
    ListOnTheAppLook shown;
    auto& list = shown.list;
    auto& recorder = shown.recorder;

    std::vector<SampleLibraryEntry> entries;
    for (int i = 0; i < 50000; ++i)
        entries.push_back (entry ("Kick " + juce::String (i), "drums", "/lib/kick" + juce::String (i) + ".wav"));
    list.setItems (entries);
    testsupport::UserInput::showOnDesktop (list);

    // 400 pixels show rows 0 to 5.
    const int inView = 400 / InstrumentListComponent::rowHeight + 1;
    EXPECT_EQ (list.getNumItems(), 50000);
    // With rows of 78 pixels, 400 / 78 is 5, and one more for the row cut off at the bottom makes
    // 6. One spare card is allowed on top, so at most 7 cards serve 50000 entries.
    EXPECT_LE (list.getNumCards(), inView + 1);
    EXPECT_EQ (list.getViewport().getViewedComponent()->getHeight(), 50000 * InstrumentListComponent::rowHeight);

    auto& bar = list.getViewport().getVerticalScrollBar();
    const auto showRow = [&] (int row)
    {
        // The scroll bar tells the viewport from the message loop.
        bar.setCurrentRangeStart (row * InstrumentListComponent::rowHeight);
        // The wait compares with the bar's own start, not with the requested one, so it also ends
        // when the bar has limited the request to its range.
        testsupport::runUntil ([&] { return list.getViewport().getViewPositionY() == (int) bar.getCurrentRangeStart(); },
                               5000);
        auto* card = list.getCardForRow (row);
        // GoogleTest's ASSERT macros need a function returning void, so this lambda uses EXPECT,
        // guards each use of the pointer, and leaves the caller to stop on null.
        EXPECT_NE (card, nullptr) << row;
        EXPECT_TRUE (card != nullptr && card->isShowing()) << row;
        EXPECT_EQ (card != nullptr ? card->getEntry().displayName : juce::String(), "Kick " + juce::String (row));
        return card;
    };

    auto* card = showRow (30000);
    ASSERT_NE (card, nullptr);
    testsupport::UserInput::click (*card);
    EXPECT_EQ (list.getSelectedRow(), 30000);
    EXPECT_EQ (recorder.calls.joinIntoString (","), "selected:Kick 30000");

    // Scrolled away the card shows other rows, none of them selected; back, the row is still selected.
    showRow (10);
    for (int row = 10; row < 10 + inView; ++row)
    {
        auto* other = list.getCardForRow (row);
        EXPECT_TRUE (other != nullptr && ! other->isSelected()) << row;
    }
    // The selection belongs to the row, not to a card: row 30000 has no card while the view is at
    // row 10, so there is no selected card to return.
    EXPECT_EQ (list.getSelectedCard(), nullptr);
    EXPECT_LE (list.getNumCards(), inView + 1);

    // Starting two rows higher puts row 30000 third in the view, so its card is found through the
    // selection and not by being the first one shown.
    card = showRow (29998);
    ASSERT_NE (list.getSelectedCard(), nullptr);
    EXPECT_TRUE (list.getSelectedCard()->isSelected());
    EXPECT_EQ (list.getSelectedCard()->getEntry().displayName, "Kick 30000");
    testsupport::UserInput::doubleClick (*list.getCardForRow (29999));
    EXPECT_TRUE (recorder.calls.contains ("activated:Kick 29999"));

    // The last row shows whole at the end of the range.
    bar.scrollToBottom();
    testsupport::runUntil ([&] { return list.getViewport().getViewPositionY() == (int) bar.getCurrentRangeStart(); },
                           5000);
    auto* last = list.getCardForRow (49999);
    ASSERT_NE (last, nullptr);
    // The content is 3900000 high, so a 400-pixel view ends up at 3899600. The last card's bottom
    // is 49999 * 78 + 74 = 3899996, which is 396 in the view and leaves the usual 4-pixel gap.
    EXPECT_EQ (last->getBottom() - list.getViewport().getViewPositionY(), list.getViewport().getViewHeight() - 4);
    testsupport::writeSnapshot (list, "InstrumentList_end_of_50000");

    // New items under the same row numbers: the cards show the new entries, nothing selected.
    list.setItems ({ entry ("Snare", "drums", "/lib/snare.wav") });
    ASSERT_NE (list.getCardForRow (0), nullptr);
    EXPECT_EQ (list.getCardForRow (0)->getEntry().displayName, "Snare");
    EXPECT_EQ (list.getSelectedRow(), -1);
    EXPECT_EQ (list.getCardForRow (1), nullptr);
}
