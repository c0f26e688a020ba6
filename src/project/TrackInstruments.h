#pragma once

/*  What the project's tracks play: the "INSTRUMENTS" entries (a track's instrument name and file),
    each track's plug-in state, and the "Change Instrument" undo step that puts all of it back.

    What it owns: those entries and properties, the depth of the open InstrumentChangeSteps and the
    callback an undo or redo of an instrument change calls. An entry and a plug-in state are
    written with no undo step of their own: a result writes them as part of the song, and a user's
    choice records the whole change as one step around it.

    Threads: the message thread only.
*/

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace Project
{
class ProjectState;

class TrackInstruments
{
public:
    explicit TrackInstruments (ProjectState& owner) : project (owner) {}

    juce::ValueTree getInstrumentsNode();
    /** The track's "INSTRUMENTS" entry (made when missing), with no undo step of its own. */
    void changeInstrument (int trackIndex, const juce::String& name, const juce::String& path);
    void setTrackPluginState (int trackIndex, const juce::String& stateBase64, const juce::String& format);
    juce::String getTrackPluginState (int trackIndex) const;
    void clearTrackPluginState (int trackIndex);

    /** What a track plays (its instrument, file, kit, plug-in state and synth settings, and the
        name a kit gives it; never its mix), as a detached node. */
    juce::ValueTree captureTrackInstrument (int trackIndex) const;
    /** One "Change Instrument" step from `before` to what the track plays now; false, recording
        nothing, when the two are alike. Its undo and redo put the instrument back and then call
        onInstrumentRestored, so that the track sounds as the tree says. */
    bool recordInstrumentChange (int trackIndex, const juce::ValueTree& before,
                                 const juce::String& stepName = "Change Instrument");

    /** Called (message thread) with the track number after an undo or redo put an instrument back. */
    std::function<void (int trackIndex)> onInstrumentRestored;

private:
    friend class InstrumentChangeStep;

    ProjectState& project;
    int stepDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackInstruments)
};

/** Records a user's instrument change of a track as one step when it goes: everything the
    choice writes in between (however many places write it) belongs to it. Nested steps
    leave the recording to the outermost. */
class InstrumentChangeStep
{
public:
    InstrumentChangeStep (TrackInstruments& instruments, int trackIndex,
                          const juce::String& stepName = "Change Instrument");
    ~InstrumentChangeStep();

private:
    TrackInstruments& instruments;
    const int trackIndex;
    const bool outermost;
    const juce::String name;
    juce::ValueTree before;

    JUCE_DECLARE_NON_COPYABLE (InstrumentChangeStep)
};
} // namespace Project
