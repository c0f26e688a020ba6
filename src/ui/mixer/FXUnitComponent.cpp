/*
 * Shows one effect as a tile and turns clicks, menu choices and drags into calls on a single
 * listener. The descriptor is the tile's own copy: its buttons change it first and then report,
 * while setEnabledState and setParameter change it silently, so a host can push state in without
 * hearing it back. Removal, duplication and reordering are only requested here; the listener
 * carries them out. Since it may delete the tile in response, work that runs later holds a
 * SafePointer.
 */
#include "ui/mixer/FXUnitComponent.h"

#include "ui/mixer/FxButtonStyles.h"
#include "ui/mixer/FxModuleCatalogue.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

namespace
{
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

const juce::Colour stripBase{ FxColours::panelBackground };

// Zero is left out because PopupMenu returns it when the menu is dismissed without a choice.
enum MenuIds
{
    bypassItem = 1,
    duplicateItem = 2,
    removeItem = 3,
    stereoItem = 10,
    midItem = 11,
    sideItem = 12
};
} // namespace

FXUnitComponent::FXUnitComponent (const FXUnit& unit) : descriptor (unit)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    routingButton.setTooltip (
        "Per-slot stereo routing: ST (Stereo), M (Mid-only center), or S (Side-only stereo difference).");
    // Cycles 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 gives 0. setRouting does the restyling and
    // the reporting.
    routingButton.onClick = [this] { setRouting ((getRouting() + 1) % 3); };

    enableButton.setClickingTogglesState (true);
    enableButton.setToggleState (descriptor.enabled, juce::dontSendNotification);
    enableButton.setTooltip ("Toggle effect active / bypass.");
    enableButton.onClick = [this]
    {
        // The button has already flipped its state when onClick runs, so the descriptor follows
        // the button here, whereas setEnabledState works the other way round.
        descriptor.enabled = enableButton.getToggleState();
        styleEnableButton();
        repaint();

        if (listener != nullptr)
            listener->unitBypassToggled (this, descriptor.enabled);
    };

    removeButton.setButtonText ("x");
    removeButton.setTooltip ("Remove effect from chain.");
    removeButton.setColour (juce::TextButton::buttonColourId, colour (FxColours::transparent));
    removeButton.setColour (juce::TextButton::textColourOffId, colour (FxColours::secondaryText));
    removeButton.onClick = [this]
    {
        // The strip deletes the tile, so never inside its own click.
        juce::MessageManager::callAsync (
            [safeThis = juce::Component::SafePointer<FXUnitComponent> (this)]
            {
                if (safeThis != nullptr && safeThis->listener != nullptr)
                    safeThis->listener->unitRemoveRequested (safeThis.getComponent());
            });
    };

    styleRoutingButton();
    styleEnableButton();
    addAndMakeVisible (routingButton);
    addAndMakeVisible (enableButton);
    addAndMakeVisible (removeButton);
}

FXUnitComponent::~FXUnitComponent() = default;

void FXUnitComponent::styleRoutingButton()
{
    styleFxRoutingButton (routingButton, getRouting(), 0.1f, colour (FxColours::routingFill));
}

void FXUnitComponent::styleEnableButton() { styleFxEnableButton (enableButton, descriptor.enabled); }

// Tells no listener: the button is set without a notification, and a caller acting for the user
// must report the change itself.
void FXUnitComponent::setEnabledState (bool enabled)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    descriptor.enabled = enabled;
    enableButton.setToggleState (enabled, juce::dontSendNotification);
    styleEnableButton();
    repaint();
}

void FXUnitComponent::setSelected (bool shouldBe)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (selected != shouldBe)
    {
        selected = shouldBe;
        repaint();
    }
}

void FXUnitComponent::setDropIndicator (bool over, bool before)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    dragOver = over;
    dropBefore = before;
    repaint();
}

// Stores the value without telling the listener. Only "routing" is visible on the tile, so no
// other name needs a restyle.
void FXUnitComponent::setParameter (const juce::String& name, float value)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    descriptor.parameters[name] = value;

    if (name == "routing")
        styleRoutingButton();
}

int FXUnitComponent::getRouting() const { return readFxRouting (descriptor); }

// Unlike setParameter, this reports to the listener, and does so even when the value is unchanged.
void FXUnitComponent::setRouting (int routing)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Out-of-range input goes to the nearest end, so 5 becomes 2 and -1 becomes 0; the listener
    // gets the clamped value.
    const int clamped = juce::jlimit (0, 2, routing);
    descriptor.parameters["routing"] = (float) clamped;
    styleRoutingButton();
    repaint();

    if (listener != nullptr)
        listener->unitRoutingChanged (this, clamped);
}

juce::Colour FXUnitComponent::getModuleColour() const { return getFxModuleColour (descriptor.type); }

// Built afresh for each use, so the bypass text and the ticked routing match the descriptor at
// that moment.
juce::PopupMenu FXUnitComponent::createContextMenu() const
{
    const int routing = getRouting();
    juce::PopupMenu menu;
    menu.addItem (bypassItem, descriptor.enabled ? "Bypass Effect" : "Enable Effect");
    menu.addItem (duplicateItem, "Duplicate Effect");
    menu.addSeparator();
    menu.addItem (stereoItem, "Routing: Stereo (ST)", true, routing == 0);
    menu.addItem (midItem, "Routing: Mid Only (M)", true, routing == 1);
    menu.addItem (sideItem, "Routing: Side Only (S)", true, routing == 2);
    menu.addSeparator();
    menu.addItem (removeItem, "Remove Effect");
    return menu;
}

// Without a listener no choice has any effect, not even the local ones. A dismissed menu arrives
// as 0 and falls to the default case.
void FXUnitComponent::handleContextMenuResult (int result)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (listener == nullptr)
        return;

    switch (result)
    {
        case bypassItem:
            // setEnabledState is silent, so the report has to follow; it passes the descriptor's
            // flag, which has been inverted by then.
            setEnabledState (!descriptor.enabled);
            listener->unitBypassToggled (this, descriptor.enabled);
            break;
        case duplicateItem: listener->unitDuplicateRequested (this); break;
        case stereoItem: setRouting (0); break;
        case midItem: setRouting (1); break;
        case sideItem: setRouting (2); break;
        // Called directly, unlike the remove button's click: the menu result arrives
        // asynchronously, outside any of the tile's button clicks. Nothing may touch the tile
        // after this call.
        case removeItem: listener->unitRemoveRequested (this); break;
        default: break;
    }
}

// Routing button top left, remove button top right, enable button along the bottom. In a tile of
// 80 by 100, inner is 74 and the enable button spans x 11 to 69 and y 80 to 97.
void FXUnitComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    const int inner = juce::jmax (0, W - 6);
    routingButton.setBounds (5, 6, 24, 15);
    removeButton.setBounds (inner - 13, 6, 15, 15);
    const int h = juce::jmin (17, juce::jmax (0, H - 6));
    enableButton.setBounds (11, juce::jmax (0, H - 6) - h + 3, juce::jmax (0, inner - 16), h);
}

// Draws from the back forwards: body, colour bar, outline, drop mark, icon, name. The child
// buttons are painted afterwards, on top, so the icon and name have to keep clear of them by their
// own arithmetic.
void FXUnitComponent::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (0, getWidth() - 4), h = (float) juce::jmax (0, getHeight() - 4);
    const bool enabled = descriptor.enabled;
    auto c = getModuleColour();

    // The module colour is only a tint on the button background, stronger when selected; a
    // bypassed tile shows none of it in its body.
    g.setColour (enabled ? colour (FxColours::buttonBackground).interpolatedWith (c, selected ? 0.18f : 0.10f)
                         : stripBase.darker (0.2f));
    g.fillRoundedRectangle (2, 2, w, h, 6.0f);

    if (!enabled)
        c = c.withAlpha ((juce::uint8) 76);

    g.setColour (c);
    g.fillRoundedRectangle (3, 3, w - 2, 3.5f, 2.0f);

    const juce::Rectangle<float> outline (2.5f, 2.5f, juce::jmax (0.0f, w - 1), juce::jmax (0.0f, h - 1));

    if (selected)
    {
        g.setColour (colour (FxColours::brightText));
        g.drawRoundedRectangle (outline, 6.0f, 1.8f);
    }
    else
    {
        g.setColour (enabled ? c.withAlpha ((juce::uint8) 115) : colour (FxColours::outline));
        g.drawRoundedRectangle (outline, 6.0f, 1.0f);
    }

    if (dragOver)
    {
        g.setColour (colour (FxColours::dropIndicator));
        g.fillRect (dropBefore ? juce::Rectangle<int> (-2, 2, 3, (int) h) : juce::Rectangle<int> ((int) w + 3, 2, 3, (int) h));
    }

    // Height shared by icon and name between the top and bottom buttons. In a tile 100 high, h is
    // 96 and s is 58; the glyph takes 29 and the name fills y 49 to 78, just above the enable
    // button at 80. Under about 42 pixels of height s is 0 and neither has room.
    const int s = juce::jmax (0, juce::jmax (0, (int) h - 18) - 20);
    // Half the space, but at least 14 pixels while there are that many, so on a low tile the name
    // shrinks before the icon does.
    const int glyph = juce::jmin (s, juce::jmax (14, s / 2));
    drawFxModuleIcon (g,
                      descriptor.type,
                      { 14.0f, 21.0f, juce::jmax (0.0f, w - 24), (float) juce::jmax (0, glyph - 2) },
                      enabled ? c.brighter (0.25f) : colour (FxColours::dimText));

    g.setColour (colour (enabled ? FxColours::brightText : FxColours::dimText));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    UI::PaintedText::drawFitted (g, descriptor.displayName,
                                 { 6, glyph + 20, juce::jmax (0, (int) w - 8), juce::jmax (0, s - glyph) },
                                 juce::Justification::centred,
                                 1);
}

// A right press opens the menu and does not count as a click, so it never reaches unitClicked. A
// left press reports at once, before it is known whether a drag will follow.
void FXUnitComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        createContextMenu().showMenuAsync (
            juce::PopupMenu::Options().withTargetComponent (this),
            [safeThis = juce::Component::SafePointer<FXUnitComponent> (this)] (int result)
            {
                // The menu stays open after mouseDown has returned, and the tile may be deleted in
                // the meantime.
                if (safeThis != nullptr)
                    safeThis->handleContextMenuResult (result);
            });
        return;
    }

    if (listener != nullptr)
        listener->unitClicked (this);
}

void FXUnitComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Up to 5 pixels of movement still counts as a click, so an unsteady press does not start a
    // drag.
    if (e.mods.isRightButtonDown() || e.getDistanceFromDragStart() <= 5)
        return;

    // Dragging needs a DragAndDropContainer among the parents; without one the tile still works
    // but cannot be moved.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr)
        return;

    const auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    // The drag image is the tile at 85%, so 80 pixels become 68. The floor of 1 keeps a very small
    // tile from asking for an empty image.
    const auto image = snapshot.rescaled (juce::jmax (1, (int) ((float) snapshot.getWidth() * 0.85f)),
                                          juce::jmax (1, (int) ((float) snapshot.getHeight() * 0.85f)));
    // The id is the drag's description, but the targets here go by the source component. Passing
    // e.source ties the drag to the pointer that began it.
    container->startDragging (descriptor.id, this, juce::ScaledImage (image, 1.0), true, nullptr, &e.source);

    if (listener != nullptr)
        listener->unitDragStarted (this);
}

void FXUnitComponent::mouseUp (const juce::MouseEvent&)
{
    dragOver = false;
    repaint();
}

// Accepts by the source's type, so only other tiles and this one qualify. A source deleted during
// the drag gives a null pointer and is refused.
bool FXUnitComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return dynamic_cast<FXUnitComponent*> (details.sourceComponent.get()) != nullptr;
}

void FXUnitComponent::itemDragEnter (const SourceDetails& details)
{
    setDropIndicator (true, details.localPosition.x < getWidth() / 2);
}

void FXUnitComponent::itemDragExit (const SourceDetails&) { setDropIndicator (false, false); }

void FXUnitComponent::itemDropped (const SourceDetails& details)
{
    auto* source = dynamic_cast<FXUnitComponent*> (details.sourceComponent.get());

    // Dropping a tile on itself reports nothing. The left half means before: at a width of 80, x
    // 39 gives before and x 40 gives after.
    if (source != nullptr && source != this && listener != nullptr)
        listener->unitDropped (source, this, details.localPosition.x < getWidth() / 2);

    setDropIndicator (false, false);
}
