/*
 * Finds the clip a note belongs to by binary search in tables built once from a clip list. A
 * look-up tries the note's own clip id first, then its start beat among the stored clips, then
 * among the implicit ones. The results are positions in the list as it was at construction, so a
 * changed list needs a new index.
 */
#include "project/NoteClipIndex.h"

#include "project/Identifiers.h"

#include <algorithm>

namespace Project
{

NoteClipIndex::NoteClipIndex (const MidiClipList& clips)
{
    for (int i = 0; i < (int) clips.size(); ++i)
        firstById.emplace_back (clips[(size_t) i].clipId, i);

    // Stable, so each id keeps its first clip in front.
    std::stable_sort (firstById.begin(), firstById.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    // Ids b, a, b at positions 0, 1, 2 become (a, 1), (b, 0). The look-ups below rely on this
    // sorted order without duplicates.
    firstById.erase (std::unique (firstById.begin(), firstById.end(),
                                  [] (const auto& a, const auto& b) { return a.first == b.first; }),
                     firstById.end());

    for (const auto& clip : clips)
    {
        // No end test is needed: the id of every clip in the list was put into firstById above.
        const auto same = std::lower_bound (firstById.begin(), firstById.end(), clip.clipId,
                                            [] (const auto& entry, const juce::String& id) { return entry.first < id; });
        firstOfSameId.push_back (same->second);
    }

    // The same bounds as holdsBeat, so a beat on an edge lands where the walk puts it.
    const auto lowOf = [] (const MidiClipInfo& clip) { return clip.startBeats - clipBeatTolerance; };
    // Both edges move down by the tolerance, so a clip of beats 0 to 4 and one of 4 to 8 share an
    // edge just under 4, and a note at 4 falls in the second.
    const auto highOf = [] (const MidiClipInfo& clip) { return clip.endBeats - clipBeatTolerance; };

    for (auto* cover : { &stored, &implicit })
    {
        const bool implicitKind = cover == &implicit;

        // A clip of zero or negative length adds no edges and can hold no note.
        for (const auto& clip : clips)
            if (clip.isImplicit == implicitKind && lowOf (clip) < highOf (clip))
                cover->edges.insert (cover->edges.end(), { lowOf (clip), highOf (clip) });

        std::sort (cover->edges.begin(), cover->edges.end());
        cover->edges.erase (std::unique (cover->edges.begin(), cover->edges.end()), cover->edges.end());
        // N edges bound N - 1 stretches. Without the empty case the unsigned subtraction would
        // wrap to a huge size.
        cover->holder.assign (cover->edges.empty() ? 0 : cover->edges.size() - 1, -1);

        // In list order, so the later of overlapping clips wins as in the walk.
        for (int i = 0; i < (int) clips.size(); ++i)
        {
            const auto& clip = clips[(size_t) i];

            if (clip.isImplicit != implicitKind || ! (lowOf (clip) < highOf (clip)))
                continue;

            // Leaving the tolerance aside, clips 0 to 8 and then 4 to 12 give edges 0, 4, 8, 12
            // and holders 0, 1, 1.
            const auto first = std::lower_bound (cover->edges.begin(), cover->edges.end(), lowOf (clip));
            const auto last = std::lower_bound (first, cover->edges.end(), highOf (clip));

            for (auto edge = first; edge != last; ++edge)
                cover->holder[(size_t) (edge - cover->edges.begin())] = i;
        }
    }
}

int NoteClipIndex::Cover::find (double beat) const
{
    const auto after = std::upper_bound (edges.begin(), edges.end(), beat);

    // Before the first edge, or on or past the last, no clip can hold the beat.
    if (after == edges.begin() || after == edges.end())
        return -1;

    return holder[(size_t) (after - edges.begin() - 1)];
}

int NoteClipIndex::find (const juce::ValueTree& note) const
{
    if (! note.hasType (IDs::NOTE) || firstOfSameId.empty())
        return -1;

    if (const auto* ownId = note.getPropertyPointer (IDs::clipId))
    {
        const auto id = ownId->toString();
        const auto same = std::lower_bound (firstById.begin(), firstById.end(), id,
                                            [] (const auto& entry, const juce::String& wanted) { return entry.first < wanted; });

        // An empty id, or one that names no clip in the list, falls through to the start beat.
        if (id.isNotEmpty() && same != firstById.end() && same->first == id)
            return same->second;
    }

    const double start = note.getProperty (IDs::s, 0.0);
    const auto found = stored.find (start);
    const auto holder = found >= 0 ? found : implicit.find (start);
    // The clip holding the beat may share its id with an earlier one, so the answer is mapped to
    // the first.
    return holder >= 0 ? firstOfSameId[(size_t) holder] : -1;
}
} // namespace Project
