#include "ui/workspace/VisualizationPanelFixture.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "project/Track.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/inspectors/OrvaneSynthInspector.h"

namespace IDs = Project::IDs;
using workspacetest::VisualizationPanelTest;

// The default voice's knobs play in the track's slot while they move and write the project once
// when they are let go.
TEST_F (VisualizationPanelTest, DefaultVoiceKnobsReachTheSlotAtOnceAndTheProjectOnRelease)
{
    addTracks();
    auto& project = appState.getProjectState();
    auto track = project.getTrack (firstMidi);
    track.setProperty (IDs::defaultSynthAttack, 5.0, nullptr);
    selectTrackByClick (firstMidi);
    panel.getArrangementView()->onSynthControlsToggled (firstMidi);

    auto* inspector = panel.getSynthInspector();
    ASSERT_TRUE (inspector->isBasicLayout());
    EXPECT_DOUBLE_EQ (inspector->getBasicKnob (0).getValue(), 2.0) << "shown within its range";

    const int slot = Project::Track (track).getMidiChannel();
    auto& release = inspector->getBasicKnob (3);
    const int stepsBefore = project.getUndoManager().getUndoDescriptions().size();
    const auto storedRelease = project.getTrack (firstMidi)[IDs::defaultSynthRelease];
    release.onDragStart();
    release.setValue (1.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.getDefaultSynthParameter (slot, 3), 1.5f);
    EXPECT_EQ (project.getTrack (firstMidi)[IDs::defaultSynthRelease], storedRelease);
    EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), stepsBefore);
    release.onDragEnd();
    EXPECT_DOUBLE_EQ ((double) project.getTrack (firstMidi)[IDs::defaultSynthRelease], 1.5);
    EXPECT_EQ (project.getUndoManager().getUndoDescriptions().size(), stepsBefore + 1);
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Set Default Synth Parameter");

    inspector->getWaveformChoice().setSelectedId (3, juce::sendNotificationSync); // Saw
    EXPECT_EQ (engine.getDefaultSynthWaveform (slot), 2);
    EXPECT_EQ ((int) project.getTrack (firstMidi)[IDs::defaultSynthWaveform], 3);
    testsupport::writeSnapshot (panel, "synth_inspector_default_voice_1100x700");
}
