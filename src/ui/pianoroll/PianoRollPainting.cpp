#include "ui/pianoroll/PianoRollComponent.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
constexpr int headerHeight = 30, rulerBottom = 54, barThickness = 12;
constexpr juce::uint32 background = Palette::windowBackground, whiteRow = Palette::panelBackground,
                       keyColumn = Palette::trackBackground, headerStrip = 0xff303036,
                       lines = Palette::frameOutline, dimText = Palette::secondaryText, text = Palette::primaryText,
                       playhead = Palette::accent, loopColour = 0xff00bcd4;

bool isBlackKey (int note)
{
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

/** A note box with its outline, on whole pixels: two plain rectangles rather than a rounded path
    per note, since a dense view has thousands of notes on screen. */
void drawNoteBox (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill, juce::Colour outline)
{
    const int x = juce::roundToInt (box.getX()), y = juce::roundToInt (box.getY());
    const int w = juce::jmax (juce::roundToInt (box.getRight()) - x, 2);
    const int h = juce::jmax (juce::roundToInt (box.getBottom()) - y, 2);

    if (w > 2 && h > 2)
    {
        g.setColour (outline);
        g.fillRect (x, y, w, h);
        g.setColour (fill);
        g.fillRect (x + 1, y + 1, w - 2, h - 2);
        return;
    }

    g.setColour (fill);
    g.fillRect (x, y, w, h);
}

juce::String noteName (int note)
{
    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
}
} // namespace

void PianoRollComponent::paint (juce::Graphics& g)
{
    if (stemInspectorDocked && !embedded)
    {
        g.fillAll (juce::Colour (background));
        paintHeaderStrip (g);
        return;
    }

    paintBackgroundRows (g);

    if (!embedded)
        paintGridLines (g);

    const auto area = getNoteArea();

    if (loopStartSeconds >= 0.0 && loopStartSeconds < loopEndSeconds && !area.isEmpty())
    {
        const float left = juce::jmax ((float) area.getX(), timeToX (loopStartSeconds));
        const float right = juce::jmin ((float) area.getRight(), timeToX (loopEndSeconds));

        if (right > left)
        {
            g.setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x1a));
            g.fillRect (left, (float) area.getY(), right - left, (float) area.getHeight());
            g.setColour (juce::Colour (loopColour).withAlpha ((juce::uint8) 0x99));
            g.fillRect (left, (float) area.getY(), 2.0f, (float) area.getHeight());
            g.fillRect (right - 2.0f, (float) area.getY(), 2.0f, (float) area.getHeight());
        }
    }

    paintNotes (g);

    if (lassoActive)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.fillRect (lasso);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.drawRect (lasso, 1);
    }

    if (!embedded)
    {
        paintKeyboard (g);
        paintRuler (g);
    }

    paintPlayhead (g);

    if (!embedded)
    {
        paintHeaderStrip (g);
        g.setColour (juce::Colour (keyColumn));
        g.fillRect (0, getHeight() - barThickness, getKeyboardWidth(), barThickness);
        g.setColour (juce::Colour (headerStrip));
        g.fillRect (getWidth() - barThickness, getHeight() - barThickness, barThickness, barThickness);
        g.fillRect (getWidth() - barThickness, headerHeight, barThickness, rulerBottom - headerHeight);
        g.setColour (juce::Colour (lines));
        g.drawHorizontalLine (getHeight() - barThickness, 0.0f, (float) getWidth());
        g.drawVerticalLine (getWidth() - barThickness, (float) headerHeight, (float) getHeight());
    }
}

void PianoRollComponent::paintBackgroundRows (juce::Graphics& g) const
{
    g.fillAll (juce::Colour (background));
    const auto area = getNoteArea();

    if (area.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);

    int low = 0, high = 0;
    keyRangeBounds (low, high);
    const float row = getRowHeight();
    const int count = (int) std::floor (area.getHeight() / row) + 3;

    for (int key = centreKey - count / 2; key <= centreKey + count / 2 + 1; ++key)
    {
        if (key < low || key > high)
            continue;

        const auto colour = juce::Colour (whiteRow);
        g.setColour (isBlackKey (key) ? colour.darker (0.1f) : colour);
        g.fillRect (area.getX(), (int) keyToY (key), area.getWidth(), (int) std::ceil (row));
    }

    if (embedded && row >= 9.0f)
    {
        g.setFont (juce::Font (juce::jmin (row - 1.5f, 9.5f)));

        for (int key = juce::jmax (low, centreKey - count / 2); key <= juce::jmin (high, centreKey + count / 2 + 1); ++key)
        {
            const bool isC = key % 12 == 0;

            if (!isC && key != low && key != high)
                continue;

            g.setColour (juce::Colour (dimText).withAlpha (isC ? 0.68f : 0.45f));
            g.drawText (noteName (key), juce::Rectangle<float> (4.0f, keyToY (key), 56.0f, row),
                        juce::Justification::centredLeft, true);
        }
    }
}

void PianoRollComponent::paintGridLines (juce::Graphics& g) const
{
    const auto area = getNoteArea();

    if (bpm <= 0 || area.getWidth() < 1 || area.getHeight() < 1)
        return;

    const int d = getGridDivision();
    const double spb = 60.0 / bpm;
    const auto first = (juce::int64) juce::jmax (std::floor (juce::jmax (scrollSeconds, 0.0) / spb * d) - 2.0 * d, 0.0);
    const auto last = (juce::int64) std::ceil ((scrollSeconds + area.getWidth() / (zoom * 100.0)) / spb * d) + 2 * d;
    const auto colour = juce::Colour (lines);

    for (auto i = first; i <= last; ++i)
    {
        const float x = timeToX ((double) i / d * spb);

        if (x < (float) area.getX() || x >= (float) area.getRight())
            continue;

        const float alpha = i % (4 * d) == 0 ? 0.6f : (i % d == 0 ? 0.25f : 0.12f);
        g.setColour (colour.withAlpha (alpha));
        g.fillRect ((int) x, area.getY(), 1, area.getHeight());
    }
}

void PianoRollComponent::paintNotes (juce::Graphics& g) const
{
    const auto area = getNoteArea();

    if (area.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);

    const float row = getRowHeight();
    const float areaLeft = (float) area.getX(), areaRight = (float) area.getRight();
    const float areaTop = (float) area.getY(), areaBottom = (float) area.getBottom();

    // The note mappings with their terms taken out of the loops over every cached note.
    const double originTime = embedded ? 0.0 : scrollSeconds, pixelsPerSecond = 100.0 * zoom;
    const float originX = (float) getKeyboardWidth(), middle = areaTop + (float) area.getHeight() * 0.5f;
    const auto xOf = [&] (double t) { return (float) ((t - originTime) * pixelsPerSecond) + originX; };
    const auto yOf = [&] (int key) { return row * (float) (centreKey - key) + middle; };
    const auto visibleX = [&] (const NoteEntry& n, float& left, float& right)
    {
        left = xOf (n.startSeconds);
        right = juce::jmax (xOf (n.endSeconds), left + 2.0f);
        left = juce::jmax (left, areaLeft);
        return right >= areaLeft && left < areaRight;
    };

    if (!embedded && activeTrack >= 0 && ghostNotes)
    {
        for (const auto& n : notes)
        {
            if (n.track == activeTrack || !isTrackVisible (n.track))
                continue;

            float left = 0.0f, right = 0.0f;
            const float y = yOf (n.note) + 1.5f;

            if (y > areaBottom || y + row < areaTop || !visibleX (n, left, right))
                continue;

            const auto colour = getTrackColour (n.track).interpolatedWith (juce::Colour (dimText), 0.55f);
            const juce::Rectangle<float> box (left, y, right - left, juce::jmax (row - 3.0f, 2.0f));
            drawNoteBox (g, box, colour.withAlpha ((juce::uint8) 0x29), colour.withAlpha ((juce::uint8) 0x47));
        }
    }

    int shadeTrack = -1, shadeVelocity = -1;
    juce::Colour shade;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];

        if ((activeTrack >= 0 && n.track != activeTrack) || !isTrackVisible (n.track))
            continue;

        float left = 0.0f, right = 0.0f;
        const float y = yOf (n.note) + 1.0f;

        if (y > areaBottom || y + row < areaTop || !visibleX (n, left, right))
            continue;

        const bool selected = selectedFlags.size() > i && selectedFlags[i] != 0;

        // Neighbouring notes mostly share track and velocity, so the colour is worked out once a run.
        if (n.track != shadeTrack || n.velocity != shadeVelocity)
        {
            shadeTrack = n.track;
            shadeVelocity = n.velocity;
            const auto base = getTrackColour (n.track);
            shade = base.withBrightness (juce::jmin (1.0f, base.getBrightness() * (0.5f + 0.5f * n.velocity / 127.0f)));
        }

        auto colour = shade;

        if (selected)
            colour = juce::Colours::white;
        else if ((int) i == hoveredNote)
            colour = colour.brighter (0.3f);

        drawNoteBox (g, { left, y, right - left, row - 2.0f }, colour, colour.darker (0.3f));

        const float h = n.velocity / 127.0f * (row - 4.0f);
        g.setColour (colour.brighter (0.4f));
        const int barBottom = (int) (y - 1.0f + row - 2.0f);
        g.fillRect (juce::roundToInt (left) + 1, barBottom - juce::roundToInt (h), 2, juce::roundToInt (h));
    }

    // Pad notes the deck is still recording.
    if (bpm > 0)
    {
        const double spb = 60.0 / bpm;
        const auto bounds = area.toFloat();
        for (const auto& p : pendingPadNotes)
        {
            const float x0 = timeToX (p.startBeats * spb);
            const float x1 = timeToX ((juce::jmax (p.lengthBeats, 1.0 / 32.0) + p.startBeats) * spb);
            const juce::Rectangle<float> box (x0, keyToY (p.note) + 1.0f, juce::jmax (x1 - x0, 6.0f), juce::jmax (row - 2.0f, 2.0f));
            if (! box.intersects (bounds))
                continue;
            g.setColour (juce::Colour (0xfff44336).withAlpha ((juce::uint8) 0x8c));
            g.fillRoundedRectangle (box, 2.5f);
            g.setColour (juce::Colour (0xffffb74d));
            g.drawRoundedRectangle (box, 2.5f, 1.4f);
        }
    }
}

void PianoRollComponent::paintRuler (juce::Graphics& g) const
{
    const int keys = getKeyboardWidth();
    g.setColour (juce::Colour (whiteRow).darker (0.1f));
    g.fillRect (0, headerHeight, getWidth(), rulerBottom - headerHeight);
    g.setColour (juce::Colour (lines));
    g.drawHorizontalLine (rulerBottom - 1, 0.0f, (float) getWidth());

    if (bpm > 0)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (keys, headerHeight, juce::jmax (getNoteArea().getWidth(), 0), rulerBottom - headerHeight);
        const double spb = 60.0 / bpm;
        const auto firstBeat = (juce::int64) juce::jmax (std::floor (scrollSeconds / spb) - 1.0, 0.0);
        const auto lastBeat = (juce::int64) std::ceil ((scrollSeconds + getVisibleSeconds()) / spb) + 1;
        g.setFont (juce::Font (11.0f));

        for (auto beat = firstBeat; beat <= lastBeat; ++beat)
        {
            const float x = timeToX ((double) beat * spb);
            const bool bar = beat % 4 == 0;
            g.setColour (juce::Colour (bar ? text : dimText));
            g.fillRect (x, (float) (bar ? headerHeight + 4 : rulerBottom - 8), 1.0f, (float) (bar ? 20 : 7));

            if (bar)
                g.drawText (juce::String (beat / 4 + 1), juce::Rectangle<float> (x + 3.0f, (float) headerHeight + 2.0f, 40.0f, 14.0f),
                            juce::Justification::centredLeft, false);
        }
    }

    const auto label = getGridLabel();
    const juce::Font font (11.0f);
    const float pillWidth = font.getStringWidthFloat (label) + 12.0f;
    const juce::Rectangle<float> pill ((float) getWidth() - barThickness - pillWidth - 6.0f, headerHeight + 4.0f, pillWidth, 16.0f);
    g.setColour (juce::Colour (headerStrip));
    g.fillRoundedRectangle (pill, 4.0f);
    g.setColour (juce::Colour (dimText));
    g.setFont (font);
    g.drawText (label, pill, juce::Justification::centred, false);

    g.setColour (juce::Colour (keyColumn));
    g.fillRect (0, headerHeight, keys, rulerBottom - headerHeight);
}

void PianoRollComponent::paintPlayhead (juce::Graphics& g) const
{
    const auto area = getNoteArea();
    const float x = timeToX (playheadSeconds);

    if (x < (float) area.getX() || x > (float) area.getRight())
        return;

    const float top = embedded ? 0.0f : (float) headerHeight;
    g.setColour (juce::Colour (playhead));
    g.fillRect ((float) (int) x, top, 1.0f, (float) area.getBottom() - top);
    juce::Path triangle;
    triangle.addTriangle (x - 5.0f, top, x + 5.0f, top, x, top + 8.0f);
    g.fillPath (triangle);
}
