/*
 * Draws one take as a rounded card with an audition button, a label, an optional variation badge
 * and two rating buttons. Clicks go out through the callbacks with the take's id, while the owner
 * feeds state back through the setters, which repaint. Rating is the exception: the item updates
 * itself first and then reports. The layout step must have placed the buttons before painting,
 * because the text is fitted between them.
 */
#include "ui/arrangement/TakeLaneItem.h"

#include "ui/arrangement/TakeLaneColours.h"
#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace colours = TakeLaneColours;

namespace
{
// TextButton ignores this property itself; it only matters to a look-and-feel that reads it.
const juce::Identifier fontSizeProperty ("fontSize");

// Case and surrounding blanks are ignored, so " Pitch " gets the melody colour. An unknown or
// empty type falls back to the grey of secondary text.
juce::Colour badgeColour (const juce::String& variationType)
{
    const auto type = variationType.trim().toLowerCase();

    if (type == "rhythm") return juce::Colour (0xff3b9eff);
    if (type == "melody" || type == "pitch") return juce::Colour (0xff9b6bff);
    if (type == "timing") return juce::Colour (0xff00d4aa);
    if (type == "velocity" || type == "dynamics") return juce::Colour (0xffffb74d);
    if (type == "combined") return juce::Colour (0xfff08c2e);
    if (type == "harmony") return juce::Colour (0xffec6ba9);

    return juce::Colour (colours::secondaryText);
}

void styleRatingButton (juce::TextButton& button, juce::uint32 onColour, const juce::String& tooltip)
{
    button.getProperties().set (fontSizeProperty, 10.5);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (colours::ratingButtonGrey));
    // The "on" colours show while the toggle state is set. Clicking does not toggle these buttons
    // by itself; setRating sets the state from the rating.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (colours::secondaryText));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    button.setTooltip (tooltip);
}
} // namespace

TakeLaneItem::TakeLaneItem (const GenerationTake& t, int i)
    : take (t)
    , index (i)
    , label (makeTakeLabel (t, i))
    , variationName (variationDisplayName (t.variationType))
    , variationBadge (variationBadgeText (t.variationType))
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    setTooltip (makeTakeTooltip (label, take, variationName));
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    auditionButton.getProperties().set (fontSizeProperty, 10.5);
    // The flag is read at click time, so one button both starts and stops. The click does not
    // change the flag: the face switches only when setAuditioning is called.
    auditionButton.onClick = [this]
    {
        if (isAuditioning)
        {
            if (onStopAudition)
                onStopAudition();
        }
        else if (onAudition)
        {
            onAudition (take.takeId, take.midiPath);
        }
    };
    // Needed here because setAuditioning returns early for false, the initial state, and would
    // never style the button.
    refreshAuditionButton();

    styleRatingButton (likeButton, colours::likedGreen, "Like " + label);
    styleRatingButton (dislikeButton, colours::dislikedRed, "Dislike " + label);
    likeButton.onClick = [this] { toggleRating (TakeRating::liked); };
    dislikeButton.onClick = [this] { toggleRating (TakeRating::disliked); };

    addAndMakeVisible (auditionButton);
    addAndMakeVisible (likeButton);
    addAndMakeVisible (dislikeButton);
}

void TakeLaneItem::setRating (TakeRating newRating)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    rating = newRating;
    // Both buttons are derived from the one rating, so they cannot both be lit.
    likeButton.setToggleState (rating == TakeRating::liked, juce::dontSendNotification);
    dislikeButton.setToggleState (rating == TakeRating::disliked, juce::dontSendNotification);
    repaint();
}

void TakeLaneItem::toggleRating (TakeRating clicked)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Clicking Like on a liked take gives none; clicking Dislike on it moves straight to disliked.
    const auto newRating = rating == clicked ? TakeRating::none : clicked;
    // Stored before the callback, so a listener that calls getRating sees the new value.
    setRating (newRating);

    if (onRated)
        onRated (take.takeId, newRating);
}

void TakeLaneItem::setActive (bool shouldBeActive)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (isActive == shouldBeActive)
        return;

    isActive = shouldBeActive;
    repaint();
}

void TakeLaneItem::setAuditioning (bool shouldAudition)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (isAuditioning == shouldAudition)
        return;

    isAuditioning = shouldAudition;
    refreshAuditionButton();
    repaint();
}

// Sets the "off" text colour in both states because this button's toggle state is not used;
// isAuditioning alone decides its look.
void TakeLaneItem::refreshAuditionButton()
{
    if (isAuditioning)
    {
        auditionButton.setButtonText ("[]");
        auditionButton.setTooltip ("Stop audition");
        auditionButton.setColour (juce::TextButton::buttonColourId, colours::at (colours::stopRed, 230));
        auditionButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    }
    else
    {
        auditionButton.setButtonText (">");
        auditionButton.setTooltip ("Audition " + label);
        auditionButton.setColour (juce::TextButton::buttonColourId, juce::Colour (colours::buttonGrey));
        auditionButton.setColour (juce::TextButton::textColourOffId, juce::Colour (colours::primaryText));
    }
}

// Places the audition button on the left and the rating buttons on the right, with words from 230
// pixels and signs below that. At 240 by 34 the buttons are 20 high at y = 7: audition at x 4-28,
// Like at 142-182, Dislike at 186-236.
void TakeLaneItem::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = juce::jmin (20, juce::jmax (16, h - 6));
    const int y = (h - c) / 2;
    const bool narrow = w < 135;
    const int edge = narrow ? 3 : 4;

    auditionButton.setBounds (edge, y, narrow ? 22 : 24, c);

    const bool wide = w >= 230;
    const int likeWidth = wide ? 40 : (narrow ? 22 : 26);
    const int dislikeWidth = wide ? 50 : (narrow ? 22 : 26);
    const int gap = wide ? 4 : (narrow ? 2 : 3);
    likeButton.setButtonText (wide ? "Like" : "+");
    dislikeButton.setButtonText (wide ? "Dislike" : "-");

    // The lower limits stop the rating buttons from sliding over the audition button when the item
    // is very narrow.
    const int dislikeX = juce::jmax (auditionButton.getRight() + 4, w - dislikeWidth - edge);
    const int likeX = juce::jmax (auditionButton.getRight() + 2, dislikeX - gap - likeWidth);
    dislikeButton.setBounds (dislikeX, y, dislikeWidth, c);
    likeButton.setBounds (likeX, y, likeWidth, c);
}

void TakeLaneItem::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // The 0.75 inset is half of the thickest outline, 1.5, so the stroke stays inside the
    // component and is not clipped.
    const juce::Rectangle<float> card (0.75f, 0.75f, juce::jmax (0.0f, (float) w - 1.5f), juce::jmax (0.0f, (float) h - 1.5f));
    const bool liked = rating == TakeRating::liked;
    const bool disliked = rating == TakeRating::disliked;

    // The first matching state wins: auditioning, active, disliked, then hover. A disliked take
    // therefore shows no hover fill, though its outline still reacts.
    juce::Colour fill (colours::itemBackground);

    if (isAuditioning)
        fill = colours::at (colours::green, isActive ? 61 : 41);
    else if (isActive)
        fill = colours::at (colours::activeBlueFill, 51);
    else if (disliked)
        fill = juce::Colour (colours::itemBackground).interpolatedWith (juce::Colour (colours::dislikedRed), 0.11f);
    else if (isHovered)
        fill = juce::Colour (colours::itemHoverBackground);

    g.setColour (fill);
    g.fillRoundedRectangle (card, 5.0f);

    // What marks the take: auditioning, then liked, then plain active blue.
    const auto markColour = [&] (juce::uint32 otherwise)
    {
        return juce::Colour (isAuditioning ? colours::green : (liked ? colours::likedGreen : otherwise));
    };

    if (isActive)
    {
        g.setColour (markColour (colours::activeOutlineBlue));
        g.drawRoundedRectangle (card, 5.0f, 1.5f);
    }
    else
    {
        if (isHovered)
            g.setColour (juce::Colour (colours::hoverOutlineBase).brighter (0.35f));
        else if (liked)
            g.setColour (colours::at (colours::likedGreen, 153));
        else if (disliked)
            g.setColour (colours::at (colours::dislikedRed, 115));
        else
            g.setColour (juce::Colour (colours::cardOutline));

        g.drawRoundedRectangle (card, 5.0f, 1.0f);
    }

    // Text gets the space between the audition and Like buttons. At width 240 that is x = 33 with
    // room = 142 - 33 - 4 = 105.
    float x = (float) auditionButton.getRight() + 5.0f;
    int room = likeButton.getX() - (int) x - 4;

    if (room <= 12)
        return;

    if (isActive && room >= 44)
    {
        const auto dot = markColour (colours::activeDot);
        const auto centreY = (float) h / 2.0f;
        // The cast picks the 0..255 overload of withAlpha; the other one takes a float from 0 to
        // 1.
        g.setColour (dot.withAlpha ((juce::uint8) 66));
        g.fillEllipse (x + 4.5f - 5.0f, centreY - 5.0f, 10.0f, 10.0f);
        g.setColour (dot);
        g.fillEllipse (x + 4.5f - 2.75f, centreY - 2.75f, 5.5f, 5.5f);
        // x and room must move together, or the label would run under the Like button.
        x += 11.0f;
        room -= 11;
    }

    const juce::Font labelFont (12.0f, isActive ? juce::Font::bold : juce::Font::plain);
    // Capped at room, so the subtraction below cannot make room negative.
    const int labelWidth = juce::jmin ((int) std::ceil (labelFont.getStringWidthFloat (label) + 4.0f), room);
    g.setFont (labelFont);

    if (isActive)
        g.setColour (juce::Colour (colours::primaryText));
    else if (disliked)
        g.setColour (colours::at (colours::secondaryText, 191));
    else
        g.setColour (colours::at (colours::primaryText, 214));

    UI::PaintedText::draw (g, label, juce::Rectangle<float> (x, 0.0f, (float) labelWidth, (float) h), juce::Justification::centredLeft, true);
    room -= labelWidth;

    // 34 leaves 29 after the 5-pixel gap, just enough for the narrowest badge of 28.
    if (w >= 175 && variationBadge.isNotEmpty() && room >= 34)
        paintBadge (g, x + (float) labelWidth + 5.0f, room - 5);
}

// Fits the badge to its text within 28 to 40 pixels; text 18.2 wide gives 29. A badge that does
// not fit is left out, not squeezed.
void TakeLaneItem::paintBadge (juce::Graphics& g, float x, int room)
{
    const juce::Font font (10.0f, juce::Font::bold);
    const int badgeWidth = juce::jmin (40, juce::jmax (28, (int) std::ceil (font.getStringWidthFloat (variationBadge) + 10.0f)));

    if (room < badgeWidth)
        return;

    const juce::Rectangle<float> badge (x, (float) ((getHeight() - 16) / 2), (float) badgeWidth, 16.0f);
    const auto colour = badgeColour (take.variationType);
    g.setColour (colour.withAlpha ((juce::uint8) 46));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (colour.withAlpha ((juce::uint8) 140));
    g.drawRoundedRectangle (badge, 3.0f, 1.0f);
    g.setFont (font);
    g.setColour (colours::at (colours::primaryText, 230));
    UI::PaintedText::draw (g, variationBadge, badge, juce::Justification::centred, false);
}

// Moving onto one of the child buttons counts as leaving the item, so the hover look ends there.
void TakeLaneItem::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void TakeLaneItem::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

// Only reports the click; the active look waits for setActive. Pressing the take that is already
// active does nothing, and presses on the buttons go to them instead.
void TakeLaneItem::mouseDown (const juce::MouseEvent&)
{
    if (!isActive && onSelect)
        onSelect (take.takeId, take.midiPath);
}
