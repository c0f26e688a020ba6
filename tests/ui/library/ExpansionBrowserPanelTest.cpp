/*
 * Drives the instrument table, the card list, the resolution panel and then the whole expansion
 * browser, and compares what they show with fixed texts, ids, colours and sizes. The first four
 * tests build one component and call or click it directly. The last three put the panel in its
 * tool window through PanelInWindow and feed it backend JSON or a catalogue, while Requests logs
 * the listener calls in order. Rows are compared as id lists from visibleIds, so one check covers
 * both the filtering and the order. Input sent through DisplayInput takes effect later, so the
 * last test waits for a state before checking it.
 */
#include "ui/library/ExpansionBrowserPanel.h"

#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/window/FloatingToolWindow.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::runUntil;
using testsupport::UserInput;

// Turns each callback and its arguments into one string, for example "enable e1 on", so a single
// comparison covers order, count and arguments.
struct Requests : ExpansionBrowserPanel::Listener
{
    void requestExpansionList() override { calls.add ("list"); }
    void requestExpansionInstruments (const juce::String& id) override { calls.add ("instruments " + id); }
    void setExpansionEnabled (const juce::String& id, bool on) override { calls.add ("enable " + id + (on ? " on" : " off")); }
    void vst3ScanRequested() override { calls.add ("vst3"); }
    void catalogPreferenceChanged (const juce::String& id) override { calls.add ("preference " + id); }
    juce::StringArray calls;
};

/** The panel in its tool window at its real size. */
struct PanelInWindow
{
    // The listener is added before the window is shown, so no request made while the panel appears
    // is lost.
    PanelInWindow()
    {
        panel.addListener (&requests);
        window.present (900, 660, nullptr);
        UserInput::showOnDesktop (window);
    }
    // The body runs before the members are destroyed. Requests is destroyed before the panel, so
    // the panel must drop its pointer to it here.
    ~PanelInWindow() { panel.removeListener (&requests); }

    ExpansionBrowserPanel panel;
    Requests requests;
    // Declared last and so destroyed first: the window holds a pointer to the panel and must be
    // gone before the panel is. The panel stays a member of this struct, so the window must not
    // delete it.
    FloatingToolWindow window { "Expansion Packs", juce::Colour (0xff1e1e1e), &panel };
};

// Fields not passed here keep the defaults of the struct; tests that need a favourite, role or
// tags set them on the returned copy.
hxv::ExpansionInstrument row (const char* id, const char* name, const char* category, const char* kind = "sfz")
{
    hxv::ExpansionInstrument r;
    r.id = id;
    r.displayName = name;
    r.category = category;
    r.sourceType = kind;
    return r;
}

// Reads the rows left after the family filter and the search, in the order shown.
juce::StringArray visibleIds (ExpansionInstrumentList& table)
{
    juce::StringArray ids;
    for (int i = 0; i < table.getNumVisibleRows(); ++i)
        ids.add (table.getRow (i).id);
    return ids;
}
} // namespace

// Ten rows with differing categories, source types and ids go in once; the filter and search then
// change over the same rows.
TEST (ExpansionInstrumentList, FamilyAndSearchNarrowTheRowsAndMarksShowInTheNameColumn)
{
    ExpansionInstrumentList table;
    table.setSize (600, 400);
    EXPECT_EQ (table.getEmptyText(), "Select an expansion to browse its instruments.");
    // Being given no rows is not the same as never having been given any: the hint changes from
    // selecting an expansion to importing one.
    table.setRows ({});
    EXPECT_EQ (table.getEmptyText(), "Select a pack or import a folder to browse instruments.");

    // This row alone carries a favourite mark, a pin, a role and tags, so it serves both the
    // search cases and the cell text checks further down.
    auto pinned = row ("p", "Warm Pad", "Pad");
    pinned.favorite = true;
    pinned.pinnedRole = "pad";
    pinned.role = "warm_pad";
    pinned.tags = { "warm", "rnb" };
    table.setRows ({ row ("a", "A", "Lead"), row ("b", "B", "synth"), row ("c", "C", "Leads"), row ("d", "D", "drums"),
                     row ("e", "E", "Drum"), row ("f", "F", "DrumKits"), row ("VST3:g", "G", "Keys", "sfz"),
                     row ("h", "H", "Keys", "Vst3"), row ("i", "I", "Keys", "orvane_analog"), pinned });

    // Family names cover several categories: Lead takes "Lead", "synth" and "Leads", and Drums
    // takes "drums", "Drum" and "DrumKits". VST3 finds g by its id prefix although its source type
    // is "sfz", and leaves out h, whose type is spelled "Vst3". Analog goes by the source type.
    // Search ignores case and outer blanks, but treats the text as one phrase: "pad rnb" finds
    // nothing although p holds both words.
    const struct
    {
        const char *family, *search, *ids;
    } cases[] = {
        { "Lead", "", "a,b,c" },         { "Drums", "", "d,e,f" },       { "VST3", "", "VST3:g" },
        { "Analog", "", "i" },           { "", "", "a,b,c,d,e,f,VST3:g,h,i,p" },
        { "All", "warm pad", "p" },      { "Pad", "  RNB ", "p" },       { "All", "pad rnb", "" },
    };
    for (const auto& c : cases)
    {
        table.setFamilyFilter (c.family);
        table.setSearchText (c.search);
        EXPECT_EQ (visibleIds (table).joinIntoString (","), c.ids) << c.family << " / " << c.search;
    }
    // The last case left no rows although the table has ten, so the hint blames the filter and not
    // a missing pack.
    EXPECT_EQ (table.getEmptyText(), "No instruments match the current family filter and search query.");

    table.setFamilyFilter ("All");
    table.setSearchText ({});
    // With the filters cleared all ten rows are back, and the pinned one has index 9.
    const int last = table.getNumVisibleRows() - 1;
    EXPECT_EQ (table.getCellText (last, 1), "[*] Warm Pad [PIN:pad]");
    EXPECT_EQ (table.getCellColour (last, 1, false), juce::Colour (0xffffb74d));
    // Column 4 joins the role and the tags; the role comes first and a bar separates them.
    EXPECT_EQ (table.getCellText (last, 4), "warm_pad | warm, rnb");
    // Row 8 is i, the one with the analog source type, which has a colour of its own in column 3.
    EXPECT_EQ (table.getCellColour (8, 3, false), juce::Colour (0xff00d4aa));
    // An index past the last row gives an empty text instead of reading outside the array.
    EXPECT_EQ (table.getCellText (99, 1), "");
    EXPECT_FALSE (table.getSelectedRow().has_value());
}

// The tags column is sized from the rows that pass the search, with 170 pixels as its lower limit.
TEST (ExpansionInstrumentList, TheTagsColumnWidensToTheLongestShownRowThroughSearchesAndNewRows)
{
    ExpansionInstrumentList table;
    table.setSize (600, 400);
    const auto width = [&table] { return table.getTable().getHeader().getColumnWidth (4); };
    // Asks the table's own model for the width it would choose, so the expected value follows the
    // font in use instead of a fixed number.
    const auto measured = [&table] { return juce::jmax (170, table.getTable().getModel()->getColumnAutoSizeWidth (4)); };

    auto wide = row ("w", "Wide", "Keys");
    // Twenty repeats of nine characters make 180, well beyond what fits in 170 pixels.
    wide.tags = { juce::String::repeatedString ("long tag ", 20) };
    table.setRows ({ row ("a", "A", "Lead"), wide });
    const int withWide = width();
    EXPECT_GT (withWide, 170);
    EXPECT_EQ (withWide, measured());

    // Only row a matches, through its category, and it has no tags, so the column falls back to
    // its minimum. Clearing the search must bring the exact former width back.
    table.setSearchText ("lead");
    EXPECT_EQ (width(), 170);
    table.setSearchText ({});
    EXPECT_EQ (width(), withWide);

    // New rows under the same search are measured afresh.
    table.setSearchText ("lead");
    // This row must match "lead" to count at all, as hidden rows do not widen the column. Its 275
    // characters of tags exceed the 180 of the earlier row, so a width kept from before would show
    // up as too small.
    auto longer = row ("l", "L", "Lead");
    longer.role = "lead";
    longer.tags = { juce::String::repeatedString ("longer tag ", 25) };
    table.setRows ({ row ("a", "A", "Lead"), longer });
    // Replacing the rows leaves the search text in force; both new rows happen to match it.
    EXPECT_EQ (visibleIds (table), juce::StringArray ({ "a", "l" }));
    EXPECT_GT (width(), withWide);
    EXPECT_EQ (width(), measured());
}

// Selection and toggling are separate reports: a click on a card selects it, a click on its toggle
// changes only whether the pack is enabled.
TEST (ExpansionListComponent, CardsStackSelectOnceAndReportTheirToggles)
{
    struct Seen : ExpansionListComponent::Listener
    {
        void expansionSelected (const hxv::ExpansionManifest& m) override { calls.add ("select " + m.id); }
        void expansionEnabledChanged (const hxv::ExpansionManifest& m, bool on) override { calls.add ("enable " + m.id + (on ? " on" : " off")); }
        juce::StringArray calls;
    } seen;

    ExpansionListComponent list;
    list.addListener (&seen);
    list.setSize (280, 500);
    UserInput::showOnDesktop (list);

    juce::Array<hxv::ExpansionManifest> records;
    for (int i = 0; i < 20; ++i)
    {
        hxv::ExpansionManifest m;
        // The first record gets the special id of the entry that stands for all packs; the rest
        // are pack:1 to pack:19.
        m.id = i == 0 ? "__all__" : "pack:" + juce::String (i);
        m.name = "Pack " + juce::String (i);
        records.add (m);
    }
    list.setExpansions (records);
    // The stacked cards need 1608 pixels while the list is 500 high, so the content has to scroll
    // inside the viewport.
    EXPECT_EQ (list.getViewport().getViewedComponent()->getHeight(), 1608);
    // The all-packs card offers no toggle, since there is no single pack it could switch.
    EXPECT_FALSE (list.getCard (0)->getEnableToggle().isVisible());
    EXPECT_TRUE (list.getCard (1)->getEnableToggle().isVisible());

    UserInput::click (*list.getCard (1), { 20, 20 });
    // Clicking the card that is already selected reports nothing, which leaves one entry in the
    // log.
    UserInput::click (*list.getCard (1), { 20, 20 });
    EXPECT_EQ (seen.calls, juce::StringArray ("select pack:1"));
    EXPECT_TRUE (list.getCard (1)->isSelected());

    UserInput::click (list.getCard (1)->getEnableToggle());
    // A manifest starts out enabled, so the first click turns it off. The card's own copy changes
    // as well, so later reads of the card agree with the report.
    EXPECT_EQ (seen.calls[1], "enable pack:1 off");
    EXPECT_FALSE (list.getCard (1)->getManifest().enabled);
    testsupport::writeSnapshot (list, "ExpansionList_cards");

    // An id that no card has clears the selection. Selecting from code tells no listener, so the
    // log still holds the one selection and the one toggle.
    list.setSelectedId ("none");
    EXPECT_EQ (list.getSelectedCard(), nullptr);
    EXPECT_EQ (seen.calls.size(), 2);
    list.removeListener (&seen);
}

// The same match object is altered step by step, so each block depends on the fields left by the
// one before.
TEST (ResolutionTestPanel, ResultsReadAsMatchFallbackOrFailure)
{
    ResolutionTestPanel panel;
    InstrumentMatch match;
    match.path = "/x/krar.sfz";
    match.name = "Krar";
    match.source = "Ethio";
    match.matchType = "exact";
    match.confidence = 1.0f;
    panel.showResult (match);
    EXPECT_EQ (panel.getResultLine().getText(), "Matched: Krar (Ethio)");
    EXPECT_EQ (panel.getSourceLine().getText(), "Matched via exact (100%)");

    // The word "fallback" inside the match type decides the wording, whatever its case. The
    // confidence is shown as a percentage with a decimal only where it has one: 0.875 gives 87.5%,
    // while 1.0 gave 100%.
    match.matchType = "Fallback_Semantic";
    match.confidence = 0.875f;
    // One character over the limit: 61 are cut to three dots plus 58 characters. The 60 tried next
    // are shown whole, which fixes the limit between the two.
    match.path = juce::String::repeatedString ("a", 61);
    panel.showResult (match);
    EXPECT_TRUE (panel.getResultLine().getText().startsWith ("Fallback/default suggestion: "));
    EXPECT_EQ (panel.getResultLine().findColour (juce::Label::textColourId), juce::Colour (0xffffa500));
    EXPECT_EQ (panel.getSourceLine().getText(), "Fallback/default result (87.5%) - manual browse may still be needed");
    EXPECT_EQ (panel.getPathLine().getText(), "..." + juce::String::repeatedString ("a", 58));
    match.path = juce::String::repeatedString ("a", 60);
    panel.showResult (match);
    EXPECT_EQ (panel.getPathLine().getText(), match.path);

    // An empty path alone means no match; the name, source and confidence are still filled in and
    // are ignored.
    match.path = {};
    panel.showResult (match);
    EXPECT_EQ (panel.getResultLine().getText(), "No expansion match found");
    EXPECT_EQ (panel.getNoteLine().getText(), "Try another search term or browse the expansion/instrument lists manually.");
}

TEST (ExpansionBrowserPanelOnItsOwnDisplay, TheBackendsListFillsCardsAndAsksForTheFirstExpansion)
{
    PanelInWindow rig;
    auto& panel = rig.panel;
    EXPECT_EQ (panel.getWidth(), 900);

    // Text that does not parse is handled like an empty list: the status explains it and no
    // instruments are requested.
    panel.setExpansionList ("not json");
    EXPECT_EQ (panel.getStatusText(), "No expansions found. Import a pack or scan a folder; resolution cannot match anything yet.");
    EXPECT_EQ (panel.getInstrumentTable().getEmptyText(),
               "No expansion is selected yet. Import or scan expansions to browse instruments.");
    EXPECT_TRUE (rig.requests.calls.isEmpty());

    panel.setExpansionList (R"({"expansions": [{"id": "e1", "name": "One", "instruments_count": 3},
                                               {"id": "e2", "name": "Two", "enabled": false}]})");
    // The panel asks for the instruments of the first expansion by itself, yet leaves every card
    // unselected, so the status still invites the user to choose.
    EXPECT_EQ (rig.requests.calls, juce::StringArray ("instruments e1"));
    EXPECT_EQ (panel.getExpansionList().getSelectedCard(), nullptr);
    EXPECT_EQ (panel.getStatusText(), "Loaded 2 expansions. Select one to browse its instruments.");

    // Card 1 is e2, since a backend list gets no all-packs card in front. A disabled expansion can
    // still be browsed, and the second click on it sends no further request.
    UserInput::click (*panel.getExpansionList().getCard (1), { 20, 20 });
    UserInput::click (*panel.getExpansionList().getCard (1), { 20, 20 });
    EXPECT_EQ (rig.requests.calls.size(), 2);
    EXPECT_EQ (rig.requests.calls[1], "instruments e2");

    panel.showExpansionInstruments (R"([{"id": "k", "name": "inst_Dusty Keys", "category": "Keys"},
                                        {"id": "l", "name": "Lead", "category": "synth"}])");
    EXPECT_EQ (panel.getStatusText(), "Loaded 2 instruments from the selected expansion.");
    // Row l has the category "synth", which the Lead family includes; the row named Lead is not
    // found by its name.
    UserInput::click (*panel.getFamilyButton ("Lead"));
    EXPECT_EQ (visibleIds (panel.getInstrumentTable()), juce::StringArray ("l"));
    testsupport::writeSnapshot (rig.window, "ExpansionBrowser_backend_list");

    // Scan VST3 twice before any answer asks once; an empty end message keeps the status.
    UserInput::click (panel.getScanVst3Button());
    UserInput::click (panel.getScanVst3Button());
    // The log must end in "e2,vst3". A second request would make it end in "vst3,vst3" and fail
    // the check.
    EXPECT_EQ (rig.requests.calls.joinIntoString (",").upToLastOccurrenceOf ("vst3", true, false).endsWith ("e2,vst3"), true);
    EXPECT_EQ (panel.getScanVst3Button().getButtonText(), "Scanning...");
    panel.setVst3ScanState ({}, false);
    EXPECT_TRUE (panel.getScanVst3Button().isEnabled());
    EXPECT_EQ (panel.getStatusText(), "Scanning VST3 plugins...");

    UserInput::click (panel.getRefreshButton());
    EXPECT_EQ (panel.getStatusText(), "Refreshing expansion list...");
    EXPECT_EQ (rig.requests.calls.strings.getLast(), "list");
}

// Runs on a catalogue held by the test, where packs, analog instruments and plugins share one list
// and selecting a card filters it.
TEST (ExpansionBrowserPanelOnItsOwnDisplay, CataloguePacksBecomeCardsAndFamilyButtonsFallBackToAllPacks)
{
    testsupport::TempFolder temp;
    const auto pack = temp.getChildFile ("Gone Pack");
    ASSERT_TRUE (pack.createDirectory());
    ASSERT_TRUE (pack.getChildFile ("Kick.wav").replaceWithText ("RIFF"));

    PanelInWindow rig;
    auto& panel = rig.panel;
    panel.setCatalogFile (temp.getChildFile ("catalog.json"));
    hxv::InstrumentCatalog catalog;
    // The pack is added while its file exists and indexed again once the file is gone, which
    // yields a source with no items. It must still get a card, with a count of 0.
    catalog.addPackFolder (pack, false, {});
    ASSERT_TRUE (pack.getChildFile ("Kick.wav").deleteFile());
    catalog.reindexChangedSources(); // the source stays, its items go
    // The third value of each entry names the card it goes to, so these two plugins produce two
    // cards.
    catalog.refreshVst3Items ({ { "vst3:a", "Serum", "Xfer", "", "" }, { "vst3:b", "Pad Synth", "Mixed", "", "" } });
    panel.setInstrumentCatalog (&catalog);

    juce::StringArray cards;
    for (const auto& card : panel.getCards())
        cards.add (card.name + " " + juce::String (card.instrumentCount) + " " + card.targetGenres[0]);
    // The test adds no analog items, yet the catalogue has 8 of them. Together with the empty pack
    // and one plugin on each of the last two cards, that makes the 10 of All Packs.
    EXPECT_EQ (cards.joinIntoString (" | "), "All Packs 10 Unified Catalog | Orvane Analog 8 Built-in VA Synth | "
                                             "Gone Pack 0 Zero-Copy Link | Mixed 1 Native VST3 | Xfer 1 Native VST3");

    // VST3 on the analog card falls back to all packs; Drums keeps the pack.
    UserInput::click (*panel.getExpansionList().getCard (1), { 20, 20 });
    EXPECT_EQ (panel.getPackFilterId(), "pack:Orvane Analog");
    UserInput::click (*panel.getFamilyButton ("Keys"));
    // The analog pack has 2 items in the Keys family, so the pack filter can stay.
    EXPECT_EQ (panel.getPackFilterId(), "pack:Orvane Analog");
    EXPECT_EQ (panel.getStatusText(), "Showing 2 catalog instruments [Keys] in Orvane Analog (right-click any row to "
                                      "Favorite, Pin Default, or Re-Tag).");
    UserInput::click (*panel.getFamilyButton ("VST3"));
    // No analog item belongs to VST3, so keeping the pack would show an empty table. The filter
    // moves to all packs and the selected card moves with it.
    EXPECT_EQ (panel.getPackFilterId(), "__all__");
    EXPECT_EQ (panel.getExpansionList().getSelectedCard(), panel.getExpansionList().getCard (0));
    EXPECT_EQ (panel.getInstrumentTable().getNumVisibleRows(), 2);
    // The same fallback the other way round: card 4 is Xfer, which holds a plugin and nothing for
    // Analog.
    UserInput::click (*panel.getExpansionList().getCard (4), { 20, 20 });
    UserInput::click (*panel.getFamilyButton ("Analog"));
    EXPECT_EQ (panel.getPackFilterId(), "__all__");

    // Curation that finds no item changes nothing; re-tagging to blanks is refused.
    EXPECT_FALSE (panel.retagFamily ("vst3:a", "   "));
    EXPECT_FALSE (panel.setPinnedRole ("nope", "bass"));
    // The family is stored in its standard spelling, so "bass" becomes "Bass". An accepted change
    // is also reported to the listener and written to the catalogue file.
    EXPECT_TRUE (panel.retagFamily ("vst3:a", "bass"));
    EXPECT_EQ (catalog.findItem ("vst3:a")->family, "Bass");
    EXPECT_EQ (rig.requests.calls.strings.getLast(), "preference vst3:a");
    EXPECT_TRUE (temp.getChildFile ("catalog.json").loadFileAsString().contains ("user_overrides"));

    // The search box narrows the catalogue's own listing.
    UserInput::click (*panel.getFamilyButton ("All"));
    // The family was set back to All just before, because Analog would hide the plugin that is
    // searched for.
    ASSERT_TRUE (UserInput::clickToFocus (panel.getSearchBox()));
    UserInput::type (panel.getSearchBox(), "serum");
    EXPECT_EQ (visibleIds (panel.getInstrumentTable()), juce::StringArray ("vst3:a"));
    testsupport::writeSnapshot (rig.window, "ExpansionBrowser_catalogue_search");
    // The catalogue was declared after the rig and is destroyed before it, so the panel has to let
    // go of the pointer here.
    panel.setInstrumentCatalog (nullptr);
}

// Typed a key at a time (and taken back with Backspace), the search shows what the catalogue lists
// for the text, in its order, within the chosen pack; a favourite made between keys moves up at once.
TEST (ExpansionBrowserPanelOnItsOwnDisplay, SearchKeysShowTheCataloguesListingForTheTextInItsOrder)
{
    // An upper limit for the waits below, not a delay that the test relies on.
    constexpr int hangBoundMs = 30000;
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("catalog.json");
    juce::String json;
    const char* families[] = { "Keys", "Bass", "Drums", "Lead", "Pad" };
    // Different remainders spread names, families, packs and tags over the items. Item 70, for
    // instance, is "Item 7 Rhodes" in Keys and Pack 1 with the tag lofi. Names repeat every nine
    // items, so the order cannot rest on unique names.
    for (int i = 0; i < 80; ++i)
        json << (i > 0 ? "," : "") << "{\"id\": \"sfz:item" << i << "\", \"display_name\": \"Item " << i % 9
             << (i % 7 == 0 ? " Rhodes" : "") << "\", \"family\": \"" << families[i % 5] << "\", \"pack_name\": \"Pack "
             << i % 3 << "\", \"source_type\": \"sfz\", \"tags\": [\"" << (i % 2 == 0 ? "lofi" : "warm") << "\"]}";
    ASSERT_TRUE (file.replaceWithText ("{\"items\": [" + json + "]}"));
    hxv::InstrumentCatalog catalog;
    ASSERT_TRUE (catalog.load (file));

    PanelInWindow rig;
    auto& panel = rig.panel;
    // Gives the panel another file than the one loaded, so what it saves leaves catalog.json as
    // written.
    panel.setCatalogFile (temp.getChildFile ("saved.json"));
    panel.setInstrumentCatalog (&catalog);
    ASSERT_TRUE (runUntil ([&] { return panel.isShowing(); }, hangBoundMs));

    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    auto& search = panel.getSearchBox();
    display.click (search);
    // Keys sent through the display name no target component, so typing before the box has the
    // focus would lose them.
    ASSERT_TRUE (runUntil ([&] { return search.hasKeyboardFocus (true); }, hangBoundMs));

    // Asks the catalogue afresh on each call, so the expected rows follow changes such as a new
    // favourite. An empty pack means any pack.
    const auto expected = [&] (const juce::String& text, const juce::String& family, const juce::String& pack)
    {
        juce::StringArray ids;
        for (const auto& item : catalog.listItems (text, family))
            if (pack.isEmpty() || item.pack_name == pack)
                ids.add (item.id);
        return ids;
    };
    // Waits for the text only and then compares the rows at once, so the rows have to be updated
    // together with the text. A failed ASSERT leaves this lambda, not the test.
    const auto checkShown = [&] (const juce::String& text, const juce::String& family, const juce::String& pack)
    {
        SCOPED_TRACE ("\"" + text + "\" " + family + " " + pack);
        ASSERT_TRUE (runUntil ([&] { return search.getText() == text; }, hangBoundMs)) << search.getText();
        EXPECT_EQ (visibleIds (panel.getInstrumentTable()), expected (text, family, pack));
    };

    // The text grows, shrinks and grows again, so rows narrowed for "rho" must come back for "rh".
    // It also passes through a trailing blank and an empty box.
    const struct
    {
        const char* key; // typed, or "\b" for Backspace
        const char* text;
    } steps[] = { { "r", "r" }, { "h", "rh" }, { "o", "rho" }, { "\b", "rh" }, { " ", "rh " },
                  { "l", "rh l" }, { "\b", "rh " }, { "\b", "rh" }, { "\b", "r" }, { "\b", "" }, { "4", "4" } };

    for (const auto& step : steps)
    {
        if (juce::String (step.key) == "\b")
            display.press (juce::KeyPress (juce::KeyPress::backspaceKey));
        else
            display.type (step.key);
        checkShown (step.text, "All", {});
    }

    // The catalogue changes between keys: the next key's rows have the favourite first.
    ASSERT_TRUE (panel.toggleFavorite (panel.getInstrumentTable().getRow (3)));
    // Takes back the "4", which leaves the box empty and lists the whole catalogue with the new
    // favourite in it.
    display.press (juce::KeyPress (juce::KeyPress::backspaceKey));
    checkShown ("", "All", {});
    EXPECT_EQ (visibleIds (panel.getInstrumentTable())[0], expected ({}, "All", {})[0]);
    // The comparison above would also hold if neither side moved the favourite, so the first item
    // is checked for the mark itself.
    EXPECT_TRUE (catalog.findItem (visibleIds (panel.getInstrumentTable())[0])->favorite);

    // Within a family and a pack.
    display.click (*panel.getFamilyButton ("Keys"));
    ASSERT_TRUE (runUntil ([&] { return panel.getStatusText().contains ("[Keys]"); }, hangBoundMs));
    display.click (*panel.getExpansionList().getCard (3), { 20, 20 });
    ASSERT_TRUE (runUntil ([&] { return panel.getPackFilterId() == "pack:Pack 1"; }, hangBoundMs)) << panel.getPackFilterId();
    // The clicks on the button and the card went elsewhere, so the box is focused again before
    // typing.
    display.click (search);
    ASSERT_TRUE (runUntil ([&] { return search.hasKeyboardFocus (true); }, hangBoundMs));
    display.type ("rhod");
    // Rhodes, Keys and Pack 1 meet in item 70 alone: of the multiples of 35 below 80, which are 0,
    // 35 and 70, it is the one that leaves 1 when divided by 3.
    checkShown ("rhod", "Keys", "Pack 1");
    display.press (juce::KeyPress (juce::KeyPress::backspaceKey));
    checkShown ("rho", "Keys", "Pack 1");
    testsupport::writeSnapshot (rig.window, "ExpansionBrowser_search_in_pack");
    panel.setInstrumentCatalog (nullptr);
}
