/*
 * Shows one effect chain as a scrolling row of cards and turns what the user does on them into
 * edits of a local copy of that chain. The owner supplies the chain through setChain; edits change
 * the copy, then leave through callbacks that carry the chain key. A knob in motion reports single
 * values, while its release, like every other edit, sends the whole chain. Cards are matched to
 * units by id and position, and are rebuilt only when those differ, since a rebuild deletes the
 * card the user may be holding. Deleting work that starts in a card's own event is therefore
 * posted to the message loop.
 */
#include "ui/inspectors/TrackDeviceStrip.h"

#include "ui/mixer/FxAddMenu.h"
#include "ui/mixer/FxKnobSpecs.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/inspectors/TrackDeviceStripCards.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

namespace UI
{
namespace
{
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

// One bus entry of the target chooser: its item id there, the chain key the owner knows it by, and
// the text shown.
struct BusTarget
{
    int item;
    const char* key;
    const char* title;
};

// Item 1 is the track's own chain.
const BusTarget busTargets[] = {
    { 2, "master", "Master Bus" },
    { 3, "drums", "Drums Bus" },
    { 4, "bass", "Bass Bus" },
    { 5, "melodic", "Melodic Bus" },
};

// The key must match exactly. Null means the key is not a bus, which is how the strip recognises a
// track's own chain.
const BusTarget* findBus (const juce::String& key)
{
    for (const auto& bus : busTargets)
        if (key == bus.key)
            return &bus;

    return nullptr;
}

constexpr int headerWidth = 150;
constexpr int cardGap = 14;
constexpr int compactCardWidth = 74;

// An expanded card gets 46 pixels a knob plus 8, but at least 150: three knobs give 146 and so
// 150, four give 192. Both passes of layoutRow use this width, so the row's total agrees with the
// placed cards.
int cardWidth (const FXUnit& unit, bool expanded)
{
    if (!expanded)
        return compactCardWidth;

    return juce::jmax (150, buildFxKnobSpecs (unit.type).size() * 46 + 8);
}
} // namespace

TrackDeviceStrip::TrackDeviceStrip()
    : rackCanvas (std::make_unique<FxRackCanvas>()), busCard (std::make_unique<CompactBusCard>())
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    collapseButton.setTooltip ("Collapse or expand the device strip.");
    collapseButton.onClick = [this] { setCollapsed (!collapsed); };
    addAndMakeVisible (collapseButton);

    targetChooser.addItem ("Track FX", 1);

    for (const auto& bus : busTargets)
        targetChooser.addItem (bus.title, bus.item);

    targetChooser.setTooltip ("Choose the effect chain the strip shows: the track's own or a bus.");
    targetChooser.onChange = [this] { targetChosen(); };
    addAndMakeVisible (targetChooser);

    addButton.setTooltip ("Add an effect module to this chain.");
    addButton.setColour (juce::TextButton::buttonColourId, colour (FxColours::buttonBackground));
    addButton.setColour (juce::TextButton::textColourOffId, colour (FxColours::brightText));
    addButton.onClick = [this]
    {
        // The menu answers later, when the strip may already be gone, so the callback holds a
        // pointer that turns null with the component.
        createDeviceMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                                          [safeThis = juce::Component::SafePointer<TrackDeviceStrip> (this)] (int result)
                                          {
                                              if (safeThis != nullptr)
                                                  safeThis->handleDeviceMenuResult (result);
                                          });
    };

    // The canvas gets the address of the array itself, so a rebuild need not hand it over again.
    // It is added first and so lies behind the cards.
    rackCanvas->cards = &cards;
    rackCanvas->followingComponent = &addButton;
    rackContent.addAndMakeVisible (*rackCanvas);
    rackContent.addAndMakeVisible (*busCard);
    rackContent.addAndMakeVisible (addButton);
    // False keeps the viewport from deleting the content, which is a member of the strip.
    rackViewport.setViewedComponent (&rackContent, false);
    rackViewport.setScrollBarsShown (false, true);
    rackViewport.setScrollBarThickness (6);
    addAndMakeVisible (rackViewport);
    refreshBusCard();
}

// Defined here because the header only declares the card and canvas types, and the owning pointers
// need them complete to delete them.
TrackDeviceStrip::~TrackDeviceStrip() = default;

int TrackDeviceStrip::getNumCards() const noexcept { return cards.size(); }

TrackDeviceStrip::InlineFxCard* TrackDeviceStrip::getCard (int index) const noexcept { return cards[index]; }

void TrackDeviceStrip::setCollapsed (bool shouldBe)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (collapsed != shouldBe)
    {
        collapsed = shouldBe;
        collapseButton.setButtonText (collapsed ? ">" : "v");
        // Laid out at once, because the owner may leave the strip at the same size, and then no
        // resize would reach it.
        resized();
        changed();
    }
}

void TrackDeviceStrip::setExpanded (bool shouldBe)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (expanded != shouldBe)
    {
        expanded = shouldBe;
        changed();
    }
}

void TrackDeviceStrip::setDockedAboveInspector (bool shouldBe)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (dockedAboveInspector != shouldBe)
    {
        dockedAboveInspector = shouldBe;
        repaint();
    }
}

void TrackDeviceStrip::setTrackHeader (const juce::String& name, const juce::String& kind, juce::Colour colourOfKind)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    trackName = name;
    kindLabel = kind;
    kindColour = colourOfKind;
    // The summary card takes its title and colour from the track when no bus is shown.
    refreshBusCard();
    repaint();
}

// Takes the owner's chain as the new local copy and sends no edit back, so the owner can call it
// in answer to an edit without starting a loop.
void TrackDeviceStrip::setChain (const juce::String& key, const juce::Array<FXUnit>& units)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Only a key that is not a bus is remembered, so that "Track FX" in the chooser can lead back
    // from a bus to the last track chain.
    if (findBus (key) == nullptr)
        trackChainKey = key;

    const auto* bus = findBus (key);
    // Without a notification, as this follows the owner's choice and must not be reported as the
    // user's.
    targetChooser.setSelectedId (bus != nullptr ? bus->item : 1, juce::dontSendNotification);

    // Same key, same count and the same ids in the same order. A mere reordering fails the test
    // and rebuilds the cards.
    bool sameUnits = key == chainKey && units.size() == cards.size();

    for (int i = 0; sameUnits && i < units.size(); ++i)
        sameUnits = units.getReference (i).id == cards[i]->getDescriptor().id;

    // Another chain starts with its first unit selected; a changed list under the same key keeps
    // the index, which rebuildCards limits to the new size.
    if (key != chainKey)
        selectedIndex = 0;

    chainKey = key;
    chain = units;

    if (sameUnits)
    {
        // Keeping the cards alive here matters while a knob is held, since the owner may send the
        // chain back during the gesture.
        for (int i = 0; i < cards.size(); ++i)
            cards[i]->updateFromDescriptor (chain.getReference (i));

        refreshBusCard();
        return;
    }

    rebuildCards();
}

// Recounts the inserts from the local chain, so it has to run after each change to the units or to
// the track header. A track without a kind label falls back to the general accent colour.
void TrackDeviceStrip::refreshBusCard()
{
    const auto* bus = findBus (chainKey);
    busCard->title = bus != nullptr ? juce::String (bus->title) : (trackName.isNotEmpty() ? trackName : "Track FX");
    busCard->accent = bus != nullptr || kindLabel.isEmpty() ? colour (FxColours::accent) : kindColour;
    busCard->totalInserts = chain.size();
    busCard->activeInserts = 0;

    for (const auto& unit : chain)
        busCard->activeInserts += unit.enabled ? 1 : 0;

    busCard->repaint();
}

// Deletes the cards and makes new ones from the local chain, so it must not run inside a card's
// own callback; scheduleRebuild is the way from there.
void TrackDeviceStrip::rebuildCards()
{
    cards.clear();
    // Keeps the index within the chain, or at 0 when it is empty. With two units left, an index of
    // 2 becomes 1.
    selectedIndex = juce::jlimit (0, juce::jmax (0, chain.size() - 1), selectedIndex);

    for (int i = 0; i < chain.size(); ++i)
    {
        auto* card = cards.add (std::make_unique<InlineFxCard> (chain.getReference (i), i == selectedIndex));
        connectCard (*card, chain.getReference (i).id);
        rackContent.addAndMakeVisible (card);
    }

    refreshBusCard();
    // The new cards have no bounds until the row is laid out, and the scrolling below depends on
    // them.
    resized();

    // The selected card, with its knobs, comes into view.
    if (auto* selected = cards[selectedIndex])
    {
        const auto view = rackViewport.getViewArea();

        // Puts the card's right edge 42 pixels inside the view, leaving a gap and room for the add
        // button. A right edge at 700 in a view 412 wide scrolls to 330.
        if (selected->getRight() > view.getRight() || selected->getX() < view.getX())
            rackViewport.setViewPosition (juce::jmax (0, selected->getRight() + cardGap + 28 - view.getWidth()), 0);
    }

    repaint();
}

void TrackDeviceStrip::scheduleRebuild()
{
    // Cards are never deleted inside their own event.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<TrackDeviceStrip> (this)]
        {
            if (safeThis != nullptr)
                safeThis->rebuildCards();
        });
}

// The callbacks hold the unit's id rather than its index, so they still find their unit after
// others were added or removed.
void TrackDeviceStrip::connectCard (InlineFxCard& card, const juce::String& unitId)
{
    card.onSelected = [this, unitId]
    {
        for (int i = 0; i < chain.size(); ++i)
            if (chain.getReference (i).id == unitId && i != selectedIndex)
            {
                selectedIndex = i;
                scheduleRebuild();
            }
    };
    card.onEnabledChanged = [this, unitId] (bool enabled)
    { editUnit (unitId, [enabled] (FXUnit& unit) { unit.enabled = enabled; }); };
    card.onRoutingChanged = [this, unitId] (int routing)
    { editUnit (unitId, [routing] (FXUnit& unit) { unit.parameters["routing"] = (float) routing; }); };
    card.onRemoveRequested = [this, unitId]
    {
        // Removing the unit rebuilds the cards and would delete this one while its event is still
        // running.
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<TrackDeviceStrip> (this), unitId]
            {
                if (safeThis != nullptr)
                    safeThis->removeUnit (unitId);
            });
    };
    // While the knob moves, only the local copy and the single value are updated; the whole chain
    // is sent on commit.
    card.onParameterChanging = [this, unitId] (const juce::String& parameterId, float value)
    {
        for (auto& unit : chain)
            if (unit.id == unitId)
                unit.parameters[parameterId] = value;

        if (onParameterChanged != nullptr)
            onParameterChanged (chainKey, unitId, parameterId, value);
    };
    card.onParameterGestureStarted = [this]
    {
        if (onParameterGestureStarted != nullptr)
            onParameterGestureStarted();
    };
    card.onParameterCommitted = [this, unitId] (const juce::String& parameterId, float value)
    { editUnit (unitId, [parameterId, value] (FXUnit& unit) { unit.parameters[parameterId] = value; }); };
}

// Changes a unit in place and sends the chain on. The cards stay, so this may be called straight
// from a card's callback.
void TrackDeviceStrip::editUnit (const juce::String& unitId, const std::function<void (FXUnit&)>& edit)
{
    for (auto& unit : chain)
        if (unit.id == unitId)
            edit (unit);

    refreshBusCard();
    commitChain();
}

void TrackDeviceStrip::removeUnit (const juce::String& unitId)
{
    for (int i = 0; i < chain.size(); ++i)
    {
        if (chain.getReference (i).id == unitId)
        {
            chain.remove (i);

            // Units behind the removed one move down by one: with index 3 selected, removing 1
            // leaves the same unit selected at 2.
            if (selectedIndex > i)
                --selectedIndex;

            // Rebuilt before the commit, so that cards and chain agree again if the owner answers
            // with setChain, which then only refreshes them.
            rebuildCards();
            commitChain();
            return;
        }
    }
}

void TrackDeviceStrip::commitChain()
{
    if (onChainEdited != nullptr)
        onChainEdited (chainKey, chain);
}

juce::PopupMenu TrackDeviceStrip::createDeviceMenu()
{
    auto menu = createFxAddMenu();
    menu.addSeparator();
    menu.addItem (openChainEditorItem, "Open in FX Chain Editor...");
    return menu;
}

void TrackDeviceStrip::handleDeviceMenuResult (int result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (result == openChainEditorItem)
    {
        if (onOpenChainEditor != nullptr)
            onOpenChainEditor (chainKey);

        return;
    }

    const auto type = fxModuleTypeForAddMenuId (result);

    // A result that stands for no module adds nothing, nor does a strip that has not been given a
    // chain yet.
    if (type.isEmpty() || chainKey.isEmpty())
        return;

    chain.add (createDefaultFxModule (type));
    // The new unit goes to the end and is selected, so the rebuild opens its card and scrolls to
    // it.
    selectedIndex = chain.size() - 1;
    rebuildCards();
    commitChain();
}

// Only asks the owner for another chain; the cards keep the present one until setChain is called.
// Item 1 matches no bus and so leaves the track's key, which is empty until a track chain has been
// shown.
void TrackDeviceStrip::targetChosen()
{
    const int item = targetChooser.getSelectedId();
    juce::String key = trackChainKey;

    for (const auto& bus : busTargets)
        if (bus.item == item)
            key = bus.key;

    if (key.isNotEmpty() && onChainKeySelected != nullptr)
        onChainKeySelected (key);
}

void TrackDeviceStrip::changed()
{
    // The owner's layout depends on the strip's form.
    if (onSizeChanged != nullptr)
        onSizeChanged();
    else if (auto* parent = getParentComponent())
        parent->resized();

    repaint();
}

void TrackDeviceStrip::resized()
{
    const int W = getWidth();

    if (collapsed)
    {
        collapseButton.setBounds (6, 3, 22, 22);
        targetChooser.setBounds (juce::jmax (headerWidth, W - 150), 3, 144, 22);
    }
    else
    {
        collapseButton.setBounds (6, 4, 22, 20);
        targetChooser.setBounds (6, 30, headerWidth - 12, 22);
    }

    rackViewport.setVisible (!collapsed);

    // The viewport hides its own contents, but a pinned add button is a child of the strip and has
    // to be hidden separately. layoutRow shows it again.
    if (!collapsed)
        layoutRow();
    else if (addButton.getParentComponent() == this)
        addButton.setVisible (false);
}

// Measures the row first, then decides where the add button lives, then places everything. The
// button either ends the scrolling row or sits fixed to the right of the viewport.
void TrackDeviceStrip::layoutRow()
{
    constexpr int addSize = 28, addMargin = 6;
    auto rack = juce::Rectangle<int> (headerWidth,
                                      4,
                                      juce::jmax (0, getWidth() - headerWidth - 4),
                                      juce::jmax (0, getHeight() - 8));

    int rowWidth = 6 + 150 + cardGap;

    for (auto* card : cards)
        rowWidth += cardWidth (card->getDescriptor(), card->isExpanded()) + cardGap;

    // A row wider than the rack scrolls, and the add button then stays in sight at the right.
    const bool pinned = rowWidth + addSize + addMargin > rack.getWidth();

    if (pinned)
        rack.removeFromRight (addSize + addMargin);
    else
        rowWidth += addSize + addMargin;

    rackViewport.setBounds (rack);
    const bool scrolls = rowWidth > rack.getWidth();
    // The horizontal scroll bar takes its thickness from the height, so the cards are made shorter
    // to stay clear of it.
    const int height = rack.getHeight() - (scrolls ? rackViewport.getScrollBarThickness() : 0);
    rackContent.setSize (juce::jmax (rowWidth, rack.getWidth()), juce::jmax (0, height));
    rackCanvas->setBounds (rackContent.getLocalBounds());

    const int top = 6, cardHeight = juce::jmax (0, height - 12);
    busCard->setBounds (6, top, 150, cardHeight);
    int x = busCard->getRight() + cardGap;

    for (auto* card : cards)
    {
        const int w = cardWidth (card->getDescriptor(), card->isExpanded());
        card->setBounds (x, top, w, cardHeight);
        x += w + cardGap;
    }

    auto& addParent = pinned ? static_cast<juce::Component&> (*this) : rackContent;

    // Moved only when the parent really changes, as layout runs on every resize. Adding it to one
    // parent takes it out of the other.
    if (addButton.getParentComponent() != &addParent)
        addParent.addAndMakeVisible (addButton);

    addButton.setVisible (true);

    // A pinned button is no longer in the row, so the canvas has no component to follow behind the
    // last card.
    rackCanvas->followingComponent = pinned ? nullptr : &addButton;
    const int addY = top + (cardHeight - addSize) / 2;
    // The two cases use different coordinates: the strip's own when pinned, hence the rack's
    // offset, and those of the scrolling content otherwise.
    addButton.setBounds (pinned ? juce::Rectangle<int> (rack.getRight() + addMargin / 2, rack.getY() + addY, addSize, addSize)
                                : juce::Rectangle<int> (x, addY, addSize, addSize));
    rackCanvas->repaint();
}

void TrackDeviceStrip::paint (juce::Graphics& g)
{
    g.fillAll (colour (FxColours::panelBackground));
    g.setColour (colour (FxColours::outline));
    g.drawRect (getLocalBounds());

    // When collapsed, the title shares one line with the chooser and ends 8 pixels before it in
    // strips at least 300 wide. When expanded, this area holds only the kind badge.
    auto header = collapsed ? juce::Rectangle<int> (32, 3, juce::jmax (0, getWidth() - 190), 22)
                            : juce::Rectangle<int> (32, 4, headerWidth - 36, 20);

    if (kindLabel.isNotEmpty())
    {
        const auto badge = header.removeFromLeft (44).reduced (0, 2);
        g.setColour (kindColour.withAlpha (0.25f));
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (kindColour);
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        UI::PaintedText::draw (g, kindLabel, badge, juce::Justification::centred);
        header.removeFromLeft (6);
    }

    const auto title = trackName.isNotEmpty() ? trackName : juce::String ("Devices");
    g.setColour (colour (FxColours::brightText));
    g.setFont (juce::Font (12.0f, juce::Font::bold));

    if (collapsed)
    {
        UI::PaintedText::draw (g, title, header, juce::Justification::centredLeft, true);
        return;
    }

    // In the expanded form the title goes below the chooser, which ends at 52.
    UI::PaintedText::draw (g, title, 8, 56, headerWidth - 14, 18, juce::Justification::centredLeft, true);
}
} // namespace UI
