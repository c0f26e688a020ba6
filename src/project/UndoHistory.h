#pragma once

/*  How much of the project's undo history is kept: a fader gesture, a named edit and an agent
    batch are one step each, and past stepsKept steps the oldest go. Starting the history over (a
    load, an import) forgets every step; the first time the history is full, onFull is called so
    that the user hears that the oldest steps now go.

    What it owns: the full flag and its callback; it watches the project's undo manager, which the
    project owns and everyone's named edits write to.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace Project
{
class UndoHistory : private juce::ChangeListener
{
public:
    /** Any step is larger than this many units, so the manager keeps stepsKept steps. */
    static constexpr int stepsKept = 1000;
    static constexpr int unitsKept = 30000;

    explicit UndoHistory (juce::UndoManager& managerToWatch);
    ~UndoHistory() override;

    /** Clears the undo history, as a load or an import does. */
    void startOver();
    /** True once the history has held stepsKept steps since it last started over: from then on
        each new step lets the oldest go. */
    bool isFull() const noexcept { return full; }
    /** Called when the history becomes full. */
    std::function<void()> onFull;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::UndoManager& undoManager;
    bool full = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoHistory)
};
} // namespace Project
