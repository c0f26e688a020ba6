/*
 * Builds real arrangement lanes over a project and an engine, and offers helpers to fill tracks
 * and to call a lane's mouse handlers. `makeLane` ties each lane to the fixture's shared project,
 * cache and `LaneCalls`, so reports from several lanes land in the same vectors. The track and
 * audio clip helpers clear the undo history after writing, while the MIDI clip and note helpers
 * write without an undo manager, so none of this test data shows up in `undoNames`.
 */
#pragma once

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "support/TestSupport.h"
#include "ui/arrangement/ClipWaveformCache.h"
#include "ui/arrangement/TrackLaneContent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lanetest
{
namespace IDs = Project::IDs;

/** What the lane reported through its callbacks, in order. */
struct LaneCalls
{
    std::vector<int> selectedTracks, expandToggles, deletes;
    std::vector<juce::String> midiSelections, audioSelections;
    std::vector<std::pair<double, double>> opened;
    std::vector<double> imports;
    std::vector<std::pair<int, int>> monitorModes;
    std::vector<float> zooms;

    // The callbacks capture `this`, so the recorder must stay at its address for as long as the
    // lane can call back. The clip callbacks drop the track index, so tests with several lanes
    // can't tell from them which lane reported.
    void attach (UI::TrackLaneContent& lane)
    {
        lane.onZoomChangeRequested = [this] (float z) { zooms.push_back (z); };
        lane.onTrackSelected = [this] (int i) { selectedTracks.push_back (i); };
        lane.onExpandToggleRequested = [this] (int i) { expandToggles.push_back (i); };
        lane.onMidiClipSelected = [this] (int, const juce::String& id) { midiSelections.push_back (id); };
        lane.onAudioClipSelected = [this] (int, const juce::String& id) { audioSelections.push_back (id); };
        lane.onClipOpenRequested = [this] (int, double s, double e) { opened.push_back ({ s, e }); };
        lane.onImportAudioRequested = [this] (int, double beat) { imports.push_back (beat); };
        lane.onDeleteTrackRequested = [this] (int i) { deletes.push_back (i); };
        lane.onInputMonitorModeChanged = [this] (int i, int mode) { monitorModes.push_back ({ i, mode }); };
    }
};

/** A real project and engine, and lanes at the arrangement's real sizes: 1200 x 92 collapsed. */
class LaneFixture : public ::testing::Test
{
protected:
    LaneFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        project.newProject();
    }

    // The lanes go first because they were given the engine, the cache and the project. The
    // default look and feel is reset before the `lookAndFeel` member dies, so JUCE is not left
    // pointing at a destroyed object.
    ~LaneFixture() override
    {
        lanes.clear();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The kind and size are set before the project arrives, and the recorder is attached last, so
    // nothing reported during set-up is recorded. The returned reference survives later calls: the
    // vector moves its pointers when it grows, not the lanes.
    UI::TrackLaneContent& makeLane (int trackIndex, int kind, int width = 1200, int height = 92)
    {
        lanes.push_back (std::make_unique<UI::TrackLaneContent> (trackIndex, engine, &cache));
        auto& lane = *lanes.back();
        lane.setLaneKind (kind);
        lane.setBounds (0, 0, width, height);
        lane.setProjectState (&project);
        calls.attach (lane);
        return lane;
    }

    /** A stored MIDI clip on the track. */
    juce::ValueTree addMidiClip (int trackIndex, const juce::String& id, const juce::String& name, double start,
                                 double end, bool muted = false)
    {
        auto track = project.getTracks().getTrack (trackIndex);
        auto clips = track.getOrCreateChildWithName (IDs::MIDI_CLIPS, nullptr);
        juce::ValueTree clip (IDs::MIDI_CLIP);
        clip.setProperty (IDs::clipId, id, nullptr);
        clip.setProperty (IDs::name, name, nullptr);
        clip.setProperty (IDs::startBeats, start, nullptr);
        clip.setProperty (IDs::endBeats, end, nullptr);
        clip.setProperty (IDs::clipMuted, muted, nullptr);
        clips.appendChild (clip, nullptr);
        return clip;
    }

    // With an empty `clipId` the property is left off the note altogether. The NOTES node must
    // already exist, as it is looked up and not created here.
    void addNote (int trackIndex, int pitch, double start, double length, const juce::String& clipId = {})
    {
        auto note = Project::makeNoteNode (pitch, start, length, 100, trackIndex);

        if (clipId.isNotEmpty())
            note.setProperty (IDs::clipId, clipId, nullptr);

        project.getTree().getChildWithName (IDs::NOTES).appendChild (note, nullptr);
    }

    /** A new audio track; returns its index. */
    int addAudioTrack (const juce::String& name = "Audio 1", bool stereo = true)
    {
        project.getTracks().addAudioTrack (name, stereo);
        project.getUndoManager().clearUndoHistory();
        // Counts on the new track being the last child of the mixer node, where position and index
        // agree.
        return project.getMixerNode().getNumChildren() - 1;
    }

    juce::ValueTree addAudioClip (int trackIndex, const juce::String& id, const juce::String& name, double startBeats,
                                  double duration, double offset = 0.0, const juce::String& path = {})
    {
        auto clip = project.getAudioClips().addAudioClip (trackIndex, id, name, path, startBeats, 120.0, offset, duration, 0.0f, 0.0,
                                          0.0, false, 0xff2ec4b6, false);
        project.getUndoManager().clearUndoHistory();
        return clip;
    }

    /** The names of the transactions in the undo history, oldest first. */
    juce::StringArray undoNames()
    {
        // The names are read by undoing everything: after steps A and B, B is read first and A is
        // then inserted before it, giving A, B. The project passes through its older states
        // meanwhile, so its listeners see those changes.
        auto& undo = project.getUndoManager();
        juce::StringArray names;
        int steps = 0;

        while (undo.canUndo())
        {
            names.insert (0, undo.getUndoDescription());
            undo.undo();
            ++steps;
        }

        // Redoes exactly as many steps as were undone. Looping until nothing can be redone would
        // also reapply steps the test had undone before the call.
        for (int i = 0; i < steps; ++i)
            undo.redo();

        return names;
    }

    static juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods,
                                        juce::Point<float> downAt, int clicks = 1)
    {
        return testsupport::mouseEventFor (target, at, mods, downAt, clicks);
    }

    // Unit tests of a lane's own mouse handling (hit tests, snapping, sub-pixel moves) call its handlers directly.
    /** A press at `from`, moves in steps to `to`, and a release, with the given modifiers. */
    static void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to,
                      juce::ModifierKeys extra = {})
    {
        const auto held = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
        target.mouseDown (mouseEvent (target, from, held, from));

        // From x 100 to 200 the moves land on 125, 150, 175 and 200. Each event keeps `from` as
        // its press point, so drag distances are measured from there.
        for (int step = 1; step <= 4; ++step)
            target.mouseDrag (mouseEvent (target, from + (to - from) * (step / 4.0f), held, from));

        target.mouseUp (mouseEvent (target, to, extra, from));
    }

    static void press (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        target.mouseDown (mouseEvent (target, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), at));
        target.mouseUp (mouseEvent (target, at, mods, at));
    }

    static void doubleClick (juce::Component& target, juce::Point<float> at)
    {
        target.mouseDoubleClick (mouseEvent (target, at, {}, at, 2));
    }

    testsupport::TempFolder temp;
    AppLookAndFeel lookAndFeel;
    hxv::AudioEngine engine;
    Project::ProjectState project;
    UI::ClipWaveformCache cache;
    LaneCalls calls;
    std::vector<std::unique_ptr<UI::TrackLaneContent>> lanes;
};
} // namespace lanetest
