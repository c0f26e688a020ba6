/*
 * Drives the device strip of a track from its single cards up to the whole row. The card tests
 * check that knobs follow the unit's parameters and in which order a card reports changing,
 * committed and ended. The strip tests then check that a card's edit lands in the strip's chain
 * and is reported under the chain's key. Selecting or removing a card rebuilds the row later, from
 * the message loop, so those steps wait with runUntil before they look at the cards again.
 */
#include "ui/inspectors/TrackDeviceStrip.h"

#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/mixer/FxAddMenu.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/inspectors/TrackDeviceStripCards.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;
using Card = UI::TrackDeviceStrip::InlineFxCard;

namespace
{
/** A card's reports, one line each. */
struct CardReports
{
    // The callbacks hold this object's address, so it must stay in place for as long as the card
    // can report.
    explicit CardReports (Card& card)
    {
        card.onSelected = [this] { calls.add ("selected"); };
        card.onEnabledChanged = [this] (bool on) { calls.add ("enabled " + juce::String ((int) on)); };
        card.onRoutingChanged = [this] (int routing) { calls.add ("routing " + juce::String (routing)); };
        card.onRemoveRequested = [this] { calls.add ("remove"); };
        card.onParameterChanging = [this] (const juce::String& id, float v)
        { calls.add ("changing " + id + " " + juce::String (v, 2)); };
        card.onParameterCommitted = [this] (const juce::String& id, float v)
        { calls.add ("committed " + id + " " + juce::String (v, 2)); };
        card.onGestureEnded = [this] { calls.add ("ended"); };
    }

    // Counts by prefix, because the value at the end of a line depends on how the drag went.
    int count (const juce::String& prefix) const
    {
        int n = 0;

        for (const auto& call : calls)
            n += call.startsWith (prefix) ? 1 : 0;

        return n;
    }

    juce::StringArray calls;
};

// Starts from the type's defaults and overrides only the parameters given.
FXUnit unitOf (const juce::String& type, std::map<juce::String, float> parameters = {})
{
    auto unit = createDefaultFxModule (type);

    for (const auto& [name, value] : parameters)
        unit.parameters[name] = value;

    return unit;
}
} // namespace

TEST (TrackDeviceStripCard, AnExpandedCardHasAKnobPerParameterAndFillsItsCopy)
{
    FXUnit unit;
    unit.id = makeFxUnitId();
    unit.type = "clipper";
    // The unit carries a single parameter under the name delta_mode. The card's own copy has to
    // hold it as delta and fill in the others up to eight, while the unit passed in stays as it is
    // and serves the compact card below.
    unit.parameters["delta_mode"] = 1.0f;
    Card card (unit, true);
    card.setSize (330, 78);

    ASSERT_EQ (card.getNumKnobs(), 7);
    EXPECT_FLOAT_EQ (card.getDescriptor().parameters.at ("delta"), 1.0f);
    EXPECT_EQ (card.getDescriptor().parameters.size(), 8u);
    auto* delta = dynamic_cast<juce::TextButton*> (card.getKnob (3));
    ASSERT_NE (delta, nullptr);
    EXPECT_TRUE (delta->getToggleState());
    EXPECT_EQ (card.getValueLabel (1)->getText(), "-0.3 dBFS");

    Card compact (unit, false);
    compact.setSize (74, 78);
    EXPECT_EQ (compact.getNumKnobs(), 0);
    // The button ends 5 pixels above the lower edge, at 73 of 78.
    EXPECT_EQ (compact.getEnableButton().getBottom(), 78 - 5);
}

TEST (TrackDeviceStripCard, SlidersCommitOnceAtTheEndOfADragAndButtonsAtOnce)
{
    juce::Component window;
    window.setSize (400, 90);
    Card card (unitOf ("multiband"), true);
    card.setBounds (0, 0, 400, 90);
    window.addAndMakeVisible (card);
    UserInput::showOnDesktop (window);
    CardReports reports (card);

    auto* low = card.getKnob (2); // LO dB
    ASSERT_NE (dynamic_cast<juce::Slider*> (low), nullptr);
    // Dragging 30 pixels up raises the gain. The many changing reports stand for live movement;
    // the single commit is the one edit the whole drag amounts to.
    UserInput::drag (*low, { 0, -30 });
    EXPECT_GT (reports.count ("changing low_gain_db"), 2);
    EXPECT_EQ (reports.count ("committed"), 1);
    EXPECT_EQ (reports.calls.strings.getLast(), "ended");
    const float dragged = card.getParameterValue ("low_gain_db", 0.0f);
    EXPECT_GT (dragged, 0.0f);
    // The commit comes directly before the end of the gesture and carries the value the card now
    // holds.
    EXPECT_EQ (reports.calls[reports.calls.size() - 2], "committed low_gain_db " + juce::String (dragged, 2));
    testsupport::writeSnapshot (window, "device_strip_card_multiband");

    reports.calls.clear();
    // A double click returns the gain to 0 and passes through the same three reports as a drag.
    UserInput::doubleClick (*low);
    EXPECT_EQ (reports.calls, juce::StringArray ({ "changing low_gain_db 0.00", "committed low_gain_db 0.00", "ended" }));

    // The four-name solo choice cycles through every band.
    reports.calls.clear();
    auto* solo = dynamic_cast<juce::TextButton*> (card.getKnob (8));
    ASSERT_NE (solo, nullptr);
    juce::StringArray texts;

    // The default is ALL at value 0, so four clicks visit the three bands and come back to it.
    for (int i = 0; i < 4; ++i)
    {
        UserInput::click (*solo);
        texts.add (solo->getButtonText());
    }

    EXPECT_EQ (texts, juce::StringArray ({ "LO", "MID", "HI", "ALL" }));
    // A button has no drag to wait for, so its change and its commit follow each other with the
    // same value.
    EXPECT_EQ (reports.calls[0], "changing band_solo 1.00");
    EXPECT_EQ (reports.calls[1], "committed band_solo 1.00");

    reports.calls.clear();
    UserInput::click (card.getRoutingButton());
    UserInput::click (card.getEnableButton());
    // This point lies on the card's own surface, clear of its buttons, so the click selects the
    // card.
    UserInput::click (card, { 150, 12 });
    EXPECT_EQ (reports.calls, juce::StringArray ({ "routing 1", "enabled 0", "selected" }));
    EXPECT_EQ (card.getRoutingButton().getButtonText(), "M");
    EXPECT_EQ (card.getEnableButton().getButtonText(), "BYP");
}

TEST (TrackDeviceStripCard, AnUpdateRefreshesTheKnobsInPlace)
{
    Card card (unitOf ("multiband"), true);
    card.setSize (400, 90);
    auto changed = card.getDescriptor();
    // 0.6 has to round to choice 1, which reads LO; cutting it off would give 0 and ALL.
    changed.parameters["band_solo"] = 0.6f;
    changed.parameters["low_gain_db"] = -6.0f;
    changed.parameters["routing"] = 2.0f;
    changed.enabled = false;
    card.updateFromDescriptor (changed);

    EXPECT_EQ (dynamic_cast<juce::TextButton*> (card.getKnob (8))->getButtonText(), "LO");
    EXPECT_FLOAT_EQ ((float) dynamic_cast<juce::Slider*> (card.getKnob (2))->getValue(), -6.0f);
    EXPECT_EQ (card.getValueLabel (2)->getText(), "-6.0 dB");
    EXPECT_EQ (card.getRoutingButton().getButtonText(), "S");
    EXPECT_FALSE (card.getEnableButton().getToggleState());
}

TEST (TrackDeviceStripBusCard, TheStatusLineCountsActiveInserts)
{
    UI::TrackDeviceStrip::CompactBusCard bus;
    // With no inserts at all the line is a hint on how to add one, not 0 / 0.
    EXPECT_EQ (bus.getStatusText(), "No bus inserts - click '+'");
    bus.activeInserts = 2;
    bus.totalInserts = 3;
    EXPECT_EQ (bus.getStatusText(), "2 / 3 active inserts");
}

// The strip edits its chain through its cards and reports each edit by chain key.
TEST (TrackDeviceStrip, CardsEditTheChainAndTheStripReportsIt)
{
    UI::TrackDeviceStrip strip;
    strip.setSize (1100, 98);
    juce::StringArray edits, live;
    strip.onChainEdited = [&] (const juce::String& key, const juce::Array<FXUnit>& units)
    { edits.add (key + " " + juce::String (units.size())); };
    strip.onParameterChanged = [&] (const juce::String& key, const juce::String&, const juce::String& id, float)
    { live.add (key + " " + id); };

    // Setting a chain from outside is not an edit, so nothing is reported, and the first card
    // starts out selected and expanded.
    strip.setChain ("track_2", { unitOf ("eq"), unitOf ("reverb") });
    ASSERT_EQ (strip.getNumCards(), 2);
    EXPECT_TRUE (strip.getCard (0)->isExpanded());
    EXPECT_FALSE (strip.getCard (1)->isExpanded());
    EXPECT_EQ (strip.getBusCard().getStatusText(), "2 / 2 active inserts");
    EXPECT_TRUE (edits.isEmpty());

    // The same units again refresh the cards in place.
    auto* first = strip.getCard (0);
    // This is a copy of the strip's array, so switching the unit off has no effect on the strip
    // until setChain hands it back.
    auto chain = strip.getChain();
    chain.getReference (1).enabled = false;
    strip.setChain ("track_2", chain);
    // The same address shows the card was kept. A rebuilt one would lose a drag in progress.
    EXPECT_EQ (strip.getCard (0), first);
    EXPECT_EQ (strip.getBusCard().getStatusText(), "1 / 2 active inserts");

    // The menu's result is passed in directly, so no menu has to open. The new unit goes to the
    // end of the chain, becomes the expanded card and counts as one edit.
    strip.handleDeviceMenuResult (fxAddMenuIdForType ("multiband"));
    ASSERT_EQ (strip.getNumCards(), 3);
    EXPECT_EQ (strip.getChain()[2].type, "multiband");
    EXPECT_TRUE (strip.getCard (2)->isExpanded());
    EXPECT_EQ (edits, juce::StringArray ({ "track_2 3" }));

    auto* slider = dynamic_cast<juce::Slider*> (strip.getCard (2)->getKnob (2));
    ASSERT_NE (slider, nullptr);
    // One change of value reaches both callbacks: the live one with the parameter's id, and the
    // chain edit, which brings edits to two.
    slider->setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (live, juce::StringArray ({ "track_2 low_gain_db" }));
    EXPECT_FLOAT_EQ (strip.getChain()[2].parameters.at ("low_gain_db"), 4.0f);
    EXPECT_EQ (edits.size(), 2);

    // A click selects a card; the row is rebuilt after the click, never inside it.
    strip.getCard (0)->onSelected();
    // Still collapsed straight after the call, since the rebuild is only queued. Rebuilding at
    // once would delete the card whose callback is running.
    EXPECT_FALSE (strip.getCard (0)->isExpanded());
    ASSERT_TRUE (runUntil ([&] { return strip.getNumCards() == 3 && strip.getCard (0)->isExpanded(); }));
    EXPECT_EQ (strip.getSelectedIndex(), 0);

    // The cards as the click's release leaves them, before the message loop runs again.
    struct AfterRelease : juce::MouseListener
    {
        std::function<void()> then;
        void mouseUp (const juce::MouseEvent&) override { then(); }
    } afterRelease;
    int cardsAfterTheClick = -1;
    afterRelease.then = [&] { cardsAfterTheClick = strip.getNumCards(); };
    // The rebuild deletes this button together with its card, so a plain pointer could dangle by
    // the time the listener is taken off.
    juce::Component::SafePointer<juce::Button> remove (&strip.getCard (1)->getRemoveButton());
    // Listeners hear the release after the button's own handling, so the count is taken once the
    // removal has been asked for. It must still be 3.
    remove->addMouseListener (&afterRelease, false);
    UserInput::showOnDesktop (strip);
    UserInput::click (*remove);
    EXPECT_EQ (cardsAfterTheClick, 3);

    if (remove != nullptr)
        remove->removeMouseListener (&afterRelease);

    ASSERT_TRUE (runUntil ([&] { return strip.getNumCards() == 2; }));
    // The reverb at index 1 is gone, and the multiband moves up from 2 to take its place.
    EXPECT_EQ (strip.getChain()[1].type, "multiband");
    EXPECT_EQ (edits.strings.getLast(), "track_2 2");

    juce::String opened;
    strip.onOpenChainEditor = [&] (const juce::String& key) { opened = key; };
    strip.handleDeviceMenuResult (UI::TrackDeviceStrip::openChainEditorItem);
    EXPECT_EQ (opened, "track_2");
    EXPECT_TRUE (strip.createDeviceMenu().containsAnyActiveItems());
}

TEST (TrackDeviceStrip, TheTargetChooserNamesTheTracksChainOrABus)
{
    UI::TrackDeviceStrip strip;
    strip.setSize (1100, 98);
    juce::StringArray chosen;
    strip.onChainKeySelected = [&] (const juce::String& key) { chosen.add (key); };
    // The track's key becomes item 1 of the chooser and has to be remembered there while a bus is
    // shown.
    strip.setChain ("audio_track_4", {});
    EXPECT_EQ (strip.getTargetChooser().getSelectedId(), 1);

    strip.getTargetChooser().setSelectedId (3, juce::sendNotificationSync);
    // Answers the choice the way an owner of the strip would, by setting the chain that was asked
    // for. Choosing item 1 afterwards must give audio_track_4 again, not drums.
    strip.setChain ("drums", {});
    strip.getTargetChooser().setSelectedId (1, juce::sendNotificationSync);
    // Exactly two entries, so the setChain calls moved the chooser without reporting a choice of
    // their own.
    EXPECT_EQ (chosen, juce::StringArray ({ "drums", "audio_track_4" }));
    EXPECT_EQ (strip.getBusCard().title, "Drums Bus");

    // Collapsing hides the cards' viewport, and the button's text turns to the sign for opening it
    // again.
    strip.setCollapsed (true);
    EXPECT_EQ (strip.getCollapseButton().getButtonText(), ">");
    EXPECT_FALSE (strip.getRackViewport().isVisible());
}
