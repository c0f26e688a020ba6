// The cached notes by start time, so that a paint visits only the notes that can reach the part
// of the note area it draws: a lane is as wide as the song, and a zoomed-in editor shows a sliver
// of a hundred thousand notes. And the cached notes by key, packed, so that each band of a large
// paint reads only the notes of the rows it draws.

#include "ui/pianoroll/PianoRollComponent.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// Below this many notes a paint simply visits them all.
constexpr size_t indexedFrom = 2048;
// How far a note's box, velocity bar and their rounding reach past its start and end, in pixels.
constexpr double reachPixels = 8.0;
// The longest velocity tail, in seconds after a note's end.
constexpr double tailSeconds = 0.1;

/** The pixel rows that a note of the key whose row starts at rowTop can write, as paintNotes
    places its ghost box, box, velocity tail and velocity bar. */
juce::Range<int> keyFootprint (float rowTop, float row, int highestVelocity)
{
    const auto box = [] (float y, float height)
    {
        const int top = juce::roundToInt (y);
        return juce::Range<int> (top, top + juce::jmax (juce::roundToInt (y + height) - top, 2));
    };

    auto rows = box (rowTop + 1.5f, juce::jmax (row - 3.0f, 2.0f)).getUnionWith (box (rowTop + 1.0f, row - 2.0f));
    const float y = rowTop + 1.0f;

    if (const int tail = juce::roundToInt (row - 4.0f); tail > 0)
        rows = rows.getUnionWith (juce::Range<int>::withStartAndLength (juce::roundToInt (y + 2.0f), tail));

    const int barBottom = (int) (y - 1.0f + row - 2.0f);
    const int bar = juce::roundToInt ((float) juce::jmax (highestVelocity, 0) / 127.0f * (row - 4.0f));

    if (bar > 0)
        rows = rows.getUnionWith ({ barBottom - bar, barBottom });

    return rows;
}
} // namespace

void PianoRollComponent::notesChanged() noexcept
{
    noteOrder.clear(); // keeps its storage, so the rebuild allocates nothing
    keyRanges.clear();
    contentEnds.valid = false;
    layerChanged();
}

juce::Rectangle<int> PianoRollComponent::getNoteFootprint (int index) const
{
    const auto& n = notes[(size_t) index];
    const float left = timeToX (n.startSeconds);
    const float right = juce::jmax (timeToX (n.endSeconds + tailSeconds * juce::jmax (1.0, n.velocity / 127.0)), left + 2.0f);
    const float top = keyToY (n.note);
    const int x0 = (int) std::floor (left - (float) reachPixels), x1 = (int) std::ceil (right + (float) reachPixels);
    const int y0 = (int) std::floor (top) - 2, y1 = (int) std::ceil (top + juce::jmax (getRowHeight(), 4.0f)) + 3;
    return juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1).getIntersection (getNoteArea());
}

bool PianoRollComponent::findLayerNotes (double originTime, double pixelsPerSecond, float originX) const
{
    if (notes.size() < indexedFrom || !(pixelsPerSecond > 0.0) || noteLayerArea.isEmpty())
        return false;

    if (noteOrder.size() != notes.size())
    {
        noteOrder.resize (notes.size());
        std::iota (noteOrder.begin(), noteOrder.end(), 0);
        std::sort (noteOrder.begin(), noteOrder.end(),
                   [this] (int a, int b) { return notes[(size_t) a].startSeconds < notes[(size_t) b].startSeconds; });
        longestNoteSeconds = 0.0;

        for (const auto& n : notes)
            longestNoteSeconds = juce::jmax (longestNoteSeconds, n.endSeconds - n.startSeconds);

        layerNotes.reserve (notes.size() / 2 + 1);
    }

    // A note reaches the layer when it starts before the layer's right edge and its end, tail or
    // smallest box reaches past the left one.
    const auto timeAt = [&] (double x) { return (x - originX) / pixelsPerSecond + originTime; };
    const double from = timeAt (noteLayerArea.getX() - reachPixels) - longestNoteSeconds - tailSeconds;
    const double to = timeAt (noteLayerArea.getRight() + reachPixels);
    const auto startsBefore = [this] (int index, double t) { return notes[(size_t) index].startSeconds < t; };
    const auto first = std::lower_bound (noteOrder.begin(), noteOrder.end(), from, startsBefore);
    const auto last = std::lower_bound (first, noteOrder.end(), to, startsBefore);

    // Most of the notes: visiting them all in order is cheaper than sorting them back.
    if ((size_t) (last - first) * 2 > notes.size())
        return false;

    layerNotes.assign (first, last);
    std::sort (layerNotes.begin(), layerNotes.end());
    return true;
}

bool PianoRollComponent::makeKeyNotes() const
{
    if (!keyRanges.empty())
        return keyNotesUsable;

    // Grouped by key with a counting sort, each key's notes staying in cache order.
    keyRanges.assign ((size_t) keyCount, {});
    keyNotesUsable = true;
    highestVelocity = 0;

    for (const auto& n : notes)
    {
        if (n.note < 0 || n.note >= keyCount)
        {
            keyNotesUsable = false;
            return false;
        }

        ++keyRanges[(size_t) n.note].end;
        highestVelocity = juce::jmax (highestVelocity, n.velocity);
    }

    int at = 0;

    for (auto& k : keyRanges)
    {
        k.begin = at;
        at += k.end;
        k.end = k.begin;
    }

    keyNotes.resize (notes.size());

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        auto& k = keyRanges[(size_t) n.note];

        if (k.end > k.begin && keyNotes[(size_t) k.end - 1].startSeconds > n.startSeconds)
            k.byStart = false;

        k.longestSeconds = juce::jmax (k.longestSeconds, n.endSeconds - n.startSeconds);
        keyNotes[(size_t) k.end++] = { n.startSeconds, n.endSeconds, (int) i, n.track, n.note, n.velocity };
    }

    return true;
}

bool PianoRollComponent::findKeyNotes (int bands, int bandHeight, double originTime, double pixelsPerSecond, float originX)
{
    if (!(pixelsPerSecond > 0.0) || noteLayerArea.isEmpty())
        return false;

    if (!makeKeyNotes())
        return false;

    // Each key's notes write only inside its own rows when the rows are tall enough; otherwise
    // overlapping notes of neighbouring keys must keep their cache order, and the bands do.
    const float row = getRowHeight();
    const auto area = getNoteArea();
    const float middle = (float) area.getY() + (float) area.getHeight() * 0.5f;
    const auto part = noteLayerArea;
    const auto rowsOf = [&] (int key) { return keyFootprint (row * (float) (centreKey - key) + middle, row, highestVelocity); };

    for (int key = 1; key < keyCount; ++key)
        if (rowsOf (key).getEnd() > rowsOf (key - 1).getStart())
            return false;

    const auto timeAt = [&] (double x) { return (x - originX) / pixelsPerSecond + originTime; };
    const double tail = tailSeconds * juce::jmax (1.0, highestVelocity / 127.0);
    const double from = timeAt (part.getX() - reachPixels) - tail;
    const double to = timeAt (part.getRight() + reachPixels);

    for (int b = 0; b < bands; ++b)
    {
        auto& band = *paintBands[(size_t) b];
        band.clip = part.withTrimmedTop (b * bandHeight).withHeight (bandHeight).getIntersection (part);
        band.keys.clear();
        band.notes.clear();
        band.listed = false;
        band.byKey = true;
    }

    for (int key = keyCount; --key >= 0;)
    {
        auto& k = keyRanges[(size_t) key];
        k.first = k.begin;
        k.last = k.end;

        if (k.begin == k.end)
            continue;

        if (k.byStart)
        {
            const auto startsBefore = [] (const KeyNote& n, double t) { return n.startSeconds < t; };
            const auto* begin = keyNotes.data() + k.begin;
            const auto* end = keyNotes.data() + k.end;
            const auto* first = std::lower_bound (begin, end, from - k.longestSeconds, startsBefore);
            k.first = (int) (first - keyNotes.data());
            k.last = (int) (std::lower_bound (first, end, to, startsBefore) - keyNotes.data());
        }

        if (k.first == k.last)
            continue;

        const auto rows = rowsOf (key).getIntersectionWith ({ part.getY(), part.getBottom() });

        if (rows.isEmpty())
            continue;

        const int last = juce::jmin ((rows.getEnd() - 1 - part.getY()) / bandHeight, bands - 1);

        for (int b = (rows.getStart() - part.getY()) / bandHeight; b <= last; ++b)
            paintBands[(size_t) b]->keys.push_back (key);
    }

    return true;
}
