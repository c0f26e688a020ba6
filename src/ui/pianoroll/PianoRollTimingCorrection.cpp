/*
 * Snaps note starts to a swung repeat grid as one undo step. The targets are the selected notes
 * or, with no selection, the notes of one track; starts already on the grid are left alone.
 */
#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/pads/MpcNoteRepeat.h"
#include "project/Identifiers.h"
#include "util/ThreadChecks.h"

namespace IDs = Project::IDs;

void PianoRollComponent::applyTimingCorrection (int divisionIndex, double swing)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr)
        return;

    const auto notesNode = project->getTree().getChildWithName (IDs::NOTES);
    if (! notesNode.isValid())
        return;

    juce::Array<juce::ValueTree> targets;
    if (! selection.isEmpty())
    {
        // Nodes no longer under the notes node are skipped. If that leaves nothing, the call ends
        // without falling back to the whole track.
        for (const auto& node : selection)
            if (node.isValid() && node.getParent() == notesNode)
                targets.add (node);
    }
    else
    {
        const int track = juce::jmax (activeTrack >= 0 ? activeTrack : lastEditTrack, 0);
        for (const auto& node : notesNode)
            if (node.hasType (IDs::NOTE) && (int) node.getProperty (IDs::c, 0) == track)
                targets.add (node);
    }

    if (targets.isEmpty())
        return;

    project->getUndoManager().beginNewTransaction ("MPC Timing Correct");
    for (auto& node : targets)
    {
        const double s = node.getProperty (IDs::s, 0.0);
        const int n = node.getProperty (IDs::n, 60);
        const double q = hxv::snapBeatToRepeatGrid (s, divisionIndex, swing);
        // The pitch is passed back unchanged, so only the start moves.
        if (std::abs (q - s) > 1e-6)
            project->getNotes().moveNote (node, q, n);
    }

    repaint();
}
