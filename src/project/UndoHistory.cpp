/*
 * Listens to an undo manager and calls onFull once when its history reaches stepsKept steps;
 * startOver empties the history and lets the call happen again.
 */
#include "project/UndoHistory.h"

#include "util/ThreadChecks.h"

namespace Project
{
UndoHistory::UndoHistory (juce::UndoManager& managerToWatch) : undoManager (managerToWatch)
{
    undoManager.addChangeListener (this);
}

UndoHistory::~UndoHistory()
{
    undoManager.removeChangeListener (this);
}

void UndoHistory::startOver()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    undoManager.clearUndoHistory();
    full = false;
}

void UndoHistory::changeListenerCallback (juce::ChangeBroadcaster*)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (full || ! undoManager.canUndo())
        return;

    // Steps that can be redone count too, so undoing does not lower the number.
    const int steps = undoManager.getUndoDescriptions().size() + undoManager.getRedoDescriptions().size();

    if (steps < stepsKept)
        return;

    full = true;

    if (onFull != nullptr)
        onFull();
}
} // namespace Project
