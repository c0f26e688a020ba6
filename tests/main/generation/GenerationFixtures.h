#pragma once

#include "state/AppState.h"
#include "backend/OSCBridge.h"
#include "engine/AudioEngine.h"
#include "main/common/ProjectEngineSync.h"
#include "main/generation/GenerationWorkflow.h"
#include "support/EngineRoad.h"
#include "support/FakeOscPeer.h"
#include "support/TestSupport.h"
#include "RecordingHost.h"

#include <memory>

namespace testsupport
{
/** One part of a song written as a Standard MIDI File. */
struct SongPart
{
    juce::String name;
    int channel = 0;    // 0-based
    int program = 0;
};

/** A type-1 file at the tempo with a tempo track and one track per part, a note every beat. */
juce::File writeMidiSong (const juce::File& file, const std::vector<SongPart>& parts, int bars, double bpm);

/** A stereo sine of the amplitude as a 16-bit WAV at 44.1 kHz. */
juce::File writeSineWav (const juce::File& file, float amplitude, double seconds, double frequency = 440.0);

/** Passes the bridge's notices on to the workflow, as the main component does. */
struct WorkflowForwarder : OSCBridge::Listener
{
    explicit WorkflowForwarder (GenerationWorkflow& w) : workflow (w) {}

    void backendConnectionChanged (bool connected) override { workflow.getConnection().backendConnectionChanged (connected); }
    void generationProgressReceived (float p, const juce::String& s, const juce::String& m) override
    {
        workflow.generationProgressReceived (p, s, m);
    }
    void generationAcknowledged (const juce::String& r, const juce::String& t) override
    {
        workflow.generationAcknowledged (r, t);
    }
    void generationCompleted (const GenerationResult& r) override { workflow.generationCompleted (r); }
    void backendErrorReceived (int code, const juce::String& m) override { workflow.backendErrorReceived (code, m); }
    void schemaVersionWarning (int c, int s, const juce::String& m) override { workflow.schemaVersionWarning (c, s, m); }

    GenerationWorkflow& workflow;
};

/** The application objects a workflow works on, in a temporary folder, with no audio device. */
struct WorkflowRig
{
    WorkflowRig();
    ~WorkflowRig();

    /** A bridge to a fake peer that answers pings, connected and forwarding to the workflow. */
    bool connectToFakePeer();

    Project::ProjectState& project() { return appState.getProjectState(); }

    TempFolder temp;
    juce::File output;
    AppState appState;
    hxv::AudioEngine engine;
    EngineRoad road { appState.getProjectState(), engine }; // the engine follows the tree, as in the window
    RecordingHost host;
    ProjectEngineSync engineSync { appState, engine };
    GenerationWorkflow workflow;
    WorkflowForwarder forwarder { workflow };
    std::unique_ptr<FakeOscPeer> peer;
    std::unique_ptr<OSCBridge> bridge;
};
} // namespace testsupport
