/*
 * Drives an FXChainStrip in two ways, by calling its methods directly and by simulated mouse
 * input, and checks the resulting tiles, selection and listener reports. The fixture attaches an
 * Events recorder before each test body, so reports can be compared as exact, ordered lists of
 * text. Tests load a chain with setUnits, clear the record where earlier steps have filled it,
 * act, then compare. Where a click or drag may take effect later, runUntil waits for the outcome
 * before it is read.
 */
#include "ui/mixer/FXChainStrip.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/mixer/FxAddMenu.h"
#include "ui/mixer/FxModuleCatalogue.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
struct Events : FXChainStrip::Listener
{
    // Kept in arrival order, so a comparison checks the sequence of reports as well as their
    // content.
    juce::StringArray calls;

    void chainEdited (FXChainStrip*) override { calls.add ("edited"); }

    void unitSelected (FXChainStrip*, FXUnitComponent* unit) override
    {
        // A null unit means that nothing is selected any more and is recorded as "selected none".
        calls.add ("selected " + (unit != nullptr ? unit->getDescriptor().displayName : juce::String ("none")));
    }
};

// Builds one "eq" unit per name. The name alone tells the units apart in the expected orders,
// while each keeps the id it was created with.
juce::Array<FXUnit> unitsNamed (juce::StringArray names)
{
    juce::Array<FXUnit> units;

    for (const auto& name : names)
    {
        auto unit = createDefaultFxModule ("eq");
        unit.displayName = name;
        units.add (unit);
    }

    return units;
}

juce::StringArray namesOf (const FXChainStrip& strip)
{
    juce::StringArray names;

    for (const auto& unit : strip.getDescriptors())
        names.add (unit.displayName);

    return names;
}

class FXChainStripTest : public ::testing::Test
{
protected:
    FXChainStripTest()
    {
        strip.addListener (&events);
        strip.setSize (1084, 110);
    }

    // The body runs before the members are destroyed, and events, declared last, goes first.
    // Without this call the strip would still hold a pointer to a dead listener while it is
    // destroyed itself.
    ~FXChainStripTest() override { strip.removeListener (&events); }

    FXChainStrip strip;
    Events events;
};
} // namespace

TEST_F (FXChainStripTest, TheAddMenuAppendsASelectedUnitOfItsType)
{
    const auto menu = createFxAddMenu();
    EXPECT_EQ (menu.getNumItems(), 12 + 4); // items and section headers
    EXPECT_TRUE (fxModuleTypeForAddMenuId (1000).isEmpty());

    // A JUCE popup menu returns 0 when it is dismissed, and 1000 is an id that maps to no type.
    // Both must leave the chain alone and report nothing.
    strip.handleAddMenuResult (0);
    strip.handleAddMenuResult (1000);
    EXPECT_TRUE (events.calls.isEmpty());

    strip.handleAddMenuResult (fxAddMenuIdForType ("reverb"));
    ASSERT_EQ (strip.getNumUnits(), 1);
    const auto& unit = strip.getUnit (0)->getDescriptor();
    EXPECT_EQ (unit.type, "reverb");
    EXPECT_EQ (unit.displayName, "Reverb");
    // The selection is reported before the edit, an order that removal and duplication keep too.
    EXPECT_EQ (events.calls, juce::StringArray ({ "selected Reverb", "edited" }));
    EXPECT_EQ (strip.getSelectedUnit(), strip.getUnit (0));
}

TEST_F (FXChainStripTest, RemovingAUnitMovesTheSelectionToItsNeighbour)
{
    strip.setUnits (unitsNamed ({ "A", "B", "C" }));
    // Loading a chain is silent and leaves nothing selected; it does not count as a user edit.
    EXPECT_TRUE (events.calls.isEmpty());
    EXPECT_EQ (strip.getSelectedUnit(), nullptr);

    ASSERT_TRUE (strip.selectUnitById (strip.getUnit (2)->getDescriptor().id));
    events.calls.clear();
    strip.removeUnit (2);
    // C was last, so no unit follows it and the selection falls back to B at index 1.
    EXPECT_EQ (events.calls, juce::StringArray ({ "selected B", "edited" }));

    events.calls.clear();
    // Removing A shifts B from index 1 to 0. The selection follows the unit and not the index, so
    // no selection is reported.
    strip.removeUnit (0); // not selected
    EXPECT_EQ (events.calls, juce::StringArray ({ "edited" }));
    EXPECT_EQ (strip.getSelectedUnit()->getDescriptor().displayName, "B");

    events.calls.clear();
    // One unit is left, so 5 and -1 are both out of range and must do nothing.
    strip.removeUnit (5);
    strip.removeUnit (-1);
    EXPECT_TRUE (events.calls.isEmpty());

    strip.removeUnit (0);
    EXPECT_EQ (events.calls, juce::StringArray ({ "selected none", "edited" }));
    EXPECT_EQ (strip.getNumUnits(), 0);
    EXPECT_FALSE (strip.selectUnitById ({}));
}

TEST_F (FXChainStripTest, MovesIgnoreBadIndexesAndKeepTheSelection)
{
    strip.setUnits (unitsNamed ({ "A", "B", "C" }));
    strip.selectFirstUnit();
    events.calls.clear();

    // The second index is the final position: taking A out leaves B C, and putting it back at
    // index 2 gives B C A.
    strip.moveUnit (0, 2);
    EXPECT_EQ (namesOf (strip), juce::StringArray ({ "B", "C", "A" }));
    EXPECT_EQ (events.calls, juce::StringArray ({ "edited" }));
    EXPECT_EQ (strip.getSelectedUnit()->getDescriptor().displayName, "A");

    // In turn: a move onto itself, a source below the range, and a target one past the last of
    // three units. The record is not cleared, so the count of 1 below is still the earlier valid
    // move.
    for (const auto& [from, to] : { std::pair { 1, 1 }, std::pair { -1, 0 }, std::pair { 0, 3 } })
        strip.moveUnit (from, to);

    EXPECT_EQ (events.calls.size(), 1);
}

// Dragging with the mouse, as a user reorders the chain.
TEST_F (FXChainStripTest, DroppingATileOnAnotherMovesItBeforeOrAfterIt)
{
    struct Case
    {
        int source, target;
        bool leftHalf;
        const char* order;
    };

    // The left half drops before the target and the right half after it. A on the left half of B
    // already stands there, and B dropped on itself stays put, so both keep A B C.
    const Case cases[] = {
        { 2, 0, true, "C A B" },  { 0, 1, true, "A B C" },  { 0, 1, false, "B A C" },
        { 1, 1, false, "A B C" },
    };

    UserInput::showOnDesktop (strip);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " on " + juce::String (c.target));
        strip.setUnits (unitsNamed ({ "A", "B", "C" }));
        // Tiles are fetched again after each setUnits, so that no pointer from the previous case
        // is used.
        auto* source = strip.getUnit (c.source);
        auto* target = strip.getUnit (c.target);
        const auto from = juce::Point<int> (source->getWidth() / 2, source->getHeight() / 2);
        // Aims 8 px inside the left or right edge of the target, well clear of the middle where
        // the two halves meet. The point is converted to the strip's coordinates.
        const auto to = strip.getLocalPoint (target, juce::Point<int> (c.leftHalf ? 8 : target->getWidth() - 8, 30));
        const auto start = strip.getLocalPoint (source, from);
        // The start is given in the tile's own coordinates, the movement as an offset. Both ends
        // of that offset are in the strip's space, so their difference is valid.
        UserInput::drag (*source, from, to - start);
        runUntil ([&] { return !strip.isDragAndDropActive(); });
        EXPECT_EQ (namesOf (strip).joinIntoString (" "), c.order);

        // No tile may keep its drag-over state once the drop is done.
        for (int i = 0; i < strip.getNumUnits(); ++i)
            EXPECT_FALSE (strip.getUnit (i)->isDragOver());
    }

    // The strip's empty area takes a tile to the end.
    strip.setUnits (unitsNamed ({ "A", "B", "C" }));
    auto* first = strip.getUnit (0);
    const auto from = juce::Point<int> (first->getWidth() / 2, first->getHeight() / 2);
    UserInput::drag (*first, from, juce::Point<int> (800, 55) - strip.getLocalPoint (first, from));
    runUntil ([&] { return !strip.isDragAndDropActive(); });
    EXPECT_EQ (namesOf (strip).joinIntoString (" "), "B C A");
    EXPECT_FALSE (strip.isDragHovering());
}

TEST_F (FXChainStripTest, TilesShowAndCycleTheirRouting)
{
    juce::Array<FXUnit> units;

    // Stored values are rounded and clamped for display: 0.6 becomes 1 (M), 3.0 becomes 2 (S) and
    // -1.0 becomes 0 (ST). The fourth unit is left as created and shows ST.
    for (const auto value : { 0.6f, 3.0f, -1.0f })
    {
        auto unit = createDefaultFxModule ("eq");
        unit.parameters["routing"] = value;
        units.add (unit);
    }

    units.add (createDefaultFxModule ("eq"));
    strip.setUnits (units);
    juce::StringArray shown;

    for (int i = 0; i < strip.getNumUnits(); ++i)
        shown.add (strip.getUnit (i)->getRoutingButton().getButtonText());

    EXPECT_EQ (shown, juce::StringArray ({ "M", "S", "ST", "ST" }));

    UserInput::showOnDesktop (strip);
    // Unit 1 shows S, the last choice, so one click wraps round to ST and stores 0 in place of
    // 3.0. Clicking the button edits the unit without selecting it.
    UserInput::click (strip.getUnit (1)->getRoutingButton());
    EXPECT_TRUE (runUntil ([&] { return strip.getUnit (1)->getRoutingButton().getButtonText() == "ST"; }));
    EXPECT_FLOAT_EQ (strip.getDescriptors()[1].parameters.at ("routing"), 0.0f);
    EXPECT_EQ (events.calls, juce::StringArray ({ "edited" }));

    EXPECT_TRUE (strip.setUnitParameter (strip.getUnit (3)->getDescriptor().id, "routing", 2.0f));
    EXPECT_EQ (strip.getUnit (3)->getRoutingButton().getButtonText(), "S");
    EXPECT_FALSE (strip.setUnitParameter ("nope", "routing", 2.0f));
}

TEST_F (FXChainStripTest, TheTileMenuBypassesDuplicatesAndRemoves)
{
    auto unit = createDefaultFxModule ("clipper");
    unit.parameters["routing"] = 1.0f;
    strip.setUnits ({ unit, createDefaultFxModule ("reverb") });
    auto* tile = strip.getUnit (0);

    tile->handleContextMenuResult (1);
    EXPECT_FALSE (tile->getDescriptor().enabled);
    EXPECT_EQ (tile->getEnableButton().getButtonText(), "BYP");
    EXPECT_EQ (events.calls, juce::StringArray ({ "edited" }));
    EXPECT_TRUE (tile->createContextMenu().containsAnyActiveItems());

    events.calls.clear();
    // The copy goes in directly after its source and takes the selection. It gets an id of its own
    // but keeps the bypassed state and the parameters.
    tile->handleContextMenuResult (2);
    ASSERT_EQ (strip.getNumUnits(), 3);
    const auto copy = strip.getUnit (1)->getDescriptor();
    EXPECT_NE (copy.id, unit.id);
    EXPECT_EQ (copy.id.length(), 32);
    EXPECT_EQ (copy.type, "clipper");
    EXPECT_FALSE (copy.enabled);
    EXPECT_EQ (copy.parameters, strip.getUnit (0)->getDescriptor().parameters);
    EXPECT_EQ (strip.getSelectedUnit(), strip.getUnit (1));
    EXPECT_EQ (events.calls, juce::StringArray ({ "selected Clipper", "edited" }));

    // The pointer taken before the duplication is still in use here, so the strip has to keep
    // existing tiles when others are added or removed.
    tile->handleContextMenuResult (12);
    EXPECT_EQ (tile->getRouting(), 2);

    UserInput::showOnDesktop (strip);
    // The chain is now clipper, copy, reverb, so index 2 is the reverb.
    UserInput::click (strip.getUnit (2)->getRemoveButton());
    EXPECT_TRUE (runUntil ([&] { return strip.getNumUnits() == 2; }));
    // Result 3 removes the tile it is called on, so the pointer must not be used after this line.
    tile->handleContextMenuResult (3);
    EXPECT_EQ (strip.getNumUnits(), 1);
}

TEST_F (FXChainStripTest, ManyTilesStopAtTheirSmallestWidth)
{
    juce::StringArray names;

    for (int i = 0; i < 20; ++i)
        names.add (juce::String (i));

    strip.setUnits (unitsNamed (names));
    // Twenty tiles of 64 px need at least 1280 px, more than the strip's 1084, so the last ones
    // run past its right edge instead of shrinking further.
    EXPECT_EQ (strip.getUnit (0)->getWidth(), 64);
    EXPECT_GT (strip.getUnit (19)->getRight(), strip.getWidth());

    strip.setUnits (unitsNamed ({ "A" }));
    // A lone tile stops at 86 px and does not stretch to fill the strip.
    EXPECT_EQ (strip.getUnit (0)->getWidth(), 86);
}
