/*
 * Decides what each key row is called and paints the key column from those names. Two lane flags
 * choose the kind of name: sample pads win over drums, and the plain note name is the fallback.
 * The pad sampler is looked up through the active track, or through the last edited one when no
 * track is active. Switching pad lanes can also change row height and centre key, so layout and
 * scroll bars are refreshed before the repaint. The column painter walks the visible keys once,
 * upwards, and draws each as a pad row, a drum strip or a piano key.
 */
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/pianoroll/PianoRollKeys.h"

#include "ui/window/PaintedText.h"
#include "util/ThreadChecks.h"

#include <cmath>

// Lane modes, key labels and the key column in its three forms (sample pads, drums, piano).
namespace
{
constexpr int rulerBottom = 54, barThickness = 12;
constexpr juce::uint32 columnFill = 0xff2d2d30, lineColour = 0xff3f3f46, padRow = 0xff16171b, emptyRow = 0xff1a1a1f,
                       padAccent = 0xffffb74d, stripColour = 0xff303036, mutedRed = 0xfff44336, dimText = 0xffa6a6b2,
                       mutedText = 0xff686874, brightText = 0xffe6e6ec, heldBlue = 0xff007acc;

// Replaces the constant's own alpha with one from 0 to 255: 0xbf is 191 / 255, about 75% opaque.
// The cast picks the byte overload of withAlpha; the float one expects 0 to 1.
juce::Colour at (juce::uint32 argb, int alpha) { return juce::Colour (argb).withAlpha ((juce::uint8) alpha); }

using UI::PianoRollKeys::isBlackKey;

using UI::PianoRollKeys::noteName;

void text (juce::Graphics& g, const juce::String& s, juce::Colour colour, float height, juce::Rectangle<int> box,
           juce::Justification just = juce::Justification::centredLeft, bool ellipsis = true, bool bold = false)
{
    g.setColour (colour);
    g.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    UI::PaintedText::draw (g, s, box, just, ellipsis);
}

/** A name that must be read whole in the narrow key column. */
void nameText (juce::Graphics& g, const juce::String& s, juce::Colour colour, float height, juce::Rectangle<int> box)
{
    g.setColour (colour);
    g.setFont (juce::Font (height));
    UI::PaintedText::drawShrunk (g, s, box, juce::Justification::centredLeft);
}
} // namespace

// Notes without an entry, such as 53, 58 or those outside 35 to 64, give an empty string. Callers
// test for that to fall back to the note name and to dim the row.
juce::String PianoRollComponent::gmDrumName (int note)
{
    switch (note)
    {
        case 35: return "Acoustic Bass Drum";
        case 36: return "Kick";
        case 37: return "Rimshot";
        case 38: return "Snare";
        case 39: return "Clap";
        case 40: return "Snare (Alt)";
        case 41: return "Low Tom";
        case 42: return "Closed Hat";
        case 43: return "High Floor Tom";
        case 44: return "Pedal Hat";
        case 45: return "Low Tom (Alt)";
        case 46: return "Open Hat";
        case 47: return "Mid Tom";
        case 48: return "Hi Mid Tom";
        case 49: return "Crash";
        case 50: return "High Tom";
        case 51: return "Ride";
        case 52: return "China";
        case 54: return "Tambourine";
        case 55: return "Splash";
        case 56: return "Cowbell";
        case 57: return "Crash 2";
        case 59: return "Ride 2";
        case 60: return "Hi Bongo";
        case 61: return "Low Bongo";
        case 62: return "Mute Conga";
        case 63: return "Open Conga";
        case 64: return "Low Conga";
        default: return {};
    }
}

// Pads count from zero and are shown from one: pad 0 of bank 0 is "A01", pad 15 of bank 3 is
// "D16". Values out of range are clamped, so the label keeps its three characters.
juce::String PianoRollComponent::formatPadLabel (int pad, int bank)
{
    const char letter = (char) ('A' + juce::jlimit (0, 3, bank));
    return juce::String::charToString (letter) + juce::String (juce::jlimit (1, 16, pad + 1)).paddedLeft ('0', 2);
}

juce::String PianoRollComponent::getKeyLabel (int note) const
{
    if (samplePadLanes)
    {
        // The clamp keeps the slot within the sixteen samplers even when the track has no slot of
        // its own.
        const int slot = juce::jlimit (0, 15, slotForTrack (activeTrack >= 0 ? activeTrack : lastEditTrack));
        auto& sampler = engine.getPads().getPadSampler (slot);
        const int pad = sampler.findPadByNote (note);
        if (pad < 0)
            return noteName (note);
        const auto name = sampler.getPadSettings (pad).name.trim();
        // The name was trimmed, so one made of spaces counts as empty. An unnamed pad 2 on note 38
        // in bank 0 then reads "A03 D2".
        return formatPadLabel (pad, engine.getPads().getPadBank()) + " " + (name.isNotEmpty() ? name : noteName (note));
    }

    if (drumLanes)
    {
        const auto drum = gmDrumName (note);
        return drum.isNotEmpty() ? drum : noteName (note);
    }

    return noteName (note);
}

// Changes names and row drawing but not row height, so unlike setSamplePadLanes it needs a repaint
// and no new layout.
void PianoRollComponent::setDrumLanes (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (drumLanes == on)
        return;

    drumLanes = on;
    repaint();
}

int PianoRollComponent::getPadTriggerCentre() const
{
    // The middle of the pads' trigger notes within the keyboard's range.
    const int slot = juce::jlimit (0, 15, slotForTrack (activeTrack >= 0 ? activeTrack : lastEditTrack));
    auto& sampler = engine.getPads().getPadSampler (slot);
    // Both start outside the note range, so the first accepted trigger replaces both. high stays
    // at -1 when no pad qualifies, which the return tests.
    int low = 128, high = -1;
    for (int pad = 0; pad < 16; ++pad)
    {
        const int n = sampler.getPadSettings (pad).midiNote;
        // Accepts 21 to 108, the same span of keys that paintKeyboard draws.
        if (n > 20 && n <= 108)
            low = juce::jmin (low, n), high = juce::jmax (high, n);
    }
    // Triggers from 36 to 51 give (36 + 51) / 2 = 43, the same key that is used when no pad
    // qualifies.
    return high >= 0 ? (low + high) / 2 : 43;
}

void PianoRollComponent::setSamplePadLanes (bool on)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (samplePadLanes == on)
        return;

    samplePadLanes = on;

    // An embedded lane keeps its row scale and centre key, and just gets the layout and repaint
    // below.
    if (! embedded)
    {
        if (on)
        {
            // The flag guards the saved scale: it is taken before the rows are enlarged and stays
            // put until pad lanes are switched off.
            if (! rowScaleSaved)
            {
                savedRowScale = rowScale;
                rowScaleSaved = true;
            }
            // Raises small rows to make room for pad labels; a scale of 2.5 or more is left as it
            // was.
            if (rowScale < 2.5f)
                rowScale = 2.6f;

            // With notes on the active track, or any notes when no track is active, the view stays
            // where it is. Otherwise it moves to the pads' triggers, as there is nothing else to
            // look at.
            bool trackHasNotes = false;
            for (const auto& n : notes)
                trackHasNotes = trackHasNotes || activeTrack < 0 || n.track == activeTrack;

            if (! trackHasNotes)
                centreKey = getPadTriggerCentre();
            centreKey = clampCentreKey (centreKey);
        }
        else if (rowScaleSaved)
        {
            // Restoring also clears the flag, so that the next switch to pad lanes saves the scale
            // in use at that time.
            rowScale = juce::jlimit (0.5f, 4.0f, savedRowScale);
            rowScaleSaved = false;
            centreKey = clampCentreKey (centreKey);
        }
    }

    // Comes after the scale and centre key are final, since layout and scroll bars follow from
    // them.
    resized();
    updateScrollBars();
    repaint();
}

void PianoRollComponent::paintKeyboard (juce::Graphics& g) const
{
    if (embedded)
        return;

    const int kw = getKeyboardWidth();
    // The bottom bar's 12 pixels are taken off unless the stem inspector is docked: a height of
    // 600 leaves 600 - 54 - 12 = 534.
    const int keyboardHeight = juce::jmax (getHeight() - rulerBottom, 0) - (stemInspectorDocked ? 0 : barThickness);
    if (keyboardHeight <= 0 || kw <= 0)
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, rulerBottom, juce::jmin (getWidth(), kw), keyboardHeight);
    g.setColour (juce::Colour (columnFill));
    g.fillRect (0, rulerBottom, kw, keyboardHeight);

    const float row = getRowHeight();
    // The rows that fit, plus spare ones for those cut off at the edges. 534 pixels of 16-pixel
    // rows give 33 + 3 = 36, so the loop runs from 18 keys below the centre to 19 above.
    const int count = (int) std::floor (keyboardHeight / juce::jmax (row, 1.0f)) + 3;
    // Rounded up so that fractional row heights leave no gaps: 16.4 becomes 17, and neighbouring
    // rows may share a pixel.
    const int d = juce::jmax ((int) std::ceil (row), 1);
    const bool twoLine = row >= 26.0f;
    // Splits a tall row into two text lines and leaves a pixel for the separator: 26 gives 13 and
    // 12.
    const int first = d / 2, second = juce::jmax (d - d / 2 - 1, 10);

    const int slot = juce::jlimit (0, 15, slotForTrack (activeTrack >= 0 ? activeTrack : lastEditTrack));
    auto& sampler = engine.getPads().getPadSampler (slot);
    const int bank = engine.getPads().getPadBank();

    for (int key = juce::jmax (21, centreKey - count / 2); key <= juce::jmin (108, centreKey + count / 2 + 1); ++key)
    {
        // Truncated as paintBackgroundRows does it, so that the column's rows line up with the
        // rows of the note area.
        const int y = (int) keyToY (key);
        const bool held = key == previewKey;
        const auto name = noteName (key);

        if (samplePadLanes)
        {
            const int pad = sampler.findPadByNote (key);
            const bool muted = pad >= 0 && engine.getPads().isPadMuted (slot, pad);
            auto fill = juce::Colour (pad >= 0 ? padRow : emptyRow);
            if (muted)
                fill = fill.darker (0.25f);
            // Comes after the mute darkening and replaces it: a held pad shows the accent whether
            // it is muted or not.
            if (held)
                fill = juce::Colour (padAccent).interpolatedWith (juce::Colour (stripColour), 0.45f);
            g.setColour (fill);
            g.fillRect (0, y, kw - 1, d);
            if (held)
            {
                g.setColour (juce::Colour (padAccent));
                g.fillRect (0, y, 3, d);
            }
            g.setColour (juce::Colour (lineColour));
            g.fillRect (0, y + d - 1, kw - 1, 1);

            const auto padName = pad >= 0 ? sampler.getPadSettings (pad).name.trim() : juce::String();
            const auto shown = padName.isNotEmpty() ? padName : name;

            if (twoLine && pad >= 0)
            {
                // Half the row less a margin, within 11 to 14: a 26-pixel row gives 11, a 40-pixel
                // row 14.
                const int badgeH = juce::jlimit (11, 14, d / 2 - 2);
                const juce::Rectangle<float> badge (4.0f, (float) (y + juce::jmax (1, (first - badgeH) / 2)), 30.0f, (float) badgeH);
                g.setColour (muted ? at (mutedRed, 0xbf) : held ? juce::Colour (padAccent) : at (padAccent, 0xd9));
                g.fillRoundedRectangle (badge, 3.0f);
                text (g, formatPadLabel (pad, bank), juce::Colours::black, 9.5f, badge.toNearestInt(), juce::Justification::centred, true, true);
                if (muted)
                    text (g, "[M]", at (mutedRed, 0xe6), 9.0f, { kw - 24, y, 20, d }, juce::Justification::centredRight, true, true);
                // Starts past the badge, which ends at 34. When muted, the width stops the name at
                // kw - 26, just before the "[M]" that starts at kw - 24.
                text (g, name, held ? juce::Colours::black : juce::Colour (dimText), 9.5f,
                      { 38, y, juce::jmax (muted ? kw - 64 : kw - 42, 10), first });
                text (g, shown, held ? juce::Colours::black : juce::Colour (muted ? mutedText : brightText), 10.5f,
                      { 5, y + first, juce::jmax (kw - 9, 12), second });
            }
            else if (twoLine)
            {
                text (g, name, held ? juce::Colours::black : juce::Colour (dimText), 10.0f, { 5, y, kw - 9, first },
                      juce::Justification::centredLeft, false);
                text (g, "Unmapped", held ? at (0xff000000, 0xbf) : juce::Colour (mutedText), 9.5f,
                      { 5, y + first, kw - 9, second });
            }
            else if (pad >= 0)
            {
                text (g, "[" + formatPadLabel (pad, bank) + "] " + shown + (muted ? " [M]" : ""),
                      held ? juce::Colours::black : juce::Colour (muted ? mutedText : brightText),
                      juce::jlimit (8.0f, 10.0f, row - 2.0f), { 4, y, juce::jmax (kw - 7, 8), d });
            }
            else if (key % 12 == 0 || row >= 11.0f)
            {
                // Keys without a pad are named from 11 pixels of row height; below that just the
                // Cs are, as landmarks.
                text (g, name, held ? juce::Colours::black : at (dimText, 0xb2), juce::jlimit (8.0f, 9.5f, row - 2.0f),
                      { 4, y, juce::jmax (kw - 7, 8), d });
            }
            continue;
        }

        const bool black = isBlackKey (key);

        // Drum names are too long for the label beside a black key: drum rows of any height are
        // strips with the name across the column.
        if (drumLanes && ! twoLine)
        {
            g.setColour (held ? juce::Colour (heldBlue).interpolatedWith (juce::Colour (stripColour), 0.35f)
                              : juce::Colour (black ? emptyRow : stripColour));
            g.fillRect (0, y, kw - 1, d);
            g.setColour (juce::Colour (lineColour));
            g.fillRect (0, y + d - 1, kw - 1, 1);
            const bool named = gmDrumName (key).isNotEmpty();
            // Notes without a drum name show their note name in the muted colour, which sets them
            // apart from the named ones.
            nameText (g, getKeyLabel (key), held ? juce::Colours::white : juce::Colour (named ? brightText : mutedText),
                      juce::jlimit (7.5f, 10.0f, row - 2.0f), { 4, y, kw - 8, d });
            continue;
        }

        if (drumLanes && twoLine)
        {
            g.setColour (held ? juce::Colour (heldBlue).interpolatedWith (juce::Colour (stripColour), 0.35f)
                              : juce::Colour (black ? emptyRow : stripColour));
            g.fillRect (0, y, kw - 1, d);
            g.setColour (juce::Colour (lineColour));
            g.fillRect (0, y + d - 1, kw - 1, 1);
            const auto drum = gmDrumName (key);
            text (g, name, held ? juce::Colours::white : juce::Colour (dimText), 9.5f, { 4, y, kw - 8, first },
                  juce::Justification::centredLeft, false);
            nameText (g, drum.isNotEmpty() ? drum : name,
                      held ? juce::Colours::white : juce::Colour (drum.isNotEmpty() ? brightText : mutedText), 10.5f,
                      { 4, y + first, kw - 8, second });
            continue;
        }

        if (black)
        {
            // The black key is 35 pixels wide. While held, a faint wash fills the rest of the row,
            // and the labels start beyond the key at 37 or 38.
            g.setColour (held ? juce::Colour (heldBlue) : juce::Colours::black);
            g.fillRect (0, y, 35, d);
            if (held)
            {
                g.setColour (at (heldBlue, 0x47));
                g.fillRect (35, y, juce::jmax (kw - 36, 0), d);
            }
        }
        else
        {
            g.setColour (held ? juce::Colour (heldBlue).interpolatedWith (juce::Colours::white, 0.35f) : juce::Colours::white);
            g.fillRect (0, y, kw - 1, d);
            g.setColour (juce::Colour (lineColour));
            g.fillRect (0, y + d - 1, kw - 1, 1);
        }

        const auto ink = black ? juce::Colours::white : juce::Colours::black;
        if (twoLine)
        {
            const int x = black ? 38 : 4;
            text (g, name, ink, 10.0f, { x, y, juce::jmax (kw - x - 3, 10), first });
            text (g, "MIDI " + juce::String (key), juce::Colour (black ? 0xffd3d3d3 : 0xff696969), 9.0f,
                  { x, y + first, juce::jmax (kw - x - 3, 10), second });
        }
        else if (drumLanes || key % 12 == 0 || rowScale >= 1.5f)
        {
            text (g, getKeyLabel (key), ink, juce::jlimit (7.5f, 10.0f, row - 2.0f),
                  { black ? 37 : 2, y, black ? juce::jmax (kw - 39, 8) : juce::jmax (kw - 4, 8), d });
        }
    }

    // Drawn after the rows, whose fills stop one pixel short of this border.
    g.setColour (juce::Colour (lineColour));
    g.fillRect (kw - 1, rulerBottom, 1, keyboardHeight);
}
