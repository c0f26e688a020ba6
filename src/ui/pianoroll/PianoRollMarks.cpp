/*
 * Draws the marks around the notes and supplies the texts and bounds they need. The hover box is
 * built in steps: the text comes from the hovered note, the bounds from the text and pointer, and
 * the painter uses both. An empty text yields empty bounds, which stops the painting. For lanes,
 * the row names and the scroll indicator share the lane's key range, and both are placed within
 * the stretch of the lane that its viewport shows.
 */
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/pianoroll/PianoRollKeys.h"

#include "ui/Palette.h"
#include "ui/window/PaintedText.h"

#include <cmath>
#include <sstream>

// What the roll draws beside its notes: the loop brackets, the hover box, and in a lane the row
// names and the key scroll indicator.
namespace
{
constexpr int headerHeight = 30, barThickness = 12;
constexpr juce::uint32 background = Palette::windowBackground, whiteRow = Palette::panelBackground,
                       lines = Palette::frameOutline, dimText = Palette::secondaryText, text = Palette::primaryText,
                       loopMarker = 0xd900bcd4;

using UI::PianoRollKeys::noteName;
} // namespace

void PianoRollComponent::paintLoopMarkers (juce::Graphics& g) const
{
    if (!(loopStartSeconds >= 0.0 && loopStartSeconds < loopEndSeconds))
        return;

    const bool barsShown = !embedded && !stemInspectorDocked;
    // Both ends are clamped to the visible width, so a range that runs off one side keeps a
    // bracket at the edge. A range wholly out of view ends up with left at or past right and is
    // dropped.
    const float left = juce::jmax ((float) getKeyboardWidth(), timeToX (loopStartSeconds));
    const float right = juce::jmin ((float) (barsShown ? getWidth() - barThickness : getWidth()), timeToX (loopEndSeconds));

    if (!(left < right))
        return;

    // Brackets at both ends of the range, opening towards its inside.
    const float top = embedded ? 0.0f : (float) headerHeight;
    g.setColour (juce::Colour (loopMarker));
    g.fillRect (left, top, 2.0f, 8.0f);
    g.fillRect (left, top, 5.0f, 2.0f);
    g.fillRect (left, top + 8.0f, 5.0f, 2.0f);
    g.fillRect (right - 2.0f, top, 2.0f, 8.0f);
    g.fillRect (right - 5.0f, top, 5.0f, 2.0f);
    g.fillRect (right - 5.0f, top + 8.0f, 5.0f, 2.0f);
}

juce::String PianoRollComponent::getHoverText() const
{
    const auto* n = getHoveredNote();

    if (n == nullptr)
        return {};

    auto label = getKeyLabel (n->note);

    // Adds the pitch to a drum or pad name, as in "Kick (C2)" for note 36. A label that already is
    // the note name is not repeated.
    if ((drumLanes || samplePadLanes) && label != noteName (n->note))
        label << " (" << noteName (n->note) << ")";

    // The stream's default format gives six significant digits without trailing zeros: a quarter
    // second reads "250ms", a third "333.333ms".
    std::ostringstream milliseconds;
    milliseconds << (n->endSeconds - n->startSeconds) * 1000.0;
    return label + " | Vel: " + juce::String (n->velocity) + " | " + formatBarsBeatsTicks (n->startSeconds) + " | "
           + juce::String (milliseconds.str()) + "ms";
}

juce::Rectangle<int> PianoRollComponent::getHoverBoxBounds() const
{
    const auto text = getHoverText();

    if (text.isEmpty())
        return {};

    const int textWidth = (int) std::ceil (juce::Font (12.0f).getStringWidthFloat (text));
    // Six pixels of padding on each side, which paintHoverTooltip takes off again when it places
    // the text.
    const int boxWidth = textWidth + 12;
    const int edge = embedded || stemInspectorDocked ? getWidth() : getWidth() - barThickness;
    int x = (int) (lastPosition.x + 10.0f);

    // Moves the box back inside: with the edge at 800, a width of 120 and the pointer at 700, 710
    // + 120 is too far, so x becomes 675.
    if (x + boxWidth > edge)
        x = edge - boxWidth - 5;

    int y = (int) (lastPosition.y - 25.0f);

    // Too close to the top, the box goes below the pointer instead: a pointer at 10 gives -15,
    // then 25.
    if (y < 0)
        y = (int) (lastPosition.y + 15.0f);

    return { x, y, boxWidth, 20 };
}

void PianoRollComponent::paintHoverTooltip (juce::Graphics& g) const
{
    const auto box = getHoverBoxBounds();

    if (box.isEmpty())
        return;

    g.setColour (juce::Colour (whiteRow));
    g.fillRoundedRectangle (box.toFloat(), 4.0f);
    g.setColour (juce::Colour (lines));
    g.drawRoundedRectangle (box.toFloat(), 4.0f, 1.0f);
    g.setColour (juce::Colour (text));
    g.setFont (juce::Font (12.0f));
    UI::PaintedText::draw (g, getHoverText(), box.getX() + 6, box.getY(), box.getWidth() - 12, 20, juce::Justification::centredLeft, false);
}

void PianoRollComponent::paintLaneScrollIndicator (juce::Graphics& g) const
{
    // A lane whose key range holds more rows than it shows tells where its rows are.
    int low = 0, high = 0;
    keyRangeBounds (low, high);
    const float h = (float) getHeight();
    const float rows = (float) (high - low + 1);
    const float visibleRows = juce::jmin (h / juce::jmax (getRowHeight(), 1.0f), rows);

    // The half row of slack keeps the indicator away when rounding alone makes the lane look a
    // little short.
    if (getWidth() <= 80 || getHeight() <= 24 || !(rows - 0.5f > visibleRows))
        return;

    const float right = (float) getVisibleLaneSpan().getEnd();
    g.setColour (juce::Colour (background).withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (right - 7.0f, 4.0f, 4.0f, h - 8.0f, 2.0f);

    // 22 of 88 rows on a 100-pixel track give a 25-pixel thumb; 14 is the least.
    const float thumb = juce::jmax (juce::jlimit (0.1f, 1.0f, visibleRows / rows) * (h - 8.0f), 14.0f);
    const float top = juce::jlimit ((float) low, (float) high, (float) centreKey + visibleRows / 2.0f);
    // The share of hidden rows above the view. For keys 21 to 108 with 22 rows around key 64, the
    // top is 75 and f is 33 / 66 = 0.5.
    const float f = juce::jlimit (0.0f, 1.0f, ((float) high - top) / juce::jmax (rows - visibleRows, 1.0f));
    g.setColour (juce::Colour (dimText).withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (right - 7.0f, 4.0f + (h - 8.0f - thumb) * f, 4.0f, thumb, 2.0f);
}

PianoRollComponent::LaneRowLabel PianoRollComponent::getLaneRowLabel (int key) const
{
    int low = 0, high = 0;
    keyRangeBounds (low, high);
    const bool isC = key % 12 == 0;

    if (samplePadLanes)
    {
        const int slot = juce::jlimit (0, 15, slotForTrack (activeTrack >= 0 ? activeTrack : lastEditTrack));
        const bool padRow = engine.getPads().getPadSampler (slot).findPadByNote (key) >= 0;

        // Pads and Cs are prominent; the range's two end keys are named but drawn fainter.
        if (padRow || isC || key == low || key == high)
            return { getKeyLabel (key), padRow || isC };

        return {};
    }

    if (drumLanes)
    {
        if (const auto drum = gmDrumName (key); drum.isNotEmpty())
            return { drum, isC };

        return isC ? LaneRowLabel { noteName (key), true } : LaneRowLabel {};
    }

    if (isC || key == low || key == high)
        return { noteName (key), isC };

    return {};
}

juce::Range<int> PianoRollComponent::getVisibleLaneSpan() const
{
    const juce::Range<int> whole (0, getWidth());

    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
        if (auto* viewed = viewport->getViewedComponent())
        {
            // The view area is in the viewed component's coordinates, so it is converted before
            // being cut to this lane's width.
            const auto shown = getLocalArea (viewed, viewport->getViewArea());
            return whole.getIntersectionWith ({ shown.getX(), shown.getRight() });
        }

    return whole;
}
