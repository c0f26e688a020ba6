/*
 * Draws one chat card from top to bottom with a pen made of y and remaining: each band taken moves
 * y down and shrinks remaining by the same amount. paint draws the frame, header, body and detail
 * box, and hands both values by reference to paintTools and paintStatusLines, so the order of the
 * calls is the order on screen. A card too short for its content loses height from the lowest
 * bands first. The body layout and its width are what painting stores on the card; the rest is
 * worked out anew each time.
 */
#include "ui/prompt/ChatMessageCard.h"

#include "ui/Palette.h"
#include "ui/prompt/ChatCardLabels.h"
#include "ui/prompt/ChatCardText.h"
#include "ui/window/PaintedText.h"

// How a card paints itself: its frame by role, header, body, tool activities, detail box, gate
// badge, audit line, proposal box and usage line. Painting only draws what the card holds.

namespace
{
// The background fills the card, the outline is its border, and the accent colours both the bar at
// the left edge and the header text.
struct RoleColours
{
    juce::Colour background, outline, accent;
};

RoleColours coloursFor (int role, bool pendingProposal)
{
    // The literals are ARGB, so 0x29007acc is a blue at 41/255, about 16 percent, and whatever
    // lies behind the card shows through. pendingProposal matters for role 4 alone; role 1 and
    // unknown numbers take the default colours.
    switch (role)
    {
        case 0: return { juce::Colour (0x29007acc), juce::Colour (0x73007acc), juce::Colour (0xff1e90ff) };
        case 2: return { juce::Colour (0xff2f2f30), juce::Colour (0x734caf50), juce::Colour (Palette::success) };
        case 3: return { juce::Colour (0xff2d2d2e), juce::Colour (Palette::frameOutline), juce::Colour (0xffe67e22) };
        case 4:
            return pendingProposal
                       ? RoleColours { juce::Colour (0xff303036), juce::Colour (0xbf9b59b6), juce::Colour (0xff9b59b6) }
                       : RoleColours { juce::Colour (0xff303036), juce::Colour (Palette::frameOutline),
                                       juce::Colour (Palette::secondaryText) };
        default:
            return { juce::Colour (Palette::trackBackground), juce::Colour (Palette::frameOutline),
                     juce::Colour (Palette::accent) };
    }
}

/** Takes a band of `height` from the pen, as much as is left. */
juce::Rectangle<int> takeBand (int x0, int cw, int& y, int& remaining, int height)
{
    // With 10 pixels left, a request for 16 gives a band 10 high and leaves 0, after which further
    // bands are empty but still valid to draw into.
    const int h = juce::jmin (remaining, height);
    const juce::Rectangle<int> band (x0, y, cw, h);
    y += h;
    remaining -= h;
    return band;
}

void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font,
               juce::Colour colour)
{
    // The font and colour stay set on g afterwards, so code that fills or outlines a shape after
    // this call has to set its own colour first.
    g.setFont (font);
    g.setColour (colour);
    UI::PaintedText::draw (g, text, area, juce::Justification::centredLeft, true);
}
} // namespace

void PromptPanel::ChatMessageCard::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto colours = coloursFor (role, hasProposal && isProposalPending (proposal));

    g.setColour (colours.background);
    g.fillRoundedRectangle (2.0f, 1.5f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 3.0f), 7.0f);
    g.setColour (colours.outline);
    // The outline sits half a pixel inside the fill, so its one-pixel stroke covers whole pixels
    // along the edge instead of straddling two.
    g.drawRoundedRectangle (2.5f, 2.0f, juce::jmax (0.0f, w - 5.0f), juce::jmax (0.0f, h - 4.0f), 7.0f, 1.0f);
    g.setColour (colours.accent);
    g.fillRoundedRectangle (3.0f, 6.5f, 3.0f, juce::jmax (0.0f, h - 3.0f) - 10.0f, 1.5f);

    const int inner = juce::jmax (0, getWidth() - 20);
    // The text column starts 4 pixels further in to clear the accent bar. A card 300 wide gives
    // inner 280, x0 14 and cw 276; at 20 or less, cw is 0.
    const int x0 = 10 + juce::jmin (4, inner);
    const int cw = inner - juce::jmin (4, inner);
    const auto m = computeMetrics (getWidth());
    // Six pixels stay free at the top and at the bottom, so a card 100 high has 88 to hand out.
    int y = 6, remaining = juce::jmax (0, getHeight() - 12);

    drawLine (g, headerText + (isStreaming ? "  [Streaming...]" : ""), takeBand (x0, cw, y, remaining, 16),
              juce::Font (11.5f, juce::Font::bold), colours.accent);

    const auto body = takeBand (x0, cw, y, remaining, m.bodyHeight);

    if (bodyText.isNotEmpty() && ! body.isEmpty())
    {
        // The text is never wrapped narrower than 40 pixels; on a slimmer card the clip below cuts
        // off what sticks out.
        const int wrap = juce::jmax (40, cw);

        // Width is the sole key of the kept layout. Code that changes bodyText must also reset
        // bodyLayoutWidth, or the old text goes on being drawn at an unchanged width.
        if (bodyLayoutWidth != wrap)
        {
            bodyLayout = layoutCardText (bodyText, 12.0f, juce::Colour (Palette::primaryText), wrap);
            bodyLayoutWidth = wrap;
        }

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (body);

        // The layout is kept between paints and draws only the lines inside the clip.
        bodyLayout.draw (g, body.toFloat());
    }

    takeBand (x0, cw, y, remaining, 4);
    paintTools (g, x0, cw, y, remaining);

    if (detailText.isNotEmpty())
    {
        takeBand (x0, cw, y, remaining, 3);
        // From here the text is inset by 6 pixels at the sides and 5 above and below, which is why
        // it wraps at cw - 12.
        const auto box = takeBand (x0, cw, y, remaining, m.detailBoxHeight).toFloat();
        g.setColour (juce::Colour (0xbf1e1e1e));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (juce::Colour (Palette::frameOutline));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);

        const juce::Rectangle<float> text (box.getX() + 6.0f, box.getY() + 5.0f, juce::jmax (0.0f, cw - 12.0f),
                                           juce::jmax (0.0f, box.getHeight() - 10.0f));
        // The saved state ends with this block, so the clip is lifted before the status lines are
        // painted.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (text.toNearestInt());
        layoutCardText (detailText, 11.2f, juce::Colour (Palette::secondaryText), juce::jmax (40, cw - 12))
            .draw (g, text);
        takeBand (x0, cw, y, remaining, 3);
    }

    paintStatusLines (g, x0, cw, y, remaining);
}

void PromptPanel::ChatMessageCard::paintTools (juce::Graphics& g, int x0, int cw, int& y, int& remaining) const
{
    if (toolActivities.empty())
        return;

    // This row is taken even when the list is collapsed, because the button that expands it sits
    // there.
    takeBand (x0, cw, y, remaining, 22); // the toggle button covers this row

    if (! toolActivitiesExpanded)
        return;

    // Three activities ask for 6 + 57 = 63 pixels: 3 above the rows, 19 for each row and 3 below.
    const auto box = takeBand (x0, cw, y, remaining, 6 + 19 * (int) toolActivities.size());
    g.setColour (juce::Colour (0xa61e1e1e));
    g.fillRoundedRectangle (box.toFloat(), 5.0f);
    g.setColour (juce::Colour (0xbf3f3f46));
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 5.0f, 1.0f);

    const juce::Font font (11.0f, juce::Font::bold);
    const int rowWidth = juce::jmax (0, cw - 12);
    int rowY = box.getY() + 3;

    for (const auto& activity : toolActivities)
    {
        // A box cut short shows what fits. At 30 pixels high the first row gets 19, the second 8,
        // and the third gets 0 and ends the loop.
        const int rowHeight = juce::jmin (19, box.getBottom() - rowY);

        if (rowHeight <= 0)
            break;

        // Error and denied share the failure mark and colour. Running has its own mark but the
        // success colour, and other status texts are shown as [ok].
        const bool failed = activity.status == "error" || activity.status == "denied";
        const int mark = juce::jmin (28, rowWidth);
        drawLine (g, failed ? "[!]" : activity.status == "running" ? "[..]" : "[ok]",
                  { x0 + 6, rowY, mark, rowHeight }, font,
                  juce::Colour (failed ? Palette::error : Palette::success));

        auto text = activity.title;

        if (activity.summary.isNotEmpty())
            text << ": " << activity.summary;

        // An elapsed time of zero is left out, so no "(0ms)" is shown.
        if (activity.elapsedMs > 0)
            text << " (" << activity.elapsedMs << "ms)";

        drawLine (g, text, { x0 + 6 + mark, rowY, rowWidth - mark, rowHeight }, font,
                  juce::Colour (Palette::secondaryText));
        rowY += rowHeight;
    }
}

void PromptPanel::ChatMessageCard::paintStatusLines (juce::Graphics& g, int x0, int cw, int& y, int& remaining) const
{
    const juce::Font small (10.5f);

    if (hasDiagnostics)
    {
        takeBand (x0, cw, y, remaining, 3);
        const auto band = takeBand (x0, cw, y, remaining, 21);
        // A failed hard gate decides the colour whatever the faults are; a passed gate is green
        // only when the fault list is empty, and a warning otherwise.
        const auto c = juce::Colour (! diagnostics.hardGatePassed  ? Palette::error
                                     : diagnostics.faults.empty() ? Palette::success
                                                                  : Palette::warning);
        const juce::Font bold (11.0f, juce::Font::bold);
        // A visible repair button shares this row, so 64 pixels at the right are kept free for it.
        const int reserved = repairButton != nullptr && repairButton->isVisible() ? 64 : 0;
        // The badge fits its text plus 16, limited by the free width, and is at least 88 wide.
        // With cw 276 and the button visible the limit is 212: text 100.3 wide gives 117, and text
        // 40 wide is raised to 88.
        const int badge = juce::jmax (88, juce::jmin ((int) std::ceil (bold.getStringWidthFloat (gateBadgeText)) + 16,
                                                      juce::jmax (0, cw - reserved)));
        const juce::Rectangle<float> pill ((float) x0, (float) band.getY(), (float) badge, (float) band.getHeight());
        // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous with
        // the float one, which takes 0 to 1.
        g.setColour (c.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (pill, 4.0f);
        g.setColour (c.withAlpha ((juce::uint8) 0xcc));
        g.drawRoundedRectangle (pill.reduced (0.5f), 4.0f, 1.0f);
        drawLine (g, gateBadgeText,
                  { x0 + 6, band.getY() + 1, juce::jmax (0, badge - 12), juce::jmax (0, band.getHeight() - 2) }, bold,
                  c.brighter (0.35f));

        if (diagnosticsSummary.isNotEmpty())
            drawLine (g, diagnosticsSummary, takeBand (x0, cw, y, remaining, 15), small,
                      juce::Colour (Palette::secondaryText));
    }

    if (auditLine.isNotEmpty())
        drawLine (g, auditLine, takeBand (x0, cw, y, remaining, 15), small, juce::Colour (Palette::secondaryText));

    if (hasProposal)
    {
        if (const int n = proposalLineCount(); n >= 1)
        {
            takeBand (x0, cw, y, remaining, 3);
            // At most eight changes are listed. Ten changes give a box of 8 * 15 + 8 = 128 pixels,
            // and the last two are not drawn.
            const int shown = juce::jmin (n, 8);
            const auto box = takeBand (x0, cw, y, remaining, shown * 15 + 8);
            g.setColour (juce::Colour (0xff1a1a1f));
            g.fillRoundedRectangle (box.toFloat(), 5.0f);
            g.setColour (juce::Colour (0xd93f3f46));
            g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 5.0f, 1.0f);

            // The rows below keep their full 15 pixels even if the box was cut short, so the clip
            // keeps them from spilling under it. The matching restoreState must follow the loop.
            g.saveState();
            g.reduceClipRegion (box);

            // The loop indexes fieldChanges directly, so proposalLineCount must not report more
            // lines than there are entries.
            for (int i = 0; i < shown; ++i)
                drawLine (g, formatProposalChange (proposal.fieldChanges[(size_t) i]),
                          { x0 + 7, box.getY() + 4 + 15 * i, juce::jmax (0, cw - 14), 15 }, juce::Font (11.0f),
                          juce::Colour (Palette::primaryText));

            g.restoreState();
        }

        // The score line does not depend on the box, so a proposal with scores but no listed
        // changes still shows it.
        if (proposal.hasScores)
        {
            takeBand (x0, cw, y, remaining, 2);
            drawLine (g, formatParetoLine (proposal), takeBand (x0, cw, y, remaining, 15),
                      juce::Font (10.5f, juce::Font::bold), juce::Colour (0xff00d4aa));
        }
    }

    if (usageLine.isNotEmpty())
    {
        takeBand (x0, cw, y, remaining, 2);
        drawLine (g, usageLine, takeBand (x0, cw, y, remaining, 15), small,
                  juce::Colour (Palette::secondaryText).withAlpha ((juce::uint8) 0xd9));
    }
}
