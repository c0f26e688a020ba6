/*
 * Paints the application's controls in one flat style. The constructor fills the colour table, and
 * the draw methods then read colours either through the component's findColour, where a colour set
 * on the component wins over the table, or straight from the palette where the look is fixed.
 * Sizes are worked out from the component's bounds at each paint, so nothing is cached between
 * calls. Disabled controls are faded through their alpha or given the disabled text colour.
 */
#include "app/AppLookAndFeel.h"

#include "ui/Palette.h"
#include "ui/window/BoxShowing.h"

using Palette::colour;

// Shared key: drawButtonText and getComboBoxFont both look it up in the component's property set,
// so whoever sets a size has to use this identifier.
const juce::Identifier AppLookAndFeel::fontSizeProperty ("fontSize");

namespace
{
// This radius also rounds text editors and progress bars, so changing it reshapes those too.
constexpr float buttonCorner = 4.0f;
constexpr float comboCorner = 5.0f;

// Gives a factor for withMultipliedAlpha: 1 leaves a colour as it is, and a smaller one fades it.
// A component inside a disabled parent counts as disabled too.
float enabledFactor (const juce::Component& component, float disabledFactor) noexcept
{
    return component.isEnabled() ? 1.0f : disabledFactor;
}
} // namespace

AppLookAndFeel::AppLookAndFeel()
{
    using namespace juce;

    // The base class has already set its own colours by now, so an id not listed here keeps the
    // LookAndFeel_V4 value. Values are ARGB with alpha in the top byte: the two literals starting
    // with 0x66 are 40% opaque (102 of 255).
    const std::pair<int, uint32> table[] = {
        { ResizableWindow::backgroundColourId, Palette::windowBackground },
        { DocumentWindow::textColourId, Palette::primaryText },
        { TextButton::buttonColourId, Palette::buttonFace },
        { TextButton::buttonOnColourId, Palette::accent },
        { TextButton::textColourOffId, Palette::primaryText },
        { TextButton::textColourOnId, Palette::primaryText },
        { TextEditor::backgroundColourId, Palette::fieldBackground },
        { TextEditor::textColourId, Palette::primaryText },
        { TextEditor::highlightColourId, 0x66007acc },
        { TextEditor::highlightedTextColourId, Palette::primaryText },
        { TextEditor::outlineColourId, Palette::fieldOutline },
        { TextEditor::focusedOutlineColourId, Palette::accent },
        { CaretComponent::caretColourId, Palette::accent },
        { Label::textColourId, Palette::primaryText },
        { Label::backgroundColourId, Palette::transparent },
        { Slider::backgroundColourId, Palette::trackBackground },
        { Slider::thumbColourId, Palette::accent },
        { Slider::trackColourId, Palette::accent },
        { Slider::textBoxTextColourId, Palette::primaryText },
        { Slider::textBoxBackgroundColourId, Palette::fieldBackground },
        { Slider::textBoxOutlineColourId, Palette::fieldOutline },
        { ProgressBar::backgroundColourId, Palette::trackBackground },
        { ProgressBar::foregroundColourId, Palette::accent },
        { PopupMenu::backgroundColourId, Palette::panelBackground },
        { PopupMenu::textColourId, Palette::primaryText },
        { PopupMenu::highlightedBackgroundColourId, Palette::accent },
        { PopupMenu::highlightedTextColourId, Palette::primaryText },
        { ComboBox::backgroundColourId, Palette::fieldBackground },
        { ComboBox::textColourId, Palette::primaryText },
        { ComboBox::outlineColourId, Palette::fieldOutline },
        { ComboBox::arrowColourId, Palette::secondaryText },
        { ScrollBar::thumbColourId, 0x66a6a6b2 },
        { ScrollBar::backgroundColourId, Palette::transparent },
        { AlertWindow::backgroundColourId, Palette::panelBackground },
        { AlertWindow::textColourId, Palette::primaryText },
        { AlertWindow::outlineColourId, Palette::frameOutline },
    };

    for (const auto& [id, argb] : table)
        setColour (id, Colour (argb));
}

//==============================================================================
void AppLookAndFeel::drawButtonBackground (juce::Graphics& g,
                                           juce::Button& button,
                                           const juce::Colour& backgroundColour,
                                           bool shouldDrawButtonAsHighlighted,
                                           bool shouldDrawButtonAsDown)
{
    // Disabled beats pressed, and pressed beats hovered. The pressed and hovered faces replace the
    // given colour outright, while the disabled one is a faded form of it.
    juce::Colour face = backgroundColour;

    if (!button.isEnabled())
        face = backgroundColour.withMultipliedAlpha (0.32f);
    else if (shouldDrawButtonAsDown)
        face = colour (Palette::windowBackground);
    else if (shouldDrawButtonAsHighlighted)
        face = colour (Palette::hoveredButtonFace);

    // The half-pixel inset keeps the one-pixel outline sharp and inside the button. At width 80
    // the area runs from 0.5 to 79.5, and a stroke centred on that edge covers exactly 0 to 80.
    // The clamp keeps a button of zero size from giving a negative width.
    const juce::Rectangle<float> area (0.5f,
                                       0.5f,
                                       (float) juce::jmax (0, button.getWidth() - 1),
                                       (float) juce::jmax (0, button.getHeight() - 1));
    g.setColour (face);
    g.fillRoundedRectangle (area, buttonCorner);
    g.setColour (colour (Palette::frameOutline));
    g.drawRoundedRectangle (area, buttonCorner, 1.0f);
}

void AppLookAndFeel::drawToggleButton (juce::Graphics& g,
                                       juce::ToggleButton& button,
                                       bool shouldDrawButtonAsHighlighted,
                                       bool shouldDrawButtonAsDown)
{
    // isColourSpecified looks at the colours set on this button, not at the look-and-feel's table.
    // The table does hold buttonColourId, so testing with findColour could not tell the two kinds
    // of toggle apart.
    if (! button.isColourSpecified (juce::TextButton::buttonColourId))
    {
        LookAndFeel_V4::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const bool on = button.getToggleState();
    const auto face = button.findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    // Hover is held back while the toggle is on, because the hovered face would replace the lit
    // colour and make the button look off under the mouse. Pressing still shows in both states.
    drawButtonBackground (g, button, face, shouldDrawButtonAsHighlighted && ! on, shouldDrawButtonAsDown);

    // An on toggle uses its own text colour and an off one is dimmed. The disabled colour comes
    // last so that it overrides both.
    auto textColour = on ? button.findColour (juce::TextButton::textColourOnId) : colour (Palette::secondaryText);

    if (! button.isEnabled())
        textColour = colour (Palette::disabledText);

    g.setColour (textColour);
    // Text follows the button height up to a cap: 16 pixels high gives 11.2, while 20 would give
    // 14 and is held at 13.
    g.setFont (juce::Font (juce::jmin (13.0f, 0.7f * (float) button.getHeight()), juce::Font::bold));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void AppLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto font = getTextButtonFont (button, button.getHeight());

    // The pointer is null when the property was never set, which leaves the standard button font
    // in place.
    if (const auto* size = button.getProperties().getVarPointer (fontSizeProperty))
    {
        const auto height = static_cast<double> (*size);

        // Sizes of 4 or less are ignored, which also covers a property that converts to 0. Past
        // this test only the upper limit can still change the value.
        if (height > 4.0)
            font.setHeight ((float) juce::jlimit (0.1, 10000.0, height));
    }

    auto textColour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                 : juce::TextButton::textColourOffId);
    if (!button.isEnabled())
        textColour = colour (Palette::disabledText);

    g.setFont (font);
    g.setColour (textColour);
    // Leaves 4 pixels free on each side and ends text that does not fit with an ellipsis. A button
    // narrower than 8 pixels gets an empty area instead of a negative one.
    g.drawText (button.getButtonText(),
                juce::Rectangle<int> (4,
                                      0,
                                      juce::jmax (0, button.getWidth() - 8),
                                      juce::jmax (0, button.getHeight())),
                juce::Justification::centred,
                true);
}

//==============================================================================
void AppLookAndFeel::fillTextEditorBackground (juce::Graphics& g,
                                               int width,
                                               int height,
                                               juce::TextEditor& editor)
{
    // The fill uses the same radius as the outline below, so that no background shows outside the
    // rounded corners.
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, buttonCorner);
}

void AppLookAndFeel::drawTextEditorOutline (juce::Graphics& g,
                                            int width,
                                            int height,
                                            juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child component, so the accent outline stays while
    // something inside the editor has the focus.
    g.setColour (editor.findColour (editor.hasKeyboardFocus (true) ? juce::TextEditor::focusedOutlineColourId
                                                                   : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, buttonCorner, 1.0f);
}

int AppLookAndFeel::getAlertBoxWindowFlags()
{
    // A box being built gets its title bar once it is off the desktop: given it there, it maps.
    const auto titleBar = UI::isBuildingBox() ? 0 : juce::ComponentPeer::windowHasTitleBar;
    // The result depends on when it is asked for: the same box gets different flags during and
    // after its building phase.
    return juce::ComponentPeer::windowAppearsOnTaskbar | titleBar | juce::ComponentPeer::windowHasCloseButton
           | juce::ComponentPeer::windowHasDropShadow;
}

//==============================================================================
void AppLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The border is drawn after the fill and lies within the menu's bounds, since the fill covers
    // the whole area and would hide it.
    g.fillAll (colour (Palette::panelBackground));
    g.setColour (colour (Palette::frameOutline));
    g.drawRect (0, 0, width, height, 1);
}

void AppLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                        const juce::Rectangle<int>& area,
                                        bool isSeparator,
                                        bool isActive,
                                        bool isHighlighted,
                                        bool isTicked,
                                        bool hasSubMenu,
                                        const juce::String& text,
                                        const juce::String& shortcutKeyText,
                                        const juce::Drawable*,
                                        const juce::Colour*)
{
    // Draws one menu row from back to front: highlight, submenu arrow, tick, text, shortcut. The
    // order matters because the arrow, the tick and the text share the colour set once before
    // them.
    const int h = juce::jmax (0, area.getHeight());

    if (isSeparator)
    {
        g.setColour (colour (Palette::trackBackground));
        // The line sits just above the middle: a row 8 pixels high puts it at offset 3. It stops 5
        // pixels short of both sides, and a separator draws nothing else.
        g.fillRect (area.getX() + 5,
                    area.getY() + juce::jmin (h, h / 2 - 1),
                    juce::jmax (0, area.getWidth() - 10),
                    1);
        return;
    }

    const juce::Rectangle<int> textArea (area.getX() + 8,
                                         area.getY(),
                                         juce::jmax (0, area.getWidth() - 16),
                                         h);
    juce::Colour itemColour = colour (Palette::primaryText);

    // The highlight is reached only for active items, so a disabled row under the mouse stays
    // without the accent fill.
    if (!isActive)
    {
        itemColour = colour (Palette::disabledText);
    }
    else if (isHighlighted)
    {
        g.setColour (colour (Palette::accent));
        g.fillRect (area);
    }

    const auto font = getPopupMenuFont();
    g.setFont (font);
    g.setColour (itemColour);

    if (hasSubMenu)
    {
        // The arrow scales with the font. An ascent of 10 gives e = 6; in a row whose right edge
        // is at 200, the open side is at x = 186 and the tip at 189.6, with the arrow centred on
        // the row's middle.
        const float e = 0.6f * font.getAscent();
        const float left = (float) area.getRight() - 8.0f - e;
        const float top = (float) (area.getY() + area.getHeight() / 2) - e / 2.0f;

        juce::Path arrow;
        arrow.startNewSubPath (left, top);
        arrow.lineTo (left + 0.6f * e, top + e / 2.0f);
        arrow.lineTo (left, top + e);
        g.strokePath (arrow,
                      juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The tick is centred in a column at the row's left edge that is 0.7 of the row height wide,
    // so a row of 20 pixels gives it 14.
    if (isTicked)
        g.drawText (juce::String::charToString ((juce::juce_wchar) 0x2713),
                    juce::Rectangle<int> (area.getX(),
                                          area.getY(),
                                          juce::jmax (0, (int) (0.7 * h)),
                                          area.getHeight()),
                    juce::Justification::centred,
                    false);

    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The colour changes only now, after the text is drawn, so the shortcut alone is dimmed.
        // It shares the text's area and is told apart by its right alignment.
        g.setColour (colour (Palette::secondaryText));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

//==============================================================================
void AppLookAndFeel::drawComboBox (
    juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int, juce::ComboBox& box)
{
    // One factor goes into the face, the outline and the arrow, so a disabled box fades evenly.
    const float factor = enabledFactor (box, 0.45f);
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);

    juce::Colour face = background;
    // Pressed wins over hover. The hover test passes false, so the mouse over a child component
    // does not count as being over the box. Hover brightens the box's own background, which keeps
    // a colour set on that box recognisable.
    if (isButtonDown)
        face = colour (Palette::windowBackground);
    else if (box.isMouseOver (false))
        face = background.brighter (0.06f);

    const juce::Rectangle<float> area (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setColour (face.withMultipliedAlpha (factor));
    g.fillRoundedRectangle (area, comboCorner);

    g.setColour (box.findColour (box.hasKeyboardFocus (true) ? juce::ComboBox::focusedOutlineColourId
                                                             : juce::ComboBox::outlineColourId)
                     .withMultipliedAlpha (factor));
    g.drawRoundedRectangle (area, comboCorner, 1.0f);

    // The arrow's centre lies 11 pixels from the right edge. In a box 100 wide it spans 85.5 to
    // 92.5 with the tip at 89, which has to stay clear of the label placed by
    // positionComboBoxText.
    const float cx = (float) width - 11.0f;
    const float cy = (float) height / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (cx - 3.5f, cy - 1.8f);
    arrow.lineTo (cx, cy + 2.0f);
    arrow.lineTo (cx + 3.5f, cy - 1.8f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withMultipliedAlpha (factor));
    g.strokePath (arrow,
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void AppLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Starts 6 pixels in and keeps 18 free on the right for the arrow: a box 100 wide gives a
    // label from 6 to 82, and the arrow begins at 85.5. A very narrow box still gets a label 10
    // pixels wide.
    label.setBounds (6, 1, juce::jmax (10, box.getWidth() - 24), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font AppLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Starts from the base class's font, so a box without the property, or with a size of 4 or
    // less, keeps the standard text height. positionComboBoxText passes the result on to the
    // label.
    auto font = LookAndFeel_V4::getComboBoxFont (box);

    if (const auto* size = box.getProperties().getVarPointer (fontSizeProperty))
        if (const auto height = static_cast<double> (*size); height > 4.0)
            font.setHeight ((float) juce::jmin (height, 10000.0));

    return font;
}

//==============================================================================
void AppLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even during editing; only the text is left out then, because the
    // label's editor shows it and both would overlap.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return;

    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto font = getLabelFont (label);
    // Allows as many whole lines as fit: an area 40 high with a font of 15 gives 2. The minimum of
    // 1 keeps text visible in a label lower than its font.
    const int maxLines = juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight()));

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    // Text too wide for these lines may be squeezed down to the label's own minimum horizontal
    // scale.
    g.drawFittedText (label.getText(),
                      textArea,
                      label.getJustificationType(),
                      maxLines,
                      label.getMinimumHorizontalScale());
}

//==============================================================================
void AppLookAndFeel::drawLinearSlider (juce::Graphics& g,
                                       int x,
                                       int y,
                                       int width,
                                       int height,
                                       float sliderPos,
                                       float,
                                       float,
                                       juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    using Style = juce::Slider::SliderStyle;
    // Styles not named here are laid out as vertical, LinearBarVertical among them.
    const bool horizontal = style == Style::LinearHorizontal || style == Style::LinearBar
                            || style == Style::TwoValueHorizontal || style == Style::ThreeValueHorizontal;

    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    // A quarter of the slider's cross size, held between 4 and 6: a horizontal slider 20 high gets
    // a track of 5, one 40 high gets 6.
    const float thickness = juce::jlimit (4.0f, 6.0f, 0.25f * (horizontal ? fh : fw));

    // A vertical track starts at the bottom, since y grows downwards; the value line therefore
    // rises from there to the thumb.
    const juce::Point<float> start =
        horizontal ? juce::Point<float> (fx, fy + fh / 2.0f) : juce::Point<float> (fx + fw / 2.0f, fy + fh);
    const juce::Point<float> end =
        horizontal ? juce::Point<float> (fx + fw, fy + fh / 2.0f) : juce::Point<float> (fx + fw / 2.0f, fy);
    const juce::Point<float> thumb = horizontal ? juce::Point<float> (sliderPos, fy + fh / 2.0f)
                                                : juce::Point<float> (fx + fw / 2.0f, sliderPos);

    const float factor = enabledFactor (slider, 0.4f);

    // A bar's value box is drawn over the whole bar: a thumb there would sit on the number.
    if (style == Style::LinearBar || style == Style::LinearBarVertical)
    {
        const juce::Rectangle<float> box (fx, fy, fw, fh);
        g.setColour (slider.findColour (juce::Slider::backgroundColourId).withMultipliedAlpha (factor));
        g.fillRoundedRectangle (box, 3.0f);
        // sliderPos is a pixel position, not a fraction. It is clamped to the box so the fill
        // cannot spill out. withRight keeps the left edge fixed and withTop keeps the bottom, so
        // the bar grows from the low end.
        const auto filled = horizontal ? box.withRight (juce::jlimit (fx, fx + fw, sliderPos))
                                       : box.withTop (juce::jlimit (fy, fy + fh, sliderPos));
        g.setColour (slider.findColour (juce::Slider::trackColourId).withMultipliedAlpha (0.45f * factor));
        g.fillRoundedRectangle (filled, 3.0f);
        return;
    }

    const juce::PathStrokeType stroke (thickness,
                                       juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    juce::Path background;
    background.startNewSubPath (start);
    background.lineTo (end);
    g.setColour (slider.findColour (juce::Slider::backgroundColourId).withMultipliedAlpha (factor));
    g.strokePath (background, stroke);

    // Stroked over the full track from the same start point, so the part beyond the thumb keeps
    // the background colour.
    juce::Path value;
    value.startNewSubPath (start);
    value.lineTo (thumb);
    g.setColour (slider.findColour (juce::Slider::trackColourId).withMultipliedAlpha (factor));
    g.strokePath (value, stroke);

    // The thumb grows with the track but has to fit the slider. A track of 6 asks for 13.2 and
    // gets 13. A horizontal slider 10 high has a track of 4, which asks for 10, but only 8 fit.
    const float diameter = juce::jmin (juce::jlimit (10.0f, 13.0f, 2.2f * thickness),
                                       juce::jmax (8.0f, (horizontal ? fh : fw) - 2.0f));
    const auto thumbArea = juce::Rectangle<float> (diameter, diameter).withCentre (thumb);
    g.setColour (slider.findColour (juce::Slider::thumbColourId).withMultipliedAlpha (factor));
    g.fillEllipse (thumbArea);
    g.setColour (colour (Palette::primaryText).withMultipliedAlpha (factor));
    g.drawEllipse (thumbArea, 1.0f);
}

void AppLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                       int x,
                                       int y,
                                       int width,
                                       int height,
                                       float sliderPosProportional,
                                       float rotaryStartAngle,
                                       float rotaryEndAngle,
                                       juce::Slider& slider)
{
    // Half the shorter side less a margin of 4, but at least 6: a 60 by 50 area gives 25 - 4 = 21.
    const float radius = juce::jmax ((float) juce::jmin (width / 2, height / 2) - 4.0f, 6.0f);
    const float cx = (float) x + 0.5f * (float) width;
    const float cy = (float) y + 0.5f * (float) height;
    // The proportion runs from 0 to 1, so 0.5 points halfway between the start and end angles.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const float factor = enabledFactor (slider, 0.4f);

    // Only colours set on the slider itself count here; the table's values are ignored on purpose.
    const auto arcColour = slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                               ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                               : colour (Palette::accent);
    const auto pointerColour = slider.isColourSpecified (juce::Slider::thumbColourId)
                                   ? slider.findColour (juce::Slider::thumbColourId)
                                   : colour (Palette::primaryText);

    g.setColour (colour (Palette::trackBackground).withMultipliedAlpha (factor));
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    juce::Path arc;
    // The arc lies 2 pixels inside the disc, so its stroke of 3 reaches to half a pixel from the
    // rim and does not stick out.
    arc.addCentredArc (cx, cy, radius - 2.0f, radius - 2.0f, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (arcColour.withMultipliedAlpha (factor));
    g.strokePath (arc,
                  juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path pointer;
    // Built around the origin pointing straight up, then turned and moved. The rotation has to
    // come before the translation, or the pointer would swing around the component's corner
    // instead of the knob's centre. At radius 21 it runs from 17 down to 4.4 pixels from the
    // centre.
    pointer.addRoundedRectangle (-1.25f, 4.0f - radius, 2.5f, 0.6f * radius, 1.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (pointerColour.withMultipliedAlpha (factor));
    g.fillPath (pointer);
}

//==============================================================================
float AppLookAndFeel::indeterminateBlockX (double phase, float width) noexcept
{
    // The block is 0.3 of the width, and its path is longer than the bar by that amount so that it
    // enters and leaves fully hidden. At width 100, phase 0 gives -30, 0.5 gives 35 and 1 gives
    // 100.
    return (float) phase * 1.3f * width - 0.3f * width;
}

void AppLookAndFeel::drawProgressBar (juce::Graphics& g,
                                      juce::ProgressBar& bar,
                                      int,
                                      int height,
                                      double progress,
                                      const juce::String& textToShow)
{
    // The bar's own size is used for the shapes; of the passed sizes only the height is read, for
    // the font.
    const float w = (float) bar.getWidth();
    const float h = (float) bar.getHeight();

    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, buttonCorner);

    g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));

    // A value outside 0 to 1 means the progress is unknown and selects the sweeping block.
    if (progress >= 0.0 && progress <= 1.0)
    {
        g.fillRoundedRectangle (0.0f, 0.0f, juce::jmax (0.0f, (float) progress * w), h, buttonCorner);
    }
    else
    {
        // The phase comes from the clock, so no animation state is stored and one sweep takes a
        // second. At 2350 ms the phase is 0.35, which puts the block at 0.155 of the width. It
        // moves only as often as the bar is repainted.
        const double phase = std::fmod (juce::Time::getMillisecondCounter() / 1000.0, 1.0);
        g.fillRoundedRectangle (indeterminateBlockX (phase, w), 0.0f, 0.3f * w, h, buttonCorner);
    }

    // Drawn last so that the text stays readable over both the fill and the moving block.
    if (textToShow.isNotEmpty())
    {
        g.setColour (colour (Palette::primaryText));
        g.setFont (juce::Font (0.6f * (float) height));
        g.drawText (textToShow,
                    juce::Rectangle<float> (0.0f, 0.0f, w, h),
                    juce::Justification::centred,
                    false);
    }
}
