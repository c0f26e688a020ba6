/*
 * Keeps the chain as an owned array of tiles, with no separate model: array order is signal order,
 * and getDescriptors rebuilds the chain from the tiles. Menu choices and duplicates end in
 * insertUnit, removals in removeUnit, and drops on a tile or on the strip in moveUnit; these three
 * change the array, lay the tiles out and then send chainEdited. setUnits and clearUnits replace
 * the content without chainEdited, so loading a chain is not reported as an edit. selectedUnit
 * points into the array without owning its tile, so it has to be reset when that tile is deleted.
 */
#include "ui/mixer/FXChainStrip.h"

#include "ui/mixer/FxAddMenu.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "util/ThreadChecks.h"

namespace
{
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }
} // namespace

FXChainStrip::FXChainStrip()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    titleLabel.setFont (juce::Font (12.5f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, colour (FxColours::secondaryText));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    addButton.setColour (juce::TextButton::buttonColourId, colour (FxColours::buttonBackground));
    addButton.setColour (juce::TextButton::textColourOffId, colour (FxColours::brightText));
    addButton.setTooltip ("Add an effect module to this signal chain.");
    addButton.onClick = [this]
    {
        // The menu returns at once and calls back later, when the strip may already be deleted;
        // the SafePointer is null by then and the result is dropped.
        createFxAddMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&addButton),
                                       [safeThis = juce::Component::SafePointer<FXChainStrip> (this)] (int result)
                                       {
                                           if (safeThis != nullptr)
                                               safeThis->handleAddMenuResult (result);
                                       });
    };
    addAndMakeVisible (addButton);

    emptyHint.setText ("No inserts active - click '+ Add FX' to insert EQ, Compressor, Reverb, Saturation...",
                       juce::dontSendNotification);
    emptyHint.setFont (juce::Font (12.0f));
    emptyHint.setColour (juce::Label::textColourId, colour (FxColours::secondaryText).withAlpha ((juce::uint8) 0xbf));
    emptyHint.setJustificationType (juce::Justification::centredLeft);
    emptyHint.setBorderSize ({});
    // Lets mouse events over the hint reach the strip underneath.
    emptyHint.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (emptyHint);
}

FXChainStrip::~FXChainStrip() = default;

void FXChainStrip::handleAddMenuResult (int result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An id that maps to no module type gives an empty string and leaves the chain as it is.
    const auto type = fxModuleTypeForAddMenuId (result);

    if (type.isNotEmpty())
        appendUnit (createDefaultFxModule (type));
}

void FXChainStrip::setTitle (const juce::String& text)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    title = text;
    titleLabel.setText (text, juce::dontSendNotification);
}

// The tile comes back as a raw pointer that the caller must put into units, which owns it; being a
// child component does not transfer ownership.
FXUnitComponent* FXChainStrip::makeTile (const FXUnit& unit)
{
    auto* tile = new FXUnitComponent (unit);
    tile->setListener (this);
    addAndMakeVisible (tile);
    return tile;
}

// Sends neither chainEdited nor unitSelected and leaves nothing selected; a caller that wants a
// selection follows with selectFirstUnit or selectUnitById.
void FXChainStrip::setUnits (const juce::Array<FXUnit>& descriptors)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    selectedUnit = nullptr;
    units.clear();

    for (const auto& unit : descriptors)
        units.add (makeTile (unit));

    layoutUnits();
    repaint();
}

void FXChainStrip::clearUnits()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    units.clear();
    selectedUnit = nullptr;
    layoutUnits();
    repaint();
    // Listeners may still hold the deleted tile from an earlier unitSelected, so they are told
    // that it is gone.
    notifySelected (nullptr);
}

void FXChainStrip::insertUnit (const FXUnit& unit, int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // An index out of range is clamped: 9 in a chain of three inserts at 3, the end.
    auto* tile = units.insert (juce::jlimit (0, units.size(), index), makeTile (unit));
    layoutUnits();
    // The new unit takes the selection, so listeners get unitSelected before chainEdited, with the
    // tile already in the array and laid out.
    unitClicked (tile);
    repaint();
    notifyEdited();
}

void FXChainStrip::removeUnit (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!juce::isPositiveAndBelow (index, units.size()))
        return;

    const bool wasSelected = units[index] == selectedUnit;

    // Must come before the tile is deleted: unitClicked below calls setSelected on the old
    // selection if there still is one.
    if (wasSelected)
        selectedUnit = nullptr;

    units.remove (index);
    layoutUnits();

    if (wasSelected)
    {
        if (!units.isEmpty())
            unitClicked (units[juce::jmin (index, units.size() - 1)]);
        else
            notifySelected (nullptr);
    }

    repaint();
    notifyEdited();
}

// The target is the position the tile has after the move, not a gap between tiles.
void FXChainStrip::moveUnit (int from, int to)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!juce::isPositiveAndBelow (from, units.size()) || !juce::isPositiveAndBelow (to, units.size()) || from == to)
        return;

    units.move (from, to);
    layoutUnits();
    repaint();
    notifyEdited();
}

void FXChainStrip::selectFirstUnit()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (!units.isEmpty())
    {
        unitClicked (units[0]);
        return;
    }

    selectedUnit = nullptr;
    notifySelected (nullptr);
}

bool FXChainStrip::selectUnitById (const juce::String& id)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Without this, an empty id would match a tile whose own id is empty.
    if (id.isEmpty())
        return false;

    for (auto* tile : units)
    {
        if (tile->getDescriptor().id == id)
        {
            unitClicked (tile);
            return true;
        }
    }

    return false;
}

// The strip sends no chainEdited for this; false means no tile has the id.
bool FXChainStrip::setUnitParameter (const juce::String& unitId, const juce::String& name, float value)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto* tile : units)
    {
        if (tile->getDescriptor().id == unitId)
        {
            tile->setParameter (name, value);
            return true;
        }
    }

    return false;
}

juce::Array<FXUnit> FXChainStrip::getDescriptors() const
{
    juce::Array<FXUnit> descriptors;

    for (const auto* tile : units)
        descriptors.add (tile->getDescriptor());

    return descriptors;
}

void FXChainStrip::notifyEdited()
{
    listeners.call ([this] (Listener& l) { l.chainEdited (this); });
}

void FXChainStrip::notifySelected (FXUnitComponent* unit)
{
    listeners.call ([this, unit] (Listener& l) { l.unitSelected (this, unit); });
}

//==============================================================================
void FXChainStrip::unitClicked (FXUnitComponent* unit)
{
    if (selectedUnit != nullptr && selectedUnit != unit)
        selectedUnit->setSelected (false);

    selectedUnit = unit;
    unit->setSelected (true);
    notifySelected (unit);
}

void FXChainStrip::unitBypassToggled (FXUnitComponent*, bool) { notifyEdited(); }

void FXChainStrip::unitRoutingChanged (FXUnitComponent*, int) { notifyEdited(); }

void FXChainStrip::unitDragStarted (FXUnitComponent*) { clearDropIndicators(); }

void FXChainStrip::unitDropped (FXUnitComponent* source, FXUnitComponent* target, bool before)
{
    const int i = units.indexOf (source), j = units.indexOf (target);

    if (i >= 0 && j >= 0)
    {
        // d starts as the gap to drop into; taking the source out shifts later gaps down by one.
        // In A B C D, A dropped before D gives 3, then 2: B C A D. A dropped before B gives 1,
        // then 0, its own place, so nothing moves and no edit is sent.
        int d = before ? j : j + 1;

        if (i < d)
            --d;

        if (d != i)
            moveUnit (i, d);
    }

    clearDropIndicators();
}

void FXChainStrip::unitRemoveRequested (FXUnitComponent* unit) { removeUnit (units.indexOf (unit)); }

void FXChainStrip::unitDuplicateRequested (FXUnitComponent* unit)
{
    auto copy = unit->getDescriptor();
    // Lookups by id stop at the first match, so a copy with the same id could not be reached by
    // them.
    copy.id = makeFxUnitId();
    insertUnit (copy, units.indexOf (unit) + 1);
}

void FXChainStrip::clearDropIndicators()
{
    dragHover = false;

    for (auto* tile : units)
        tile->setDropIndicator (false, false);

    repaint();
}

//==============================================================================
bool FXChainStrip::isInterestedInDragSource (const SourceDetails& details)
{
    // Tiles of another strip are accepted too, but on dropping their index here is -1 and nothing
    // moves.
    return dynamic_cast<FXUnitComponent*> (details.sourceComponent.get()) != nullptr;
}

void FXChainStrip::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void FXChainStrip::itemDragMove (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void FXChainStrip::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void FXChainStrip::itemDropped (const SourceDetails& details)
{
    dragHover = false;
    const int index = units.indexOf (dynamic_cast<FXUnitComponent*> (details.sourceComponent.get()));

    // A drop on the strip itself, not on a tile, sends the unit to the end of the chain.
    if (index >= 0 && index != units.size() - 1)
        moveUnit (index, units.size() - 1);

    clearDropIndicators();
}

//==============================================================================
void FXChainStrip::resized()
{
    const int W = getWidth(), H = getHeight();
    const int b = juce::jmax (0, W - 16);
    titleLabel.setBounds (8, 6, juce::jmin (b, 74), juce::jmax (0, H - 12));
    // The button is centred in a 76 pixel slot at the right: for a width of 600, b is 584 and the
    // button starts at 8 + 584 - 76 + 1 = 517.
    const int s = juce::jmin (b - juce::jmin (b, 74), 76);
    addButton.setBounds (8 + b - s + (s - 74) / 2, 6 + (juce::jmax (0, H - 12) - 28) / 2, 74, 28);
    layoutUnits();
}

void FXChainStrip::layoutUnits()
{
    const int n = units.size();
    emptyHint.setVisible (n == 0);
    emptyHint.setBounds (84, 0, juce::jmax (0, juce::jmax (0, getWidth() - 84) - 88), getHeight());

    // Also keeps the division by n below from dividing by zero.
    if (n == 0)
        return;

    const int b = juce::jmax (0, getWidth() - 16);
    const int l = juce::jmin (b, 78);
    const int r = juce::jmin (b - l, 80);
    const int a = juce::jmax (64, b - l - r);
    // The space between title and button, less the 14 pixel gaps, is shared equally and held to 64
    // to 86 pixels. At width 600, a is 426, so five tiles get (426 - 56) / 5 = 74 each.
    const int w = juce::jlimit (64, 86, (a - 14 * (n - 1)) / n);

    for (int i = 0; i < n; ++i)
        units[i]->setBounds (8 + l + i * (w + 14), 6, w, juce::jmax (0, getHeight() - 12));
}

void FXChainStrip::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour (colour (FxColours::panelBackground));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (colour (FxColours::outline));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, W - 1), (float) juce::jmax (0, H - 1), 6.0f, 1.0f);

    if (units.isEmpty())
        return;

    g.setColour (colour (FxColours::secondaryText).withAlpha ((juce::uint8) 0xa6));

    for (int i = 0; i + 1 < units.size(); ++i)
    {
        const auto left = units[i]->getBounds(), right = units[i + 1]->getBounds();
        const float y = (float) (left.getY() + left.getHeight() / 2);
        const float x1 = (float) left.getRight() + 2, x2 = (float) right.getX() - 2;

        // The usual 14 pixel gap leaves a 10 pixel arrow; gaps too small for a readable one are
        // skipped.
        if (x2 > x1 + 3)
            g.drawArrow ({ x1, y, x2, y }, 1.6f, 6.0f, 5.0f);
    }

    if (dragHover)
    {
        g.setColour (colour (FxColours::dropIndicator));
        // Marks the end of the chain, where itemDropped puts the unit. The early return above
        // guarantees a last tile.
        g.fillRect (units.getLast()->getRight() + 6, 8, 3, H - 16);
    }
}
