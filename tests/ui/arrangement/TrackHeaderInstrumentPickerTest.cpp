/*
 * Builds track headers through HeaderFixture, fills their instrument menus or picks from them, and
 * checks the places where a choice can show: the combo text, the calls the listener recorded and
 * the properties of the track node. Menu ids tie the steps together: 200000 plus a catalogue index
 * stands for an instrument, while ids from 1000000 up stand for commands, placeholders and saved
 * kits. Several tests hand an id straight to the header or its combo, so no popup is needed. The
 * two that open one put the header on the desktop first and dismiss the menu before taking it off
 * again.
 */
#include "TrackHeaderTestSupport.h"

#include "ui/arrangement/TrackInstrumentMenuSections.h"
#include "ui/PostedMessages.h"

namespace headertest
{
namespace
{
// Ids are the prefix plus a plain number, names the upper-case prefix plus a number padded to
// three digits: count 3 with "first" gives first0 to first2, named FIRST 000 to FIRST 002. The
// search test counts its matches on these padded digits.
std::shared_ptr<UI::SharedInstrumentCatalog> catalogueOf (int count, const juce::String& prefix, const juce::String& category,
                                                         const juce::String& source = "Lib")
{
    std::vector<UI::SharedInstrumentCatalog::Entry> host;
    for (int i = 0; i < count; ++i)
        host.push_back ({ prefix + juce::String (i), prefix.toUpperCase() + " " + juce::String (i).paddedLeft ('0', 3),
                          category, source });
    return UI::assembleSharedInstrumentCatalog ({}, host);
}
} // namespace

using TrackHeaderInstrumentPickerTest = HeaderFixture;

TEST_F (TrackHeaderInstrumentPickerTest, ShowsTheCurrentInstrumentByItsKind)
{
    auto& header = makeHeader (false);
    EXPECT_EQ (header.instrumentCombo.getText(), "Default (Sine)");

    struct Case
    {
        juce::String id, gmName, kitName, expected;
    };
    // Without a usable name the text is derived from the id: underscores become spaces, a sample
    // path shrinks to its file name without extension, and "analog:" with nothing after the colon
    // is shown as it stands. The kit name of three spaces checks that blank counts as no name.
    for (auto& c : { Case { "gm_program:33", "", "", "33 (GM)" }, Case { "gm_program:33", "Bass", "", "Bass (GM)" },
                     Case { "studio:warm_keys_x", "", "", "warm keys x (Studio)" }, Case { "studio:", "", "", "Orvane Studio" },
                     Case { "analog:", "", "", "analog:" }, Case { "sample:/tmp/loops/kick.wav", "", "", "kick" },
                     Case { "mpc_pads", "", "   ", "Sample Pad Track" }, Case { "vst3:my_synth", "", "", "my synth (VST3)" } })
    {
        SCOPED_TRACE (c.id);
        // A ValueTree is a handle to a shared node, so writes through this copy reach the node the
        // header was given.
        auto track = tracks.back();
        track.setProperty (IDs::midiInstrumentName, c.gmName, nullptr);
        track.setProperty (IDs::mpcKitName, c.kitName, nullptr);
        // The id goes in last, when both names for this case are already on the node. Each pass
        // writes all three properties, so "Bass" from one case can't leak into the next.
        track.setProperty (IDs::instrumentId, c.id, nullptr);
        EXPECT_EQ (header.getInstrumentDisplayText(), c.expected);
        // No rebuild is requested: the property writes alone have to bring the combo up to date.
        EXPECT_EQ (header.instrumentCombo.getText(), c.expected);
    }
}

TEST_F (TrackHeaderInstrumentPickerTest, GeneralMidiItemChoosesFromTheTrack)
{
    struct Case
    {
        int channel, program;
        juce::String expected;
    };
    // One menu item leads to two ids. Channel 9, counted from 0, is the General MIDI drum channel
    // and gives "midi:drums"; on channel 2 the stored program 0 gives "gm_program:0". A program of
    // -1 means the property is left unset.
    for (auto& c : { Case { 9, -1, "midi:drums" }, Case { 2, 0, "gm_program:0" } })
    {
        SCOPED_TRACE (c.expected);
        auto& header = makeHeader (false);
        auto track = tracks.back();
        track.setProperty (IDs::instrumentId, "default_sine", nullptr);
        track.setProperty (IDs::midiChannel, c.channel, nullptr);
        if (c.program >= 0)
            track.setProperty (IDs::midiProgram, c.program, nullptr);
        track.setProperty (IDs::midiInstrumentName, "Piano", nullptr);
        // Both passes share one listener, so it is emptied to leave just the report of the choice
        // below.
        listener.calls.clear();
        header.handleCatalogMenuResult (1000003, header.instrumentCatalog);
        EXPECT_EQ (listener.calls, (std::vector<juce::String> { "instrument:" + c.expected }));
        EXPECT_EQ (track.getProperty (IDs::instrumentId).toString(), c.expected);
    }
}

TEST_F (TrackHeaderInstrumentPickerTest, ADrumTrackShowsTheKitOfItsProgram)
{
    auto& header = makeHeader (false);
    auto track = tracks.back();
    track.setProperty (IDs::midiInstrumentName, "Acoustic Grand Piano", nullptr);

    struct Case
    {
        int channel, program;
        juce::String id, expected;
    };

    // The channel decides how a program is read: "gm_program:0" is the Standard Kit on channel 9
    // and the piano on channel 2. The id "midi:drums" carries no number, so Jazz Kit can come only
    // from the stored program 33. The piano name stays on the node throughout and must be ignored
    // on the drum channel.
    for (const auto& c : { Case { 9, 0, "gm_program:0", "Standard Kit (GM)" }, Case { 9, 25, "gm_program:25", "Analog Kit (GM)" },
                           Case { 9, 33, "midi:drums", "Jazz Kit (GM)" }, Case { 9, 127, "gm_program:127", "SFX Kit (GM)" },
                           Case { 2, 0, "gm_program:0", "Acoustic Grand Piano (GM)" } })
    {
        SCOPED_TRACE (c.expected);
        track.setProperty (IDs::midiChannel, c.channel, nullptr);
        track.setProperty (IDs::midiProgram, c.program, nullptr);
        track.setProperty (IDs::instrumentId, c.id, nullptr);
        EXPECT_EQ (header.getInstrumentDisplayText(), c.expected);
        EXPECT_EQ (header.instrumentCombo.getText(), c.expected);
    }
}

TEST_F (TrackHeaderInstrumentPickerTest, SavedKitAndSoundFontChoices)
{
    testsupport::TempFolder folder;
    folder.getChildFile ("Boom Bap.xpm").replaceWithText ("<kit/>");
    auto& header = makeHeader (false);
    header.userKitFolder = folder.getFolder();
    header.rebuildInstrumentMenu (true); // starts the scan; the list it had is empty
    EXPECT_EQ (findItem (*header.instrumentCombo.getRootMenu(), 1003000), nullptr);
    // The scan runs in the background and doesn't fill the menu built before it, so the test waits
    // for its end and then builds the menu again.
    ASSERT_TRUE (testsupport::runUntil ([&folder] { return ! UI::isUserKitScanRunning (folder.getFolder()); }));
    header.rebuildInstrumentMenu (true);
    auto* kit = findItem (*header.instrumentCombo.getRootMenu(), 1003000);
    ASSERT_NE (kit, nullptr);
    EXPECT_EQ (kit->text, "Boom Bap");

    // Synchronous notification runs the header's handler inside this call, so the results can be
    // checked on the next line.
    header.instrumentCombo.setSelectedId (1003000, juce::sendNotificationSync);
    EXPECT_EQ (header.instrumentId, "mpc_pads");
    EXPECT_EQ (listener.calls.back(), "instrument:mpc_kit:" + folder.getChildFile ("Boom Bap.xpm").getFullPathName());
    // The header takes on "mpc_pads" itself and reports the kit's path, but must not write that id
    // to the node.
    EXPECT_NE (tracks.back().getProperty (IDs::instrumentId).toString(), "mpc_pads");

    // A known instrument is set first, because loading a SoundFont is a command: choosing it
    // reports "sf2", and the combo must then return to the text of the current instrument.
    tracks.back().setProperty (IDs::instrumentId, "studio:warm", nullptr);
    header.rebuildInstrumentMenu (true);
    header.instrumentCombo.setSelectedId (1000000, juce::sendNotificationSync);
    EXPECT_EQ (listener.calls.back(), "sf2");
    EXPECT_EQ (header.instrumentCombo.getText(), "warm (Studio)");
}

TEST_F (TrackHeaderInstrumentPickerTest, FullMenuSectionsAndChunking)
{
    auto& header = makeHeader (false);
    header.rebuildInstrumentMenu (true);
    auto all = texts (*header.instrumentCombo.getRootMenu());
    EXPECT_TRUE (all.contains ("Installed VST3 (0)"));
    EXPECT_TRUE (all.contains ("No scanned instruments yet (use Tools -> Instruments)"));
    // The placeholder has an id of its own but is disabled, so it can be read and not chosen.
    EXPECT_FALSE (findItem (*header.instrumentCombo.getRootMenu(), 1001999)->isEnabled);

    juce::PopupMenu chunked;
    // With 23 entries the source gets its own submenu, cut into runs of 22 and 1. The run labels
    // read L-L because each name starts with LIB.
    auto big = catalogueOf (23, "lib", "Keys");
    UI::addCatalogCategoryMenus (chunked, *big, {});
    auto labels = texts (chunked);
    EXPECT_TRUE (labels.contains ("Keys (23)"));
    EXPECT_TRUE (labels.contains ("Lib (23)"));
    EXPECT_TRUE (labels.contains ("L-L (22)"));
    EXPECT_TRUE (labels.contains ("L-L (1)"));

    juce::PopupMenu flat;
    UI::addCatalogCategoryMenus (flat, *catalogueOf (22, "lib", "Keys"), {});
    EXPECT_FALSE (texts (flat).contains ("Lib (22)"));
    // At 22 entries the source level is left out: the 22 instruments plus the category heading
    // make 23 texts.
    EXPECT_EQ (texts (flat).size(), 23);
}

TEST_F (TrackHeaderInstrumentPickerTest, CatalogueSwapWhileTheMenuIsOpenAppliesTheShownEntry)
{
    auto& header = makeHeader (false);
    auto first = catalogueOf (3, "first", "Keys");
    header.setInstrumentCatalog (first);
    header.addToDesktop (0);
    header.setVisible (true);
    header.instrumentCombo.showPopup();
    // The index is looked up by id, so the test doesn't depend on the order in which the catalogue
    // was assembled.
    const int index = first->indexById.at ("first1");
    ASSERT_NE (findItem (*header.instrumentCombo.getRootMenu(), 200000 + index), nullptr);

    // The new catalogue has the same size, so the same index is valid in it but belongs to another
    // instrument. Applying the choice to the new list would not give "first1".
    header.setInstrumentCatalog (catalogueOf (3, "second", "Keys")); // a scan finishes meanwhile
    ASSERT_TRUE (header.instrumentCombo.isPopupActive());
    header.instrumentCombo.setSelectedId (200000 + index, juce::sendNotificationSync); // what the menu's choice does
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testsupport::runUntil ([&header] { return ! header.instrumentCombo.isPopupActive(); }));
    header.removeFromDesktop();
    EXPECT_EQ (header.instrumentId, "first1");
    EXPECT_EQ (listener.calls.back(), "instrument:first1");
}

TEST_F (TrackHeaderInstrumentPickerTest, SearchFindsAllWordsAndCapsResults)
{
    auto& header = makeHeader (false);
    // One entry more than the 120 results a search shows, so that the cap takes effect.
    header.setInstrumentCatalog (catalogueOf (121, "pno", "Keys", "Grand Pack"));

    struct Case
    {
        juce::String query, headerLine;
        bool refine;
    };
    // Words match in any order and case, against the name or the source: "pack grand" finds "Grand
    // Pack". "PNO 00" gives 11 because 000 to 009 hold "00" and so does 100. The extra item
    // 1000006 appears when results were cut off, item 1000005 when there were none.
    for (auto& c : { Case { "pno", "Search Results for \"pno\" (120 of 121)", true },
                     Case { "pack grand", "Search Results for \"pack grand\" (120 of 121)", true },
                     Case { "PNO 00", "Search Results for \"PNO 00\" (11)", false },
                     Case { "zzz", "Search Results for \"zzz\" (0)", false } })
    {
        SCOPED_TRACE (c.query);
        auto menu = header.buildSearchResultsMenu (c.query);
        ASSERT_NE (findItem (menu, 1000007), nullptr);
        EXPECT_EQ (findItem (menu, 1000007)->text, c.headerLine);
        EXPECT_EQ (findItem (menu, 1000006) != nullptr, c.refine);
        EXPECT_EQ (findItem (menu, 1000005) != nullptr, c.query == "zzz");
        EXPECT_EQ (texts (menu, false)[0], "Search Again...");
    }

    // Exactly 120 matches fill the limit without passing it, so the line shows a plain count and
    // offers no refining.
    header.setInstrumentCatalog (catalogueOf (120, "pno", "Keys"));
    auto exact = header.buildSearchResultsMenu ("pno");
    EXPECT_EQ (findItem (exact, 1000007)->text, "Search Results for \"pno\" (120)");
    EXPECT_EQ (findItem (exact, 1000006), nullptr);

    // Built-in presets are found by their source and applied as catalogue entries.
    header.setInstrumentCatalog (nullptr);
    auto studio = header.buildSearchResultsMenu ("orvane studio");
    auto* first = findItem (studio, 200000 + 1);
    // Takes the first id from 200000 up to but not including 1000000, which skips the search
    // commands listed around the results.
    juce::PopupMenu::MenuItemIterator it (studio, true);
    int chosen = 0;
    while (it.next())
        if (it.getItem().itemID >= 200000 && it.getItem().itemID < 1000000 && chosen == 0)
            chosen = it.getItem().itemID;
    ASSERT_NE (chosen, 0);
    juce::ignoreUnused (first);
    header.handleCatalogMenuResult (chosen, header.instrumentCatalog);
    EXPECT_TRUE (header.instrumentId.startsWithIgnoreCase ("studio:"));
}

TEST_F (TrackHeaderInstrumentPickerTest, BrowseMenuHoldsPresetsAndCategories)
{
    auto& header = makeHeader (false);
    // Submenus are not entered, so labels[0] is the first entry of the top level. The number after
    // the bracket is left open, so a changed preset count doesn't break the test.
    auto labels = texts (header.buildBrowseMenu(), false);
    EXPECT_TRUE (labels[0].startsWith ("Orvane Analog ("));
    EXPECT_TRUE (labels.contains ("Search Instruments..."));
    EXPECT_TRUE (labels.contains ("No scanned instruments yet (use Tools -> Instruments)"));
}

TEST_F (TrackHeaderInstrumentPickerTest, OpenPickerSnapshot)
{
    auto& header = makeHeader (false);
    header.setInstrumentCatalog (catalogueOf (30, "lib", "Keys"));
    header.addToDesktop (0);
    header.setVisible (true);
    header.instrumentCombo.showPopup();
    ASSERT_TRUE (testsupport::runUntil ([&header] { return header.instrumentCombo.isPopupActive(); }));
    testsupport::runMessagesPostedSoFar();
    juce::Component* popup = nullptr;
    // The menu may be a desktop window of its own or a child of the header, so both are searched.
    // The width limit and the combo check keep the header's own small controls out.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &header)
            popup = c;
    for (auto* child : header.getChildren())
        if (dynamic_cast<juce::ComboBox*> (child) == nullptr && child->getWidth() > 100 && child->isVisible())
            popup = child;
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (testsupport::writeSnapshot (*popup, "track_header_open_picker").existsAsFile());
    EXPECT_TRUE (testsupport::writeSnapshot (header, "track_header_picker_host").existsAsFile());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (testsupport::runUntil ([&header] { return ! header.instrumentCombo.isPopupActive(); }));
    header.removeFromDesktop();
}
} // namespace headertest
