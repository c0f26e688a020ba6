/*
 * Computes the overlay's geometry and paints it. The panel rectangle is worked out afresh from the
 * component size and the stored panel size, and the header, card and grip rectangles derive from
 * it, so layout, painting and mouse handling agree on positions. resized() picks the compact or
 * the card layout and places the child labels and buttons; paint() then draws the backdrop, panel,
 * ring and either the card or a tip. Painting reads what layout left behind, namely spinnerBounds
 * and the positions of detailLabel and actionButton, so a change of form needs resized() before
 * repaint().
 */
#include "ui/prompt/ProgressOverlay.h"

#include "ui/Palette.h"
#include "ui/prompt/ProgressOverlayColours.h"
#include "ui/prompt/SponsorFeed.h"
#include "ui/window/PaintedText.h"

namespace
{
int roundedWidth (const juce::Font& font, const juce::String& text)
{
    return juce::roundToInt (font.getStringWidthFloat (text));
}

void drawBadge (juce::Graphics& g, juce::Rectangle<int> area, juce::uint32 fill, juce::uint32 outline)
{
    const auto box = area.toFloat();
    g.setColour (juce::Colour (fill));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colour (outline));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);
}
} // namespace

//==============================================================================
juce::Rectangle<int> ProgressOverlay::getPanelBounds() const
{
    int width = 360, height = 304;

    if (hasVisibleSponsorCard())
    {
        // The stored size is clamped here as well as in mouseDrag(), so the limits hold wherever
        // the value came from.
        width = juce::jlimit (360, 760, panelWidth);
        height = juce::jlimit (340, 640, panelHeight);
    }

    const int w = getWidth(), h = getHeight();

    // Before the component has a size there is nothing to centre in, so the panel sits at the
    // origin, unshrunk.
    if (w <= 0 || h <= 0)
        return { 0, 0, width, height };

    // Leaves 16 pixels free on either side but stops shrinking at 220. An overlay 300 wide gives a
    // panel of 268; one 200 wide gives 220, so the panel starts at x = -10 and runs past both
    // edges.
    width = juce::jmin (width, juce::jmax (w - 32, 220));
    height = juce::jmin (height, juce::jmax (h - 32, 220));
    return { w / 2 - width / 2, h / 2 - height / 2, width, height };
}

// The header takes 44 percent of the inner height, held between 146 and 196. A panel of 340 gives
// 137, raised to 146; one of 400 gives 164; one of 640 gives 269, cut to 196. In a low panel it is
// therefore the card that gives way, not the header.
juce::Rectangle<int> ProgressOverlay::getHeaderBounds (juce::Rectangle<int> panel) const
{
    const int hh = juce::jmax (0, juce::jlimit (146, 196, juce::roundToInt (juce::jmax (panel.getHeight() - 28, 0) * 0.44)));
    return { panel.getX() + 16, panel.getY() + 14, juce::jmax (panel.getWidth() - 32, 0), hh };
}

// The card gets what the header leaves. In a panel of 340 it runs from 170 to 322 below the
// panel's top, so it is 152 high. With 40 pixels or less to spare, which is the case up to a panel
// height of 228, the result is empty. hasVisibleSponsorCard() can still be true then, so callers
// must cope with an empty card.
juce::Rectangle<int> ProgressOverlay::getSponsorCardBounds (juce::Rectangle<int> panel) const
{
    const int top = panel.getY() + 14 + getHeaderBounds (panel).getHeight() + 10;
    const int bottom = panel.getHeight() < 29 ? panel.getY() + 10 : panel.getBottom() - 18;

    if (bottom <= top + 40)
        return {};

    return { panel.getX() + 16, top, juce::jmax (panel.getWidth() - 32, 0), bottom - top };
}

// The grip reaches 4 pixels across and 2 pixels down into the card's corner, so mouse code has to
// test the grip before the card.
juce::Rectangle<int> ProgressOverlay::getResizeGripBounds (juce::Rectangle<int> panel) const
{
    if (! hasVisibleSponsorCard())
        return {};

    return { panel.getRight() - 20, panel.getBottom() - 20, 18, 18 };
}

// Layout places the card's buttons in this area and painting puts the texts there, so a changed
// margin moves both together. An empty card gives an area of zero size.
juce::Rectangle<int> ProgressOverlay::cardContentBounds (juce::Rectangle<int> cardArea) const
{
    return { cardArea.getX() + 12,
             cardArea.getY() + 10,
             juce::jmax (cardArea.getWidth() - 24, 0),
             juce::jmax (cardArea.getHeight() - 20, 0) };
}

//==============================================================================
void ProgressOverlay::resized()
{
    const auto panel = getPanelBounds();

    // The form depends on state as well as size, so this must also run when the size is unchanged;
    // relayoutAndRepaint() does that.
    if (hasVisibleSponsorCard())
        layOutWithCard (panel);
    else
        layOutCompact (panel);
}

// Ring and texts are measured down from the title, while the button hangs from the bottom edge. In
// the 360 by 304 panel the ring's centre is 92 below the top, the stage text starts at 142, the
// detail text at 164 and the button at 260. A lower panel eats into the gap between text and
// button, where the tip is drawn.
void ProgressOverlay::layOutCompact (juce::Rectangle<int> r)
{
    const int iw = juce::jmax (r.getWidth() - 40, 0);
    const int ih = juce::jmax (r.getHeight() - 28, 0);
    const int th = juce::jmin (ih, 28);

    titleLabel.setFont (juce::Font (22.0f, juce::Font::bold));
    titleLabel.setBounds (r.getX() + 20, r.getY() + 14, iw, th);

    const int cx = r.getX() + r.getWidth() / 2;
    const int cy = r.getY() + 64 + th;
    spinnerBounds = juce::Rectangle<int> (cx - 45, cy - 45, 90, 90).toFloat();

    percentLabel.setFont (juce::Font (24.0f, juce::Font::bold));
    percentLabel.setBounds (cx - 37, cy - 25, 74, 50);

    // Both layouts set the alignment because they share these labels; without it the labels would
    // keep that of the previous form.
    for (auto* label : { &stageLabel, &detailLabel })
        label->setJustificationType (juce::Justification::centred);

    stageLabel.setBounds (cx - iw / 2, cy + 50, iw, 22);
    detailLabel.setBounds (cx - iw / 2, cy + 72, iw, 18);

    const int buttonWidth = state == OverlayState::songReady ? 176 : 116;
    actionButton.setBounds (cx - buttonWidth / 2, r.getBottom() - 44, buttonWidth, 32);

    for (auto* button : { &nextCardButton, &hideSponsorsButton, &exploreButton })
        button->setVisible (false);
}

// Shares out the header from the top down: rest is the height not yet spent, and the jmin calls
// stop a row from taking more than is left. A header of 146 gives 26 to the title and 6 to a gap,
// leaving 114; the button strip takes 32, leaving 82; another gap of 6 leaves 76 for the ring's
// row.
void ProgressOverlay::layOutWithCard (juce::Rectangle<int> r)
{
    const auto header = getHeaderBounds (r);
    const int x0 = header.getX();
    const int w = header.getWidth();
    const int hh = header.getHeight();

    const int th = juce::jmin (hh, 26);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setBounds (x0, r.getY() + 14, w, th);

    int rest = hh - th;
    const int g1 = juce::jmin (rest, 6);
    const int y0 = r.getY() + 14 + th + g1;
    rest -= g1;

    const int sh = juce::jmin (rest, 32);
    const int buttonWidth = state == OverlayState::songReady ? 186 : 122;
    // The final sh / 2 - 16 keeps the 32-pixel button centred on its strip even if the strip had
    // to be cut.
    actionButton.setBounds (x0 + w / 2 - buttonWidth / 2, y0 + rest - sh + sh / 2 - 16, buttonWidth, 32);
    rest -= sh;

    const int bh = rest - juce::jmin (rest, 6);
    // A row of 76 gives a ring of 74, and from a row of 88 the ring stays at 86. The larger
    // percent font below starts at a ring of 78, which takes a header of 150.
    const int s = juce::jlimit (62, 86, bh - 2);
    const int cw = juce::jmin (w, s + 8);
    const juce::Rectangle<int> ring (x0 + cw / 2 - s / 2, y0 + bh / 2 - s / 2, s, s);
    spinnerBounds = ring.toFloat();

    percentLabel.setFont (juce::Font (s >= 78 ? 22.0f : 18.0f, juce::Font::bold));
    percentLabel.setBounds (ring.getX() + 6, ring.getY() + 14, juce::jmax (s - 12, 0), juce::jmax (s - 28, 0));

    // With a header width of 328 and a ring of 74, the ring column is 82 and the gap 10, so the
    // texts start at 92 and are 236 wide.
    const int g = juce::jmin (w - cw, 10);
    const int tx = x0 + cw + g;
    const int tw = w - cw - g;
    const int yc = y0 + bh / 2;

    for (auto* label : { &stageLabel, &detailLabel })
        label->setJustificationType (juce::Justification::centredLeft);

    stageLabel.setBounds (tx, yc - 22, tw, 22);
    detailLabel.setBounds (tx, yc + 2, tw, 32);

    // The card's buttons sit in its content area: hide and next in the top row, Explore at the bottom.
    const auto c = cardContentBounds (getSponsorCardBounds (r));
    const int rowH = juce::jmin (c.getHeight(), 24);

    // The jmin calls let the buttons shrink to zero width when the card is empty, so they then
    // cover no point. In a content width of 304, hide spans 280 to 304 and next spans 252 to 276.
    const int b = juce::jmin (c.getWidth(), 24);
    hideSponsorsButton.setBounds (c.getRight() - b, c.getY(), b, 24);

    const int remaining = c.getWidth() - b - juce::jmin (c.getWidth() - b, 4);
    const int b2 = juce::jmin (remaining, 24);
    nextCardButton.setBounds (c.getX() + remaining - b2, c.getY(), b2, 24);

    const int ch = juce::jmin (c.getHeight() - rowH, 32);
    // The width follows the current button text, so updateSponsorControls() has to set that text
    // before this runs. A text 60 wide gives 88, raised to 112; long texts stop at 210 or at the
    // content width.
    const int labelWidth = roundedWidth (juce::Font (12.5f, juce::Font::bold), exploreButton.getButtonText()) + 28;
    const int exploreWidth = juce::jmin (juce::jmin (juce::jmax (labelWidth, 112), juce::jmin (210, c.getWidth())),
                                         c.getWidth());
    exploreButton.setBounds (c.getX(), c.getBottom() - ch + 1, exploreWidth, juce::jmax (ch - 2, 0));
}

//==============================================================================
void ProgressOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (OverlayColours::dimming));

    const auto r = getPanelBounds();
    g.setColour (juce::Colour (OverlayColours::shadow));
    // The shadow sticks out 2 pixels at the sides and 6 at the bottom. It has to be drawn before
    // the panel, which covers the rest of it.
    g.fillRoundedRectangle (juce::Rectangle<int> (r.getX() - 2, r.getY() + 2, r.getWidth() + 4, r.getHeight() + 4).toFloat(),
                            14.0f);
    g.setColour (juce::Colour (Palette::panelBackground));
    g.fillRoundedRectangle (r.toFloat(), 12.0f);
    g.setColour (juce::Colour (state == OverlayState::songReady ? OverlayColours::songReadyBorder : Palette::frameOutline));
    g.drawRoundedRectangle (r.toFloat(), 12.0f, 1.2f);

    paintRing (g);

    // A visible card takes precedence over the tip. Without a card, states other than running
    // leave the space empty.
    if (hasVisibleSponsorCard())
        paintSponsorCard (g, r);
    else if (state == OverlayState::running)
        paintTip (g, r);
}

void ProgressOverlay::paintRing (juce::Graphics& g) const
{
    const auto r = getPanelBounds();
    // Until a layout has set spinnerBounds, a ring of 92 near the top of the panel stands in.
    const auto q = spinnerBounds.isEmpty()
                       ? juce::Rectangle<int> (r.getX() + r.getWidth() / 2 - 46, r.getY() + 52, 92, 92).toFloat()
                       : spinnerBounds;
    const float stroke = q.getWidth() >= 82.0f ? 6.0f : 5.0f;

    g.setColour (juce::Colour (OverlayColours::ringTrack));
    g.drawEllipse (q.reduced (stroke), stroke);

    // In a ring of 90 this gives 39.6, close to the track's radius of 39 (90 less two strokes of
    // 6, halved), so the arc lies on the track.
    const float radius = juce::jmax (0.44f * q.getWidth(), 16.0f);
    const juce::PathStrokeType strokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto p = (float) juce::jlimit (0.0, 1.0, progress);
    constexpr auto halfPi = juce::MathConstants<float>::halfPi;

    // The arc covers p of a full turn; at or below 0.001 it is left out, as its rounded ends would
    // still show as a dot.
    if (p > 0.001f)
    {
        juce::Path arc;
        arc.addCentredArc (q.getCentreX(), q.getCentreY(), radius, radius, 0.0f, -halfPi,
                           -halfPi + juce::MathConstants<float>::twoPi * p, true);
        g.setColour (juce::Colour (state == OverlayState::songReady ? Palette::success
                                   : state == OverlayState::error   ? Palette::error
                                                                    : Palette::accent));
        g.strokePath (arc, strokeType);
    }

    // At the two ends of the range a quarter turn at spinnerPhase is drawn over the progress arc.
    // At 0.01 or 0.99 it shows, at 0.5 it does not.
    if (state == OverlayState::running && (p < 0.02f || p >= 0.985f))
    {
        juce::Path spinner;
        spinner.addCentredArc (q.getCentreX(), q.getCentreY(), radius, radius, 0.0f, spinnerPhase,
                               spinnerPhase + halfPi, true);
        g.setColour (juce::Colour (OverlayColours::spinner));
        g.strokePath (spinner, strokeType);
    }
}

void ProgressOverlay::paintTip (juce::Graphics& g, juce::Rectangle<int> r) const
{
    // Relies on the compact layout having run. In the 304-high panel the detail text ends at 182
    // and the button starts at 260, which leaves 260 - 190 - 8 = 62. A panel of 220 gives -22, so
    // the tip is dropped.
    const int top = detailLabel.getBottom() + 8;
    const int avail = actionButton.getY() - top - 8;

    if (avail < 26)
        return;

    const juce::Rectangle<int> box (r.getX() + 18, top, r.getWidth() - 36, avail);
    g.setColour (juce::Colour (OverlayColours::tipBox));
    g.fillRoundedRectangle (box.toFloat(), 6.0f);
    g.setColour (juce::Colour (OverlayColours::tipOutline));
    g.drawRoundedRectangle (box.toFloat(), 6.0f, 1.0f);

    g.setColour (juce::Colour (Palette::secondaryText));
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    UI::PaintedText::drawFitted (g, currentStudioTip(),
                      { r.getX() + 28, top + 4, juce::jmax (r.getWidth() - 56, 0), juce::jmax (avail - 8, 0) },
                      juce::Justification::centred,
                      2,
                      0.92f);
}

// Call this only while hasVisibleSponsorCard() holds, as paint() does, because currentCardIndex is
// used here without a check.
void ProgressOverlay::paintSponsorCard (juce::Graphics& g, juce::Rectangle<int> r) const
{
    const auto s = getSponsorCardBounds (r);

    if (s.isEmpty())
        return;

    const auto& card = cards[(size_t) currentCardIndex];
    const bool active = hoveringSponsorCard || resizing;

    g.setColour (juce::Colour (OverlayColours::cardButton));
    // A one-pixel divider halfway down the 10-pixel gap between header and card.
    g.fillRect (s.getX(), s.getY() - 5, s.getWidth(), 1);

    const auto fill = juce::Colour (OverlayColours::cardFill);
    g.setColour (hoveringSponsorCard ? fill.brighter (0.05f) : fill);
    g.fillRoundedRectangle (s.toFloat(), 10.0f);
    g.setColour (juce::Colour (hoveringSponsorCard ? OverlayColours::cardHoverOutline : OverlayColours::cardOutline));
    g.drawRoundedRectangle (s.toFloat(), 10.0f, 1.0f);

    const auto c = cardContentBounds (s);
    const int rowH = juce::jmin (c.getHeight(), 24);
    // Keeps 58 pixels free at the right for the next and hide buttons: 24 + 4 + 24 makes 52, plus
    // 6 of clearance. A content width of 304 leaves 246 for badge, name and counter.
    const int a = c.getWidth() - juce::jmin (c.getWidth(), 58);

    // Disclosure badge
    const auto disclosure = normaliseDisclosureLabel (card.disclosure_label);
    const juce::Font badgeFont (10.5f, juce::Font::bold);
    // Text width plus 16, but at least 68 and no more than the row has. A text of 70 gives 86, so
    // 160 of the 246 remain.
    const int w1 = juce::jmin (
        juce::jmax (68, juce::jmin (roundedWidth (badgeFont, disclosure) + 16, juce::jmax (a - 10, 68))), a);
    const juce::Rectangle<int> badge (c.getX(), c.getY() + 2, w1, juce::jmax (rowH - 4, 0));
    drawBadge (g, badge, OverlayColours::badgeFill, OverlayColours::badgeOutline);
    g.setColour (juce::Colour (Palette::primaryText));
    g.setFont (badgeFont);
    UI::PaintedText::draw (g, disclosure, badge, juce::Justification::centred, true);
    int rest = a - w1;

    // Rotation counter, right-aligned in what is left of the row
    const auto counter = sponsorCounterText();
    const juce::Font counterFont (10.5f, juce::Font::plain);
    const int counterWidth = roundedWidth (counterFont, counter);

    // The counter is reserved before the name and is left out whole if it does not fit. A counter
    // of 60 needs 72 and takes 68, so 92 of the 160 remain.
    if (rest >= counterWidth + 12)
    {
        const int w2 = juce::jmin (counterWidth + 8, rest);
        g.setColour (juce::Colour (Palette::secondaryText));
        g.setFont (counterFont);
        UI::PaintedText::draw (g, counter, c.getX() + w1 + rest - w2, c.getY(), w2, rowH, juce::Justification::centredRight, true);
        rest -= w2;
    }

    if (card.sponsor_name.isNotEmpty() && rest > 48)
    {
        const juce::Font nameFont (11.0f, juce::Font::bold);
        // With 92 left the name may take 84; after its 8-pixel offset it then ends where the
        // counter's box begins.
        const int w3 = juce::jmin (roundedWidth (nameFont, card.sponsor_name) + 16, rest - 8);
        const juce::Rectangle<int> name (c.getX() + w1 + 8, c.getY() + 2, juce::jmax (w3, 0), juce::jmax (rowH - 4, 0));
        drawBadge (g, name, OverlayColours::nameFill, Palette::frameOutline);
        g.setColour (juce::Colour (OverlayColours::nameText));
        g.setFont (nameFont);
        UI::PaintedText::draw (g, card.sponsor_name, name, juce::Justification::centred, true);
    }

    // Headline and body above the strip the Explore button keeps free
    const int gap = juce::jmin (c.getHeight() - rowH, 8);
    const int y = c.getY() + rowH + gap;
    // The last 32 pixels belong to the Explore button and must match the strip in
    // layOutWithCard(). A content height of 132 leaves 132 - 24 - 8 - 32 = 68: the headline takes
    // 20, a gap 4, and the body 44, which allows two lines.
    const int h = c.getHeight() - rowH - gap - juce::jmin (c.getHeight() - rowH - gap, 32);
    const int hh2 = juce::jmin (h >= 76 ? 24 : 20, h);
    g.setColour (juce::Colour (Palette::primaryText));
    g.setFont (juce::Font (14.5f, juce::Font::bold));
    UI::PaintedText::drawFitted (g, card.headline, { c.getX(), y, c.getWidth(), hh2 }, juce::Justification::centredLeft, 1, 0.9f);

    const int g2 = juce::jmin (h - hh2, 4);
    const int bodyHeight = h - hh2 - g2;

    if (bodyHeight >= 18 && card.body.isNotEmpty())
    {
        g.setColour (juce::Colour (Palette::secondaryText));
        g.setFont (juce::Font (12.0f, juce::Font::plain));
        UI::PaintedText::drawFitted (g, card.body,
                          { c.getX(), y + hh2 + g2, c.getWidth(), bodyHeight },
                          juce::Justification::topLeft,
                          bodyHeight >= 54 ? 3 : 2,
                          0.92f);
    }

    // Rotation bar along the card's bottom edge
    const juce::Rectangle<float> bar ((float) s.getX() + 10.0f,
                                      (float) s.getBottom() - 3.0f,
                                      (float) juce::jmax (s.getWidth() - 20, 0),
                                      2.0f);

    if (bar.getWidth() > 4.0f)
    {
        g.setColour (juce::Colour (OverlayColours::rotationTrack));
        g.fillRoundedRectangle (bar, 1.0f);
        // currentRotationMs() is at least 30000, so the division cannot meet zero. After 15000 of
        // 30000 the bar is half full.
        const auto f = juce::jlimit (0.0f, 1.0f, (float) cardRotationMs / (float) currentRotationMs());

        if (bar.getWidth() * f > 0.5f)
        {
            g.setColour (juce::Colour (active ? OverlayColours::rotationActive : OverlayColours::rotationIdle));
            g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * f), 1.0f);
        }
    }

    g.setColour (juce::Colour (OverlayColours::grip));

    // Three diagonals across the panel's corner, not the card's; they span 1, 5 and 9 pixels.
    for (int i = 0; i < 3; ++i)
        g.drawLine ((float) (r.getRight() - 5 - 4 * i),
                    (float) (r.getBottom() - 4),
                    (float) (r.getRight() - 4),
                    (float) (r.getBottom() - 5 - 4 * i),
                    1.2f);
}
