// The cached notes by start time, so that a paint visits only the notes that can reach the part
// of the note area it draws: a lane is as wide as the song, and a zoomed-in editor shows a sliver
// of a hundred thousand notes.

#include "ui/pianoroll/PianoRollComponent.h"

#include <algorithm>
#include <numeric>

namespace
{
// Below this many notes a paint simply visits them all.
constexpr size_t indexedFrom = 2048;
// How far a note's box, velocity bar and their rounding reach past its start and end, in pixels.
constexpr double reachPixels = 8.0;
// The longest velocity tail, in seconds after a note's end.
constexpr double tailSeconds = 0.1;
} // namespace

void PianoRollComponent::notesChanged() noexcept
{
    noteOrder.clear(); // keeps its storage, so the rebuild allocates nothing
    layerChanged();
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
