#pragma once

#include "library/ExpansionRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

/** The instrument table of the expansion browser: name (with favourite and pin marks), family,
    pack and role/tags, narrowed by its own family filter and search text. Message thread only. */
class ExpansionInstrumentList : public juce::Component, private juce::TableListBoxModel
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void instrumentSelected (const hxv::ExpansionInstrument& row) = 0;
        virtual void instrumentActivated (const hxv::ExpansionInstrument& row) = 0;
        virtual void instrumentContextMenuRequested (const hxv::ExpansionInstrument& row, const juce::MouseEvent& event) = 0;
    };

    ExpansionInstrumentList();
    ~ExpansionInstrumentList() override;

    void setRows (const juce::Array<hxv::ExpansionInstrument>& rows);
    /** Shows the rows at these indices, in this order (before the list's own filter); the rows are
        shared, not copied, so a search over a large catalogue only hands over the indices. */
    void setRows (std::shared_ptr<const std::vector<hxv::ExpansionInstrument>> rows, std::vector<int> shown);
    void clearRows();
    void setFamilyFilter (const juce::String& family);
    void setSearchText (const juce::String& text);
    void setEmptyText (const juce::String& text);
    const juce::String& getEmptyText() const noexcept { return emptyText; }

    std::optional<hxv::ExpansionInstrument> getSelectedRow() const;
    hxv::ExpansionInstrument getRow (int index) const;
    int getNumVisibleRows() const noexcept { return (int) visibleRows.size(); }
    /** The text a cell shows. */
    juce::String getCellText (int rowNumber, int columnId) const;
    juce::Colour getCellColour (int rowNumber, int columnId, bool selected) const;
    juce::TableListBox& getTable() noexcept { return table; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

private:
    void applyFilter();
    void applyFilter (const juce::String& selectedId);
    const hxv::ExpansionInstrument& visibleRow (int index) const { return (*allRows)[(size_t) visibleRows[(size_t) index]]; }
    bool isVisibleRow (int index) const noexcept { return juce::isPositiveAndBelow (index, (int) visibleRows.size()); }

    int getNumRows() override;
    int getColumnAutoSizeWidth (int columnId) override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    juce::TableListBox table;
    std::shared_ptr<const std::vector<hxv::ExpansionInstrument>> allRows =
        std::make_shared<const std::vector<hxv::ExpansionInstrument>>();
    /** Indices into allRows: those given to show, and those of them the filter lets through. */
    std::vector<int> shownRows, visibleRows;
    /** The tags column's text width of each of allRows, measured when first shown (negative until
        then): a search key then widens the column without measuring every row again. */
    std::vector<float> tagWidths;
    juce::String searchText;
    juce::String familyFilter { "All" };
    juce::String emptyText { "Select an expansion to browse its instruments." };
    bool restoringSelection = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExpansionInstrumentList)
};
