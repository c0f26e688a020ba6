/*
 * Drives a piano roll over a real project and engine with made-up mouse events. Tests turn beats
 * and keys into pixels, hand these to gesture helpers that call the roll's handlers in press,
 * drag, release order, and then read the tree, the roll or the recorded listener calls. The roll
 * rebuilds its notes later than the tree changes, so a direct edit needs a flush before the roll
 * is read.
 */
#pragma once

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/TestSupport.h"
#include "ui/pianoroll/PianoRollComponent.h"

#include <gtest/gtest.h>

namespace rolltest
{
/** Every listener call as one line. */
struct Recorder : PianoRollComponent::Listener
{
    juce::StringArray calls;
    void noteHovered (const PianoRollComponent::NoteEntry* e) override
    {
        calls.add ("hover " + (e != nullptr ? juce::String (e->note) : juce::String ("none")));
    }
    void playheadClicked (double seconds) override { calls.add ("playhead " + juce::String (seconds, 3)); }
    void zoomChangeRequested (float zoom) override { calls.add ("zoom " + juce::String (zoom, 3)); }
    void activeTrackChanged (int track) override { calls.add ("track " + juce::String (track)); }
};

/** The full editor at the workspace's size (1100 x 600) on the default project at 120 BPM and
    zoom 1: the note area starts at (60, 54), a beat is 50 px and key 60's row begins at y 321. */
class RollTest : public ::testing::Test
{
protected:
    RollTest()
    {
        roll.setSize (1100, 600);
        roll.setProjectState (&project);
        roll.addListener (&recorder);
    }

    // The recorder is declared after the roll and destroyed before it, so it has to be
    // unregistered here.
    ~RollTest() override { roll.removeListener (&recorder); }

    // The last two parameters are in the opposite order to the project's addNote: addNote (60,
    // 1.0, 0.5) passes 100 as its fourth argument and 0 as its fifth. The new note is taken to be
    // the last child.
    juce::ValueTree addNote (int n, double s, double l, int c = 0, int v = 100)
    {
        project.getUndoManager().beginNewTransaction ("Setup");
        project.getNotes().addNote (n, s, l, v, c);
        roll.flushPendingRebuild();
        return notesNode().getChild (notesNode().getNumChildren() - 1);
    }

    juce::ValueTree notesNode() { return project.getTree().getChildWithName (Project::IDs::NOTES); }

    // The roll's x axis is in seconds: at 120 BPM beat 2 is 1 s, which lands at 60 + 2 * 50 = 160.
    float xForBeat (double beat) const { return roll.timeToX (beat * 60.0 / roll.getBpm()); }
    // Aims at the middle of the row, so rounding can't tip the point into a neighbouring key.
    float yForKey (int key) const { return roll.keyToY (key) + roll.getRowHeight() * 0.5f; }

    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods, int clicks = 1)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        // The press point goes in as the mouse-down position, and the event counts as dragged once
        // the pointer has left it, so press() must come before dragTo() or release().
        return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll, now, pressPoint, now,
                                 clicks, p != pressPoint);
    }

    static juce::ModifierKeys left (int extra = 0)
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
    }

    // Unit tests of the roll's own mouse handling (note hits, drags, lasso) call its handlers directly.
    void press (juce::Point<float> p, int extra = 0)
    {
        pressPoint = p;
        roll.mouseDown (event (p, left (extra)));
    }
    void dragTo (juce::Point<float> p, int extra = 0) { roll.mouseDrag (event (p, left (extra))); }
    void release (juce::Point<float> p, int extra = 0) { roll.mouseUp (event (p, juce::ModifierKeys (extra))); }
    void click (juce::Point<float> p, int extra = 0)
    {
        press (p, extra);
        release (p, extra);
    }
    void drag (juce::Point<float> from, juce::Point<float> to, int extra = 0)
    {
        press (from, extra);
        // The stop halfway gives the roll two drag events, the second continuing from the first.
        dragTo ((from + to) * 0.5f, extra);
        dragTo (to, extra);
        release (to, extra);
    }
    void doubleClick (juce::Point<float> p)
    {
        // A full single click comes first, then a second press and release with a click count of 2
        // around the double-click call.
        click (p);
        pressPoint = p;
        roll.mouseDown (event (p, left(), 2));
        roll.mouseDoubleClick (event (p, left(), 2));
        roll.mouseUp (event (p, {}, 2));
    }

    Project::ProjectState project;
    hxv::AudioEngine engine;
    PianoRollComponent roll { engine };
    Recorder recorder;
    juce::Point<float> pressPoint;
};
} // namespace rolltest
