/*
 * Shows instruments in a table, narrowed by family and search text. The rows sit in one shared,
 * unchanging vector; shownRows and visibleRows hold indices into it, so filtering moves no row
 * data. New rows, a new family and a new search text all end in applyFilter, which rebuilds
 * visibleRows, the tags column width and the selection. The table then reads its cells back
 * through the model methods, whose row numbers are positions in visibleRows.
 */
#include "ui/library/ExpansionInstrumentList.h"

#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <numeric>

namespace
{
juce::Colour brighterBy (juce::Colour colour, float factor)
{
    // The factor divides the distance to white: with 1.03, 0x25 (37) becomes 255 - 211 = 44, just
    // enough to set alternate rows apart.
    const auto channel = [factor] (juce::uint8 c) { return (juce::uint8) (255 - (int) ((255 - c) / factor)); };
    return juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue()),
                         colour.getAlpha());
}

// Analog and VST3 are judged by where the row comes from, so they are tested before the category.
// The extra names work one way: the filter "Lead" lets the category "Synth" through, but the
// filter "Synth" does not let "Lead" through.
bool familyPasses (const hxv::ExpansionInstrument& row, const juce::String& filter)
{
    if (filter.equalsIgnoreCase ("Analog"))
        return row.sourceType == "orvane_analog" || row.expansion.equalsIgnoreCase ("Orvane Analog");
    if (filter.equalsIgnoreCase ("VST3"))
        return row.sourceType == "vst3" || row.id.startsWithIgnoreCase ("vst3:");
    if (filter.isEmpty() || filter.equalsIgnoreCase ("All"))
        return true;

    const auto key = filter.toLowerCase();
    const auto category = row.category.toLowerCase();
    return category == key || (key == "lead" && (category == "synth" || category == "leads"))
           || (key == "drums" && (category == "drumkits" || category == "drum"));
}

// Role "Bass" with tags warm and dark gives "Bass | warm, dark"; the separator is left out when
// either part is missing.
juce::String tagsCellText (const hxv::ExpansionInstrument& row)
{
    const auto tags = row.tags.joinIntoString (", ");
    if (row.role.isEmpty())
        return tags;
    return tags.isEmpty() ? row.role : row.role + " | " + tags;
}
} // namespace

ExpansionInstrumentList::ExpansionInstrumentList()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    table.setName ("InstrumentTable");
    table.setModel (this);
    table.setMultipleSelectionEnabled (false);
    table.setRowHeight (24);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff252526));

    auto& header = table.getHeader();
    const auto flags = juce::TableHeaderComponent::defaultFlags;
    // The ids 1 to 4 are the ones getCellText, getCellColour and applyFilter go by, so they must
    // change together. The numbers after each id are the starting, smallest and largest width; the
    // last column's large maximum leaves applyFilter room to widen it.
    header.addColumn ("Name", 1, 210, 110, 380, flags);
    header.addColumn ("Family", 2, 84, 60, 130, flags);
    header.addColumn ("Pack", 3, 130, 80, 220, flags);
    header.addColumn ("Role / Tags", 4, 170, 90, 2000, flags);

    addAndMakeVisible (table);
}

// The table is declared first and so destroyed last. Without this it would still point at a model
// whose row lists are already gone.
ExpansionInstrumentList::~ExpansionInstrumentList() { table.setModel (nullptr); }

void ExpansionInstrumentList::setRows (const juce::Array<hxv::ExpansionInstrument>& rows)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    std::vector<int> shown ((size_t) rows.size());
    // Three rows give the indices 0, 1, 2: everything is shown in the order given.
    std::iota (shown.begin(), shown.end(), 0);
    setRows (std::make_shared<const std::vector<hxv::ExpansionInstrument>> (rows.begin(), rows.end()), std::move (shown));
}

void ExpansionInstrumentList::setRows (std::shared_ptr<const std::vector<hxv::ExpansionInstrument>> rows,
                                       std::vector<int> shown)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // The selection is looked up before the rows it points into go.
    const auto selected = getSelectedRow();
    // Null becomes an empty vector, because visibleRow and applyFilter dereference allRows without
    // a test. The indices in shown are not checked either, so they must lie within rows.
    allRows = rows != nullptr ? std::move (rows) : std::make_shared<const std::vector<hxv::ExpansionInstrument>>();
    // Kept the same length as allRows, as applyFilter uses one index for both.
    tagWidths.assign (allRows->size(), -1.0f);
    shownRows = std::move (shown);
    // The id found above is passed in, because visibleRows still holds indices made for the old
    // rows, and looking the selection up now would read the wrong instrument or run past the end.
    applyFilter (selected.has_value() ? selected->id : juce::String());
}

// Empties the rows but keeps the family filter, search text and empty text, so the next setRows is
// narrowed as before.
void ExpansionInstrumentList::clearRows()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    allRows = std::make_shared<const std::vector<hxv::ExpansionInstrument>>();
    tagWidths.clear();
    shownRows.clear();
    visibleRows.clear();
    table.updateContent();
    repaint();
}

void ExpansionInstrumentList::setFamilyFilter (const juce::String& family)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto filter = family.isNotEmpty() ? family : juce::String ("All");
    if (filter == familyFilter)
        return;
    familyFilter = filter;
    applyFilter();
}

void ExpansionInstrumentList::setSearchText (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (text == searchText)
        return;
    searchText = text;
    applyFilter();
}

// The text lasts until applyFilter puts one of its own messages in its place.
void ExpansionInstrumentList::setEmptyText (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    emptyText = text;
    repaint();
}

void ExpansionInstrumentList::applyFilter()
{
    const auto selected = getSelectedRow();
    applyFilter (selected.has_value() ? selected->id : juce::String());
}

void ExpansionInstrumentList::applyFilter (const juce::String& selectedId)
{
    // The selection belongs to an instrument, not to a row number: rows move on every re-sort.
    visibleRows.clear();
    const bool everyFamily = familyFilter.isEmpty() || familyFilter.equalsIgnoreCase ("All");
    // The query is matched as one piece, not word by word: " Warm Pad " looks for "warm pad".
    const auto query = searchText.trim().toLowerCase();

    for (const int index : shownRows)
    {
        const auto& row = (*allRows)[(size_t) index];
        if (! everyFamily && ! familyPasses (row, familyFilter))
            continue;

        if (query.isNotEmpty())
        {
            // The fields are joined by spaces, so a query may run across two neighbours: "pad
            // keys" finds a "Soft Pad" in the category "Keys".
            const auto text = juce::StringArray { row.displayName, row.category, row.expansion, row.role, row.pinnedRole,
                                                  row.tags.joinIntoString (" ") }
                                  .joinIntoString (" ")
                                  .toLowerCase();
            if (! text.contains (query))
                continue;
        }

        visibleRows.push_back (index);
    }

    // The first message is for a list that was given nothing, the second for one that was narrowed
    // to nothing. While rows are visible, the text is left alone.
    if (shownRows.empty() && query.isEmpty())
        emptyText = "Select a pack or import a folder to browse instruments.";
    else if (visibleRows.empty() && ! (query.isEmpty() && everyFamily))
        emptyText = "No instruments match the current family filter and search query.";

    // The table has to learn the new row count before a row can be selected below.
    table.updateContent();

    // The tags are read whole: their column widens to the longest, and the table scrolls.
    auto& header = table.getHeader();
    const juce::Font font (12.0f);
    float widest = 0.0f;
    for (const int index : visibleRows)
    {
        // Indexed by the position in allRows, so a measured width stays valid when the filter
        // changes.
        auto& width = tagWidths[(size_t) index];
        if (width < 0.0f)
            width = font.getStringWidthFloat (tagsCellText ((*allRows)[(size_t) index]));
        widest = juce::jmax (widest, width);
    }
    // A widest text of 181.3 gives 182 + 10 = 192, while anything up to 160 stays at 170. The 10
    // covers the 4 pixels paintCell leaves free on each side.
    header.setColumnWidth (4, juce::jmax (170, (int) std::ceil (widest) + 10));

    int selectedRow = -1;
    // An empty id skips the search, and with duplicate ids the first visible row is taken.
    for (int i = 0; i < getNumVisibleRows() && selectedId.isNotEmpty(); ++i)
        if (visibleRow (i).id == selectedId)
        {
            selectedRow = i;
            break;
        }

    {
        // The same instrument stays selected: no new selection to announce.
        const juce::ScopedValueSetter<bool> quiet (restoringSelection, true);
        // Selected without scrolling, so the view does not jump while the user types. If the
        // instrument was filtered out, the selection is cleared, again without telling the
        // listeners.
        if (selectedRow >= 0)
            table.selectRow (selectedRow, true, true);
        else
            table.deselectAllRows();
    }

    table.repaint();
    repaint();
}

std::optional<hxv::ExpansionInstrument> ExpansionInstrumentList::getSelectedRow() const
{
    // The table gives -1 when nothing is selected, which the range check turns into an empty
    // result.
    const int selected = table.getSelectedRow();
    if (! isVisibleRow (selected))
        return std::nullopt;
    return visibleRow (selected);
}

hxv::ExpansionInstrument ExpansionInstrumentList::getRow (int index) const
{
    return isVisibleRow (index) ? visibleRow (index) : hxv::ExpansionInstrument();
}

juce::String ExpansionInstrumentList::getCellText (int rowNumber, int columnId) const
{
    if (! isVisibleRow (rowNumber))
        return {};

    const auto& row = visibleRow (rowNumber);
    switch (columnId)
    {
        case 1:
        {
            // A favourite "Grand" pinned as "Keys" reads "[*] Grand [PIN:Keys]".
            juce::String text = row.favorite ? "[*] " : "";
            text << row.displayName;
            if (row.pinnedRole.isNotEmpty())
                text << " [PIN:" << row.pinnedRole << "]";
            return text;
        }
        case 2: return row.category;
        case 3: return row.expansion;
        case 4: return tagsCellText (row);
        default: return {};
    }
}

juce::Colour ExpansionInstrumentList::getCellColour (int rowNumber, int columnId, bool selected) const
{
    // The marks and source colours set below also win over the selected colour.
    auto colour = selected ? juce::Colour (0xffe6e6ec) : juce::Colour (0xffa6a6b2);
    if (! isVisibleRow (rowNumber))
        return colour;

    const auto& row = visibleRow (rowNumber);
    if (columnId == 1 && (row.favorite || row.pinnedRole.isNotEmpty()))
        colour = juce::Colour (0xffffb74d);
    else if (columnId == 3 && row.sourceType == "orvane_analog")
        colour = juce::Colour (0xff00d4aa);
    else if (columnId == 3 && row.sourceType == "vst3")
        colour = juce::Colour (0xff1e90ff);
    return colour;
}

int ExpansionInstrumentList::getNumRows() { return getNumVisibleRows(); }

// Uses the font and the padding of the painted cells, so a column fitted to its text does not cut
// it off.
int ExpansionInstrumentList::getColumnAutoSizeWidth (int columnId)
{
    const juce::Font font (12.0f);
    float widest = 0.0f;

    for (int i = 0; i < getNumVisibleRows(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (getCellText (i, columnId)));

    return (int) std::ceil (widest) + 10;
}

void ExpansionInstrumentList::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const juce::Colour base (0xff252526);
    g.fillAll (rowIsSelected ? juce::Colour (0xff007acc).withAlpha ((juce::uint8) 0x4c)
                             : rowNumber % 2 == 1 ? brighterBy (base, 1.03f) : base);
}

void ExpansionInstrumentList::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height,
                                         bool rowIsSelected)
{
    if (! isVisibleRow (rowNumber))
        return;

    g.setColour (getCellColour (rowNumber, columnId, rowIsSelected));
    g.setFont (juce::Font (12.0f));
    UI::PaintedText::draw (g, getCellText (rowNumber, columnId), juce::Rectangle<int> (width, height).reduced (4, 0),
                           juce::Justification::centredLeft, true);
}

void ExpansionInstrumentList::cellClicked (int rowNumber, int, const juce::MouseEvent& event)
{
    if (! isVisibleRow (rowNumber))
        return;

    // Selecting comes before the menu request, so on a right click the listeners hear of a newly
    // selected row first.
    table.selectRow (rowNumber, false, true);

    if (event.mods.isRightButtonDown())
    {
        const auto row = visibleRow (rowNumber);
        listeners.call ([&] (Listener& l) { l.instrumentContextMenuRequested (row, event); });
    }
}

void ExpansionInstrumentList::cellDoubleClicked (int rowNumber, int, const juce::MouseEvent&)
{
    if (! isVisibleRow (rowNumber))
        return;

    // A copy, because a listener may call setRows while it handles the row, and that can free the
    // vector a reference would point into.
    const auto row = visibleRow (rowNumber);
    listeners.call ([&row] (Listener& l) { l.instrumentActivated (row); });
}

void ExpansionInstrumentList::selectedRowsChanged (int lastRowSelected)
{
    // Clearing the selection arrives as -1 and fails the range check, so listeners are told of
    // selected rows but not of a cleared selection.
    if (restoringSelection || ! isVisibleRow (lastRowSelected))
        return;

    const auto row = visibleRow (lastRowSelected);
    listeners.call ([&row] (Listener& l) { l.instrumentSelected (row); });
}

void ExpansionInstrumentList::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff252526)); }

// The table fills the whole component, so a message drawn in paint would be hidden behind it.
void ExpansionInstrumentList::paintOverChildren (juce::Graphics& g)
{
    if (! visibleRows.empty())
        return;

    g.setColour (juce::Colour (0xffa6a6b2));
    g.setFont (juce::Font (12.0f));
    UI::PaintedText::drawFitted (g, emptyText, getLocalBounds().reduced (18), juce::Justification::centred, 4);
}

void ExpansionInstrumentList::resized() { table.setBounds (getLocalBounds()); }
