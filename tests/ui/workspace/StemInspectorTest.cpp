#include "VisualizationPanelFixture.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "ui/arrangement/TrackLaneContent.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/StemStudioPopOutContent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/StemChopSource.h"
#include "engine/tracks/AudioTrackNode.h"

#include <cmath>

using workspacetest::VisualizationPanelTest;
namespace IDs = Project::IDs;

namespace
{
juce::File writeWave (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), 24, {}, 0));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());

    return file;
}

juce::AudioBuffer<float> constant (int channels, double seconds, float value, double rate = 44100.0)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), value, audio.getNumSamples());

    return audio;
}

/** The project and the engine hold one audio track with clips, as a loaded song has them. */
class StemInspectorTest : public VisualizationPanelTest
{
protected:
    StemInspectorTest()
    {
        engine.getPlayback().setBpm (120.0);
        appState.getProjectState().getUndoManager().clearUndoHistory();
    }

    int addStemTrack (const juce::String& name)
    {
        auto& project = appState.getProjectState();
        const int index = project.getTracks().addAudioTrack (name, true)[IDs::index];
        const int id = project.getTracks().getAudioTrackId (index);
        engine.getAudioTrackEngine().addTrack (name, id);
        return index;
    }

    /** A clip in both the project and the engine, from a file of constant level. */
    juce::String addStemClip (int track, const juce::String& name, double startBeats, double seconds,
                              float level = 0.5f)
    {
        auto& project = appState.getProjectState();
        const auto file = writeWave (temp.getChildFile (name + ".wav"), constant (2, seconds, level), 44100.0);
        hxv::AudioClipInfo info;
        info.name = name;
        info.path = file.getFullPathName();
        info.startBeats = startBeats;
        info.durationSeconds = seconds;
        const int id = project.getTracks().getAudioTrackId (track);
        const auto clipId = engine.getAudioTrackEngine().addClip (id, info);
        project.getAudioClips().addAudioClip (track, clipId, name, info.path, startBeats, 120.0, 0.0, seconds, 0.0f, 0.0, 0.0, false,
                              0xff00d4aa, false);
        return clipId;
    }

    void select (int track)
    {
        panel.getArrangementView()->getTrackList().getTrackHeader (track);
        ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getArrangementView()->getTrackCount() > track; }));
        selectTrackByClick (track);
        ASSERT_EQ (panel.getSelectedTrackIndex(), track);
    }

    /** From here on the tree's audio tracks reach the engine as in the window, over the clips the
        test gave it. */
    std::unique_ptr<testsupport::EngineRoad> followAudioTracks()
    {
        return std::make_unique<testsupport::EngineRoad> (appState.getProjectState(), engine);
    }

    UI::AudioStemInspector& stem() { return *panel.getStemInspector(); }
    Project::ProjectState& project() { return appState.getProjectState(); }
};
} // namespace

TEST (StemChopSourceTest, LabelsAndRelativePaths)
{
    struct Case
    {
        const char* clipName;
        const char* path;
        const char* trackName;
        const char* label;
    };
    const Case cases[]{
        { "Lead Vox.wav", "", "", "Lead Vox" },
        { "Take 3.final", "", "", "Take 3.final" },
        { "", "C:\\songs\\stems\\bass_stem.flac", "", "bass_stem" },
        { "", "/home/me/stems/bass_stem.flac", "", "bass_stem" },
        { "", "/home/me/stems/noextension", "", "noextension" },
        { "", "", "Strings", "Strings" },
        { "Pad.AIFF", "", "", "Pad" },
        { "", "", "", "Stem" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (makeStemLabel (c.clipName, c.path, c.trackName), juce::String (c.label))
            << c.clipName << " | " << c.path;

    testsupport::TempFolder folder;
    const auto project = folder.getChildFile ("song/song.orvane");
    EXPECT_EQ (resolveStemClipPath ("stems/a.wav", project), folder.getChildFile ("song/stems/a.wav"));
    EXPECT_EQ (resolveStemClipPath ("/abs/a.wav", project), juce::File ("/abs/a.wav"));
    // Without a saved project a relative name stays relative to where the program runs.
    EXPECT_EQ (resolveStemClipPath ("a.wav", {}), juce::File::getCurrentWorkingDirectory().getChildFile ("a.wav"));
    EXPECT_EQ (resolveStemClipPath ("", project), juce::File());
}

TEST_F (StemInspectorTest, ClipIdsResolveByPositionThenTheShownClipThenTheFirst)
{
    auto& project = appState.getProjectState();
    const int track = addStemTrack ("Vox");
    for (const char* id : { "a", "b", "c" })
        project.getAudioClips().addAudioClip (track, id, "clip", "", 0.0, 120.0, 0.0, 1.0, 0.0f, 0.0, 0.0, false, 0xff00d4aa, false);

    project.getAudioClips().findAudioClip ("b").setProperty (IDs::clipId, "", nullptr);

    EXPECT_EQ (panel.resolveStemClipId (track, 2), "c");
    EXPECT_EQ (panel.resolveStemClipId (track, 0), "a");
    EXPECT_EQ (panel.resolveStemClipId (track, 1), "a") << "an empty id falls back to the first";
    EXPECT_EQ (panel.resolveStemClipId (track, 7), "a");
    EXPECT_EQ (panel.resolveStemClipId (0, 0), "") << "a MIDI track has no stem clips";

    select (track);
    EXPECT_EQ (panel.getShownClipId(), "a");
}

TEST_F (StemInspectorTest, ChopSourceComesFromTheEngineElseFromTheFile)
{
    auto& project = appState.getProjectState();
    const int track = addStemTrack ("Bass Stem");
    const auto clipId = addStemClip (track, "Low End.wav", 0.0, 2.0);
    project.getAudioClips().setAudioTrackGainTrim (track, -3.0f);
    project.getAudioClips().setAudioClipGain (clipId, 2.5f);

    StemChopSource source;
    ASSERT_TRUE (panel.loadStemChopSource (track, 0, source));
    EXPECT_EQ (source.label, "Low End");
    EXPECT_EQ (source.clipId, clipId);
    EXPECT_FLOAT_EQ (source.clipGainDb, 2.5f);
    EXPECT_FLOAT_EQ (source.trackTrimDb, -3.0f);
    EXPECT_EQ (source.sample->getNumSamples(), 88200);

    // A project clip the engine does not hold is read from its file, relative to the saved project.
    const int fileTrack = addStemTrack ("Loose");
    temp.getChildFile ("song/stems").createDirectory();
    writeWave (temp.getChildFile ("song/stems/loose.wav"), constant (1, 1.0, 0.25f), 22050.0);
    project.getAudioClips().addAudioClip (fileTrack, "loose-1", "", "stems/loose.wav", 0.0, 120.0, 0.0, 1.0, 0.0f, 0.0, 0.0, false,
                          0xff00d4aa, false);
    appState.currentFile = temp.getChildFile ("song/song.orvane").getFullPathName();
    ASSERT_TRUE (panel.loadStemChopSource (fileTrack, 0, source));
    EXPECT_EQ (source.label, "loose");
    EXPECT_DOUBLE_EQ (source.sampleRate, 22050.0);
    EXPECT_EQ (source.sample->getNumChannels(), 1);

    // Nothing that can be read gives no source.
    project.getAudioClips().addAudioClip (fileTrack, "gone", "", "stems/missing.wav", 0.0, 120.0, 0.0, 1.0, 0.0f, 0.0, 0.0, false,
                          0xff00d4aa, false);
    EXPECT_FALSE (panel.loadStemChopSource (fileTrack, 1, source));
    EXPECT_FALSE (panel.loadStemChopSource (-1, 0, source));
}

TEST_F (StemInspectorTest, RefreshNamesMarksAndKeepsTheChosenClip)
{
    auto& project = appState.getProjectState();
    struct Case
    {
        const char* trackName;
        const char* path;
        bool neural;
    };
    const Case cases[]{
        { "Neural Vox", "/songs/takes/a.wav", true },
        { "Vocals", "/songs/stems/a.wav", true },
        { "Vocals", "C:\\songs\\STEMS\\a.wav", true },
        { "Vocals", "/songs/neural_stem_12.wav", true },
        { "Vocals", "/songs/takes/a.wav", false },
    };

    for (const auto& c : cases)
    {
        const int track = addStemTrack (c.trackName);
        project.getAudioClips().addAudioClip (track, "id-" + juce::String (track), "", c.path, 0.0, 120.0, 0.0, 1.0, 0.0f, 0.0, 0.0,
                              false, 0xff00d4aa, false);
        select (track);
        EXPECT_EQ (stem().getState().neuralStem, c.neural) << c.trackName << " " << c.path;
    }

    // An unnamed audio track shows its position.
    const int unnamed = addStemTrack ("");
    project.getTracks().getTrack (unnamed).setProperty (IDs::name, "", nullptr);
    select (unnamed);
    EXPECT_EQ (stem().getState().trackName, "Audio " + juce::String (unnamed + 1));

    // The second clip chosen stays across refreshes; deleting it shows the first and clears the preview.
    const int two = addStemTrack ("Two Clips");
    const auto first = addStemClip (two, "first", 0.0, 2.0);
    const auto second = addStemClip (two, "second", 8.0, 2.0);
    select (two);
    EXPECT_EQ (panel.getShownClipId(), first);
    // The second clip picked in its lane.
    auto* lane = panel.getArrangementView()->getLaneComponent (two);
    ASSERT_NE (lane, nullptr);
    lane->onAudioClipSelected (two, second);
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getShownClipId() == second; }));
    stem().setQuickChopOpen (true);
    ASSERT_FALSE (stem().getChopPreviewMarkers().empty());
    project.getMixer().setTrackPan (two, 0.5f);
    EXPECT_EQ (panel.getShownClipId(), second);
    EXPECT_EQ (stem().getClipIndex(), 1);
    project.getAudioClips().deleteAudioClip (second);
    EXPECT_EQ (panel.getShownClipId(), first);
    EXPECT_TRUE (stem().getChopPreviewMarkers().empty());
    stem().setQuickChopOpen (false);

    // The Waveform view hides the inspector, ends an audition and stops the timer.
    panel.startStemAudition (two, 0);
    ASSERT_TRUE (panel.isStemAuditionRunning());
    panel.setViewMode (2);
    EXPECT_FALSE (stem().isVisible());
    EXPECT_FALSE (panel.isStemAuditionRunning());
    EXPECT_FALSE (panel.isStemTimerRunning());
}

// Every mix control of the inspector writes the project only, a drag as one named step from its
// first move on; the engine hears each move, the undo and the redo through the project follower.
TEST_F (StemInspectorTest, EveryMixControlIsOneStepInTheProjectThatTheEngineFollows)
{
    const int track = addStemTrack ("Vox");
    const auto clipId = addStemClip (track, "vox", 0.0, 1.0);
    select (track);
    const auto audioRoad = followAudioTracks();
    // Popped out, the inspector has room for every row (a short dock leaves the last ones out).
    click (stem().getPopOutButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return stem().isPoppedOut() && stem().getPanSlider().isShowing(); }));
    auto& undo = project().getUndoManager();
    undo.clearUndoHistory();
    const int id = project().getTracks().getAudioTrackId (track);
    const int rebuilds = stem().getWaveformRebuildCount();

    auto played = [this, id] (float hxv::AudioTrackState::*member)
    {
        hxv::AudioTrackState state;
        EXPECT_TRUE (engine.getAudioTrackEngine().getTrackState (id, state));
        return (double) (state.*member);
    };
    auto trackValue = [this, track] (const juce::Identifier& property)
    { return (double) project().getTracks().getTrack (track)[property]; };

    struct Control
    {
        const char* name;
        juce::Slider& slider;
        int direction;
        std::function<double()> saved, heard;
        juce::String step;
    };

    const Control controls[] {
        { "clip gain", stem().getClipGainSlider(), -1, [&] { return (double) project().getAudioClips().findAudioClip (clipId)[IDs::gainDb]; },
          [&] { return (double) engine.getAudioTrackEngine().getClips (id)[0].gainDb; }, "Set Audio Clip Gain" },
        { "trim", stem().getTrimSlider(), 1, [&] { return trackValue (IDs::gainTrimDb); },
          [&] { return played (&hxv::AudioTrackState::gainTrimDb); }, "Set Audio Track Gain Trim" },
        { "high-pass", stem().getHighPassSlider(), 1, [&] { return trackValue (IDs::hpfCutoffHz); },
          [&] { return played (&hxv::AudioTrackState::hpfCutoffHz); }, "Set Audio Track Filter Cutoffs" },
        { "low-pass", stem().getLowPassSlider(), -1, [&] { return trackValue (IDs::lpfCutoffHz); },
          [&] { return played (&hxv::AudioTrackState::lpfCutoffHz); }, "Set Audio Track Filter Cutoffs" },
        { "pan", stem().getPanSlider(), 1, [&] { return trackValue (IDs::pan); },
          [&] { return played (&hxv::AudioTrackState::pan); }, "Pan Vox" },
    };

    for (const auto& c : controls)
    {
        SCOPED_TRACE (c.name);
        auto& slider = c.slider;
        ASSERT_TRUE (slider.isShowing());
        const double before = c.saved();
        ASSERT_NEAR (c.heard(), before, 0.01);
        const int steps = undo.getUndoDescriptions().size();

        // The track lies left of the value box; the hand presses in its middle and moves in three goes.
        const int trackWidth = slider.getWidth() - slider.getTextBoxWidth();
        const juce::Point<int> from { trackWidth / 2, slider.getHeight() / 2 };
        testsupport::UserInput::pressButton (slider, from);
        testsupport::UserInput::moveTo (slider, from + juce::Point<int> (c.direction * trackWidth / 8, 0));
        ASSERT_TRUE (testsupport::runUntil ([&] { return c.saved() != before; })) << "a move writes the project";
        EXPECT_NEAR (c.heard(), c.saved(), 0.01) << "the engine follows the move";
        testsupport::UserInput::moveTo (slider, from + juce::Point<int> (c.direction * trackWidth / 5, 0));
        testsupport::UserInput::moveTo (slider, from + juce::Point<int> (c.direction * trackWidth / 4, 0));
        testsupport::UserInput::releaseButton (slider, from + juce::Point<int> (c.direction * trackWidth / 4, 0));
        ASSERT_TRUE (testsupport::runUntil ([&] { return ! slider.isMouseButtonDown(); }));
        const double edited = c.saved();
        EXPECT_NE (edited, before);
        EXPECT_NEAR (c.heard(), edited, 0.01);
        EXPECT_EQ (undo.getUndoDescriptions().size(), steps + 1) << "the drag is one step";
        EXPECT_EQ (undo.getUndoDescription(), c.step);
        EXPECT_EQ (stem().getWaveformRebuildCount(), rebuilds) << "the panel's own write refreshes nothing";
        testsupport::writeSnapshot (*stem().getTopLevelComponent(), juce::String ("StemInspector_drag_") + c.name);

        undo.undo();
        EXPECT_NEAR (c.saved(), before, 1.0e-6);
        EXPECT_NEAR (c.heard(), before, 0.01);
        EXPECT_NEAR (slider.getValue(), before, 0.01) << "an undo reaches the inspector";
        undo.redo();
        EXPECT_NEAR (c.heard(), edited, 0.01);
        undo.undo();
    }

    // The switches: one step each, heard through the follower, and undone.
    struct Switch
    {
        const char* name;
        juce::Button& button;
        juce::Identifier property;
        bool hxv::AudioTrackState::*played;
    };

    const Switch switches[] {
        { "mute", stem().getMuteToggle(), IDs::mute, &hxv::AudioTrackState::mute },
        { "solo", stem().getSoloToggle(), IDs::solo, &hxv::AudioTrackState::solo },
        { "phase", stem().getPhaseToggle(), IDs::phaseInvert, &hxv::AudioTrackState::phaseInvert },
    };

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.name);
        auto heard = [&]
        {
            hxv::AudioTrackState state;
            EXPECT_TRUE (engine.getAudioTrackEngine().getTrackState (id, state));
            return state.*(s.played);
        };
        const int steps = undo.getUndoDescriptions().size();
        click (s.button);
        ASSERT_TRUE (testsupport::runUntil (
            [&] { return (bool) project().getTracks().getTrack (track)[s.property]; }));
        EXPECT_TRUE (heard());
        EXPECT_EQ (undo.getUndoDescriptions().size(), steps + 1);
        undo.undo();
        EXPECT_FALSE ((bool) project().getTracks().getTrack (track)[s.property]);
        EXPECT_FALSE (heard());
    }
}

TEST_F (StemInspectorTest, NormalizeTakesTheLowerOfThePeakAndLoudnessGains)
{
    // RMS -20 dB with one peak at -1 dBFS: -1 dB (the lower of -1 and +4).
    auto audio = constant (1, 4.0, 0.1f);
    audio.setSample (0, 1000, juce::Decibels::decibelsToGain (-1.0f));
    EXPECT_NEAR (VisualizationPanel::computeNormalizeGainDb (audio, 44100.0), -1.0f, 0.05f);

    // Quiet material is raised to -16 dB RMS, never past +24.
    EXPECT_NEAR (VisualizationPanel::computeNormalizeGainDb (constant (1, 2.0, 0.01f), 44100.0), 24.0f, 0.05f);
    EXPECT_NEAR (VisualizationPanel::computeNormalizeGainDb (constant (1, 2.0, 0.05f), 44100.0), 10.0f, 0.05f);
    EXPECT_FLOAT_EQ (VisualizationPanel::computeNormalizeGainDb (constant (1, 2.0, 0.0f), 44100.0), 0.0f);

    auto& project = appState.getProjectState();
    const int track = addStemTrack ("Vox");
    const auto clipId = addStemClip (track, "vox", 0.0, 2.0, 0.05f);
    select (track);
    const auto audioRoad = followAudioTracks();
    click (stem().getNormalizeButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return (float) project.getAudioClips().findAudioClip (clipId)[IDs::gainDb] != 0.0f; }));
    EXPECT_NEAR ((float) project.getAudioClips().findAudioClip (clipId)[IDs::gainDb], 10.0f, 0.05f);
    EXPECT_NEAR (
        engine.getAudioTrackEngine().getClips (project.getTracks().getAudioTrackId (track))[0].gainDb,
        10.0f,
        0.05f);
    EXPECT_NEAR (stem().getState().clipGainDb, 10.0f, 0.05f);

    // One step of its own, which the engine follows back through the tree.
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Normalize Clip");
    project.getUndoManager().undo();
    EXPECT_FLOAT_EQ ((float) project.getAudioClips().findAudioClip (clipId)[IDs::gainDb], 0.0f);
    EXPECT_FLOAT_EQ (
        engine.getAudioTrackEngine().getClips (project.getTracks().getAudioTrackId (track))[0].gainDb,
        0.0f);
}

TEST_F (StemInspectorTest, AuditionPutsEverythingBackHoweverItEnds)
{
    auto& project = appState.getProjectState();
    auto& tracks = engine.getAudioTrackEngine();
    const int other = addStemTrack ("Drums Bus");
    addStemClip (other, "drums", 0.0, 4.0);
    const int track = addStemTrack ("Bass Stem");
    addStemClip (track, "bass", 8.0, 4.0);
    const int otherId = project.getTracks().getAudioTrackId (other),
              id = project.getTracks().getAudioTrackId (track);
    engine.getSlots().ensureTrackSlot (2, false);
    engine.getSlots().getTrackSlot (1)->setMute (true);
    tracks.setTrackSolo (otherId, true);
    tracks.setTrackMute (id, true);
    engine.getTransport().setLoopRegion (1.0, 3.0);
    engine.getPlayback().setLoopEnabled (false);
    engine.getPlayback().setMidiSequenceMode (false);
    engine.getPlayback().setPosition (1.5, true);
    select (track);

    const auto expectRestored = [&] (const char* how)
    {
        SCOPED_TRACE (how);
        hxv::AudioTrackState a, b;
        ASSERT_TRUE (tracks.getTrackState (otherId, a) && tracks.getTrackState (id, b));
        EXPECT_TRUE (a.solo);
        EXPECT_FALSE (a.mute);
        EXPECT_FALSE (b.solo);
        EXPECT_TRUE (b.mute);
        EXPECT_FALSE (engine.getSlots().getTrackSlot (0)->isMuted());
        EXPECT_TRUE (engine.getSlots().getTrackSlot (1)->isMuted());
        EXPECT_FALSE (engine.getSlots().getTrackSlot (2)->isMuted());
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 1.0);
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 3.0);
        EXPECT_FALSE (engine.getTransport().isLoopEnabled());
        EXPECT_FALSE (engine.getPlayback().isMidiSequenceMode());
        EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), 1.5, 0.01);
        EXPECT_FALSE (engine.getTransport().isRunning());
        EXPECT_FALSE (panel.isStemAuditionRunning());
        EXPECT_EQ (stem().getAuditionButton().getButtonText(), "> Aud");
    };

    const auto expectAuditioning = [&]
    {
        hxv::AudioTrackState a, b;
        ASSERT_TRUE (tracks.getTrackState (otherId, a) && tracks.getTrackState (id, b));
        EXPECT_FALSE (a.solo);
        EXPECT_TRUE (b.solo);
        EXPECT_FALSE (b.mute);
        EXPECT_TRUE (engine.getSlots().getTrackSlot (0)->isMuted());
        EXPECT_TRUE (engine.getTransport().isLoopEnabled());
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 4.0);
        EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 8.0);
        EXPECT_TRUE (engine.getPlayback().isMidiSequenceMode());
        EXPECT_EQ (stem().getAuditionButton().getButtonText(), "[] Stop");
    };

    // The button, twice.
    click (stem().getAuditionButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.isStemAuditionRunning(); }));
    expectAuditioning();
    click (stem().getAuditionButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return !panel.isStemAuditionRunning(); }));
    expectRestored ("the button");

    // A second audition while one runs saves the untouched state, not the first audition's.
    panel.startStemAudition (track, 0);
    panel.startStemAudition (other, 0);
    panel.stopStemAudition();
    expectRestored ("two auditions");

    // Another track selected.
    panel.startStemAudition (track, 0);
    selectTrackByClick (other);
    expectRestored ("another track");
    select (track);

    // The stem studio window closed by its close button.
    click (stem().getPopOutButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getStemStudioWindow() != nullptr; }));
    panel.startStemAudition (track, 0);
    expectAuditioning();
    ASSERT_NE (panel.getStemStudioWindow(), nullptr);
    panel.getStemStudioWindow()->closeButtonPressed();
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getStemStudioWindow() == nullptr; }));
    expectRestored ("the window closed");

    // The transport stopped elsewhere.
    panel.startStemAudition (track, 0);
    engine.getPlayback().stop();
    engine.getNotices().postToListeners ([] (hxv::AudioEngine::Listener* l) { l->transportStateChanged (hxv::TransportState::stopped); });
    ASSERT_TRUE (testsupport::runUntil ([&] { return !panel.isStemAuditionRunning(); }));
    expectRestored ("a transport stop");

    // A MIDI track with no stem shown: nothing starts.
    ASSERT_FALSE (appState.getProjectState().getTracks().isAudioTrackIndex (0));
    selectTrackByClick (0);
    ASSERT_EQ (panel.getShownAudioTrackId(), -1);
    panel.startStemAudition (0, 0);
    EXPECT_FALSE (panel.isStemAuditionRunning());
    EXPECT_FALSE (engine.getSlots().getTrackSlot (0)->isMuted());
}

TEST_F (StemInspectorTest, AuditionLoopsTheLoopletAndFollowsItsEdits)
{
    auto& project = appState.getProjectState();
    const int track = addStemTrack ("Keys");
    const auto clipId = addStemClip (track, "keys", 8.0, 16.0);
    select (track);
    const auto audioRoad = followAudioTracks(); // the looplet plays as the project has it
    stem().getLoopletToggle().setToggleState (true, juce::dontSendNotification);
    stem().getLoopletStartSlider().setValue (0.25, juce::dontSendNotification);
    stem().getLoopletEndSlider().setValue (0.5, juce::dontSendNotification);
    stem().getLoopletStartSlider().onDragEnd();
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Set Audio Clip Looplet");

    panel.startStemAudition (track, 0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 4.0 + 4.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 4.0 + 8.0);

    // An edit during the audition moves its loop at once; an end not after the start loops 5 %.
    panel.applyStemLooplet (track, 0, true, 0.5f, 0.5f, false);
    EXPECT_TRUE (panel.isStemAuditionRunning());
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 4.0 + 8.0);
    EXPECT_NEAR (engine.getTransport().getLoopEnd(), 4.0 + 8.8, 1e-6);
    bool on = false, reverse = false;
    float start = 0.0f, end = 0.0f;
    ASSERT_TRUE (project.getAudioClips().getAudioClipLooplet (clipId, on, start, end, reverse));
    EXPECT_TRUE (on);
    EXPECT_FLOAT_EQ (start, 0.5f);
    panel.stopStemAudition();
}

TEST_F (StemInspectorTest, StemLoopSetsWholeBarsAndFollowsTheEngineLoop)
{
    const int track = addStemTrack ("Lead Stem");
    addStemClip (track, "lead", 8.0, 4.0);
    const int whole = addStemTrack ("Pad Stem");
    addStemClip (whole, "pad", 0.0, 16.0);
    select (track);
    double told[3]{};
    panel.onLoopRangeChanged = [&told] (double s, double e, bool on) { told[0] = s, told[1] = e, told[2] = on; };

    ASSERT_FALSE (stem().getLoopStemToggle().getToggleState());
    testsupport::UserInput::click (stem().getLoopStemToggle());
    ASSERT_TRUE (testsupport::runUntil ([&] { return engine.getTransport().isLoopEnabled(); }));
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), 4.0);
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopEnd(), 8.0);
    EXPECT_TRUE (engine.getTransport().isLoopEnabled());
    EXPECT_DOUBLE_EQ (told[0], 4.0);
    EXPECT_DOUBLE_EQ (told[2], 1.0);
    const auto region = panel.getArrangementView()->getLoopRegion();
    EXPECT_EQ (region.startBar, 2);
    EXPECT_EQ (region.endBar, 4);
    EXPECT_TRUE (recorder.calls.contains ("16 Looping stem range: Lead Stem (Bars 3-4) 0"));
    EXPECT_TRUE (stem().isStemPlaying());

    // A loop moved elsewhere clears the toggle at the next tick; put back within 50 ms it lights again.
    engine.getTransport().setLoopRegion (0.0, 2.0);
    ASSERT_TRUE (testsupport::runUntil ([&] { return !stem().isStemPlaying(); }));
    engine.getTransport().setLoopRegion (4.03, 7.96);
    ASSERT_TRUE (testsupport::runUntil ([&] { return stem().isStemPlaying(); }));

    ASSERT_TRUE (stem().getLoopStemToggle().getToggleState());
    testsupport::UserInput::click (stem().getLoopStemToggle());
    EXPECT_TRUE (testsupport::runUntil ([&] { return ! engine.getTransport().isLoopEnabled(); }));
    EXPECT_DOUBLE_EQ (engine.getTransport().getLoopStart(), -1.0);
    EXPECT_DOUBLE_EQ (told[2], 0.0);
    EXPECT_TRUE (recorder.calls.contains ("16 Stem loop off 0"));

    // Exactly eight bars stay eight bars.
    panel.setStemLoop (whole, 0, true);
    EXPECT_TRUE (recorder.calls.contains ("16 Looping stem range: Pad Stem (Bars 1-8) 0"));
}

TEST_F (StemInspectorTest, ChopEditorAndSlicePreview)
{
    const int track = addStemTrack ("Break Stem");
    addStemClip (track, "break", 0.0, 6.0);
    select (track);

    // One beat per slice at 120 BPM over 6 s: 12 slices.
    stem().getChopModeChoice().setSelectedId (3, juce::dontSendNotification);
    click (stem().getQuickChopButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return !stem().getChopPreviewMarkers().empty(); }));
    ASSERT_EQ (stem().getChopPreviewMarkers().size(), 12u);
    EXPECT_FLOAT_EQ (stem().getChopPreviewMarkers()[2].first, 2.0f / 12.0f);

    // A click on the third marker plays that slice on the preview voice at gain 0.9.
    auto& preview = engine.getPads().getPreviewSampler();
    preview.setSampleRate (44100.0);
    const auto area = stem().getWaveformArea();
    const int x = area.getX() + (int) (area.getWidth() * (2.5 / 12.0));
    clickAt (stem(), { x, area.getCentreY() });
    EXPECT_TRUE (testsupport::runUntil ([&] { return stem().getClickedSlice() == 2; }));
    EXPECT_TRUE (preview.isPreviewSounding());
    juce::AudioBuffer<float> out (2, 4096);
    out.clear();
    preview.renderBlock (out, 0, 4096);
    EXPECT_NEAR (out.getSample (0, 2000), 0.5f * 0.9f, 1e-3f) << "a constant 0.5 source at gain 0.9";
    EXPECT_NEAR (out.getSample (0, 0), 0.0f, 0.05f) << "the slice fades in";

    // Another mode replaces the markers.
    stem().getChopModeChoice().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (stem().getChopPreviewMarkers().size(), 3u);

    // The chop editor hand-off stops an audition and shows the deck in view 1.
    panel.startStemAudition (track, 0);
    stem().getChopModeChoice().setSelectedId (3, juce::dontSendNotification);
    click (stem().getOpenChopEditorButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getViewMode() == 1; }));
    EXPECT_FALSE (panel.isStemAuditionRunning());
    EXPECT_EQ (panel.getViewMode(), 1);
    EXPECT_EQ (panel.getStatusText(), "Chop Editor: break (12 slices)");
    ASSERT_TRUE (panel.getPadDeck()->isChopEditorOpen());
    EXPECT_TRUE (panel.isPadDeckShowing());
    EXPECT_EQ (panel.getPadDeck()->getChopEditor().getTitle(), "Chop Editor: break (12 slices)");
    EXPECT_TRUE (stem().getChopPreviewMarkers().empty());
    preview.stopPreview();
}

TEST_F (StemInspectorTest, PopOutTitlesSizesAndDocksBack)
{
    const int track = addStemTrack ("Bass Stem");
    addStemClip (track, "bass", 0.0, 2.0);
    select (track);
    EXPECT_EQ (stem().getPopOutButton().getButtonText(), "^");

    click (stem().getPopOutButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getStemStudioWindow() != nullptr; }));
    auto* window = panel.getStemStudioWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Orvane Stem Studio - Bass Stem");
    EXPECT_EQ (window->getContentComponent()->getWidth(), 860);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 440);
    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 640);
    EXPECT_EQ (limits->getMinimumHeight(), 320);
    EXPECT_EQ (limits->getMaximumWidth(), 1920);
    EXPECT_EQ (limits->getMaximumHeight(), 1080);
    EXPECT_TRUE (stem().isPoppedOut());
    EXPECT_EQ (stem().getPopOutButton().getButtonText(), "Dock");
    EXPECT_EQ (stem().getParentComponent(), panel.getStemStudioContent());

    // A second request only presents the same window again.
    panel.toggleStemStudioPopOut (true);
    EXPECT_EQ (panel.getStemStudioWindow(), window);

    // The FX button toggles the window's own strip and tells the owner nothing.
    recorder.calls.clear();
    click (stem().getFxButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return !panel.getStemStudioContent()->isDeviceStripVisible(); }));
    EXPECT_TRUE (recorder.calls.isEmpty());

    // A rename retitles the open window.
    appState.getProjectState().getTracks().getTrack (track).setProperty (IDs::name, "Sub Stem", nullptr);
    EXPECT_EQ (window->getName(), "Orvane Stem Studio - Sub Stem");

    click (stem().getPopOutButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getStemStudioWindow() == nullptr; }));
    EXPECT_EQ (stem().getParentComponent(), &panel);
    EXPECT_EQ (stem().getPopOutButton().getButtonText(), "^");
    EXPECT_TRUE (stem().isVisible());

    // Docked, the FX button asks the owner for the track's chain.
    click (stem().getFxButton());
    EXPECT_TRUE (testsupport::runUntil ([&] { return recorder.calls.contains ("9 " + juce::String (track)); }));
}

TEST_F (StemInspectorTest, OpeningAnAudioTrackShowsItsInspectorOverTheRoll)
{
    const int track = addStemTrack ("Vox");
    addStemClip (track, "vox", 0.0, 2.0);
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getArrangementView()->getTrackCount() > track; }));
    // The header menu's "Open in Piano Roll".
    header (track).handleContextMenuResult (5);
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getViewMode() == 1; }));
    EXPECT_EQ (panel.getStatusText(), "Audio / Stem Inspector - Track " + juce::String (track + 1));
    EXPECT_TRUE (stem().isVisible());
    EXPECT_TRUE (stem().isPianoRollMode());

    // A MIDI clip from beat 4 to beat 8 at 120 BPM fills the roll with a 12 % margin each side.
    panel.setBpm (120);
    panel.setViewMode (0);
    auto* lane = panel.getArrangementView()->getLaneComponent (0);
    ASSERT_NE (lane, nullptr);
    lane->onClipOpenRequested (0, 4.0, 8.0);
    auto* roll = panel.getPianoRoll();
    EXPECT_EQ (panel.getViewMode(), 1);
    EXPECT_EQ (panel.getStatusText(), "Editing Track 1");
    EXPECT_NEAR (roll->getScrollSeconds(), 2.0 - 0.24, 1e-6);
    EXPECT_NEAR (roll->getVisibleSeconds(), 2.0 + 0.48, 0.02);
}

TEST_F (VisualizationPanelTest, SelectingTheSameTrackAgainKeepsTheSynthPreview)
{
    addTracks();
    auto* synth = panel.getSynthInspector();
    selectTrackByClick (firstMidi);
    synth->onPreviewNoteOn (firstMidi, 60, false, true);
    ASSERT_TRUE (synth->isPreviewIndicatorOn());

    selectTrackByClick (firstMidi);
    EXPECT_TRUE (synth->isPreviewIndicatorOn());
    EXPECT_EQ (panel.getPreviewedSynthSlot(), panel.trackSlotIndex (firstMidi));

    selectTrackByClick (firstMidi + 1);
    EXPECT_FALSE (synth->isPreviewIndicatorOn());
    EXPECT_EQ (panel.getPreviewedSynthSlot(), -1);
}

TEST_F (StemInspectorTest, ChopOntoPadsBakesTheClipLevelIntoThePadGain)
{
    const int track = addStemTrack ("Break Stem");
    const auto clipId = addStemClip (track, "break", 0.0, 6.0);
    auto& project = appState.getProjectState();
    project.getAudioClips().findAudioClip (clipId).setProperty (IDs::gainDb, -6.0f, nullptr);
    project.getTracks().getTrack (track).setProperty (IDs::gainTrimDb, -2.0f, nullptr);
    select (track);

    stem().getChopModeChoice().setSelectedId (3, juce::dontSendNotification);
    stem().getBakeToggle().setToggleState (true, juce::dontSendNotification);
    // The chop row shows once Quick Chop has opened it.
    click (stem().getQuickChopButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return stem().getChopToPadsButton().isShowing(); }));
    click (stem().getChopToPadsButton());
    ASSERT_TRUE (testsupport::runUntil ([&] { return panel.getStatusText().startsWith ("Chopped "); }));
    EXPECT_EQ (panel.getStatusText(), "Chopped break -> 12 MPC Pads");

    const int padTrack = panel.getSelectedTrackIndex();
    const auto tree = project.getTracks().getTrack (padTrack);
    EXPECT_EQ (tree[IDs::name].toString(), "Sample: break");
    EXPECT_EQ (tree[IDs::instrumentId].toString(), "mpc_pads");
    const int channel = tree[IDs::midiChannel];
    EXPECT_NE (channel, 9);
    // The pads reach the sampler from the project, where each names its file and slice.
    const auto pads = tree.getChildWithName (IDs::MPC_PADS);
    const auto pad = Project::readPadNode (pads.getChildWithProperty (IDs::index, 0));
    EXPECT_FLOAT_EQ (pad.gainDb, -8.0f) << "clip gain plus track trim goes into the level";
    EXPECT_FLOAT_EQ (pad.tune, 0.0f) << "and never retunes the pads";
    const auto last = Project::readPadNode (pads.getChildWithProperty (IDs::index, 11));
    EXPECT_TRUE (last.samplePath.isNotEmpty());
    EXPECT_LT (last.sliceStartSample, last.sliceEndSample);
    EXPECT_TRUE (Project::readPadNode (pads.getChildWithProperty (IDs::index, 12)).samplePath.isEmpty());
    EXPECT_EQ (panel.getViewMode(), 1);
    EXPECT_TRUE (panel.isPadDeckShowing());
    EXPECT_EQ (project.getUndoManager().getUndoDescription(), "Chop Stem to 16 Pads");
}

// The pads play their file, as the reopened copy does: a file that is gone is no chop, even while a
// clip still holds its audio decoded.
TEST_F (StemInspectorTest, AFileChopOfAFileThatIsGoneSaysSoAndChangesNothing)
{
    const int track = addStemTrack ("Break Stem");
    addStemClip (track, "break", 0.0, 3.0);
    const auto file = temp.getChildFile ("break.wav");
    hxv::AudioTrackEngine::DecodedAudioAsset asset;
    const auto clipId = project().getAudioClips().findAudioClip (
        engine.getAudioTrackEngine().getClips (project().getTracks().getAudioTrackId (track))[0].clipId);
    ASSERT_TRUE (clipId.isValid());

    // Once the engine holds the clip decoded, the file itself is no longer read.
    ASSERT_TRUE (testsupport::runUntil (
        [&]
        {
            return engine.getAudioTrackEngine().getClipAsset (project().getTracks().getAudioTrackId (track),
                                                              clipId[IDs::clipId].toString(),
                                                              asset);
        }));
    ASSERT_TRUE (file.deleteFile());
    const auto before = project().getTree().toXmlString();
    panel.chopToPadsRequested (file, 0, false);
    EXPECT_EQ (panel.getStatusText(), "Cannot chop break: " + file.getFullPathName() + " is not on disk");
    EXPECT_EQ (project().getTree().toXmlString(), before);
}

namespace
{
/** An 8-bit mono WAV of silence, written in blocks so that a long one costs no memory. */
juce::File writeLongSilence (const juce::File& file, juce::int64 frames)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto dataBytes = (juce::uint32) frames;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);     // PCM
    out.writeShort (1);     // mono
    out.writeInt (44100);   // rate
    out.writeInt (44100);   // bytes per second
    out.writeShort (1);     // block align
    out.writeShort (8);     // bits
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    juce::HeapBlock<char> block (1 << 20);
    std::memset (block.get(), 0x80, 1 << 20);

    for (juce::int64 left = frames; left > 0; left -= (1 << 20))
        out.write (block.get(), (size_t) std::min<juce::int64> (left, 1 << 20));

    return file;
}
} // namespace

TEST_F (StemInspectorTest, AClipIsDecodedAndMeasuredOncePerSource)
{
    auto& project = appState.getProjectState();
    const int track = addStemTrack ("Loose Stem");
    const auto file = writeWave (temp.getChildFile ("loose.wav"), constant (2, 1.0, 0.25f), 44100.0);
    project.getAudioClips().addAudioClip (track, "loose-1", "loose", file.getFullPathName(), 0.0, 120.0, 0.0, 1.0, 0.0f, 0.0, 0.0,
                          false, 0xff00d4aa, false);
    select (track);
    ASSERT_TRUE (stem().isVisible());
    EXPECT_EQ (panel.getStemAudioCache().getMeasureCount(), 1);
    const float peak = stem().getState().peakDb;
    EXPECT_NEAR (peak, -12.04f, 0.1f);

    // Refreshes of the same clip neither decode nor measure again; the chop path shares the audio.
    const auto first = panel.loadStemClipAudio (-1, "loose-1", file.getFullPathName()).buffer;
    project.getMixer().setTrackPan (track, 0.25f);
    panel.refreshStemInspector();
    EXPECT_EQ (panel.getStemAudioCache().getMeasureCount(), 1);
    EXPECT_EQ (panel.loadStemClipAudio (-1, "loose-1", file.getFullPathName()).buffer, first);
    StemChopSource source;
    ASSERT_TRUE (panel.loadStemChopSource (track, 0, source));
    EXPECT_EQ (source.sample->getNumSamples(), 44100);

    // A rewritten file is read again, and so is a clip whose path changed.
    writeWave (file, constant (2, 2.0, 0.5f), 44100.0);
    panel.refreshStemInspector();
    EXPECT_EQ (panel.getStemAudioCache().getMeasureCount(), 2);
    EXPECT_NEAR (stem().getState().peakDb, -6.02f, 0.1f);
    const auto other = writeWave (temp.getChildFile ("other.wav"), constant (1, 0.5, 0.125f), 44100.0);
    project.getAudioClips().findAudioClip ("loose-1").setProperty (IDs::path, other.getFullPathName(), nullptr);
    panel.refreshStemInspector();
    EXPECT_EQ (panel.getStemAudioCache().getMeasureCount(), 3);
    EXPECT_NEAR (stem().getState().peakDb, -18.06f, 0.1f);

    // Audio the engine holds is measured once too and never copied.
    const int held = addStemTrack ("Held Stem");
    const auto clipId = addStemClip (held, "held", 0.0, 1.0);
    select (held);
    const int measured = panel.getStemAudioCache().getMeasureCount();
    project.getMixer().setTrackPan (held, -0.25f);
    panel.refreshStemInspector();
    EXPECT_EQ (panel.getStemAudioCache().getMeasureCount(), measured);
    hxv::AudioTrackEngine::DecodedAudioAsset asset;
    ASSERT_TRUE (engine.getAudioTrackEngine().getClipAsset (project.getTracks().getAudioTrackId (held),
                                                            clipId,
                                                            asset));
    EXPECT_EQ (panel.loadStemClipAudio (project.getTracks().getAudioTrackId (held), clipId, {}).buffer,
               asset.buffer);

    // A deleted clip's audio is let go.
    const auto before = panel.getStemAudioCache().size();
    project.getAudioClips().deleteAudioClip (clipId);
    EXPECT_EQ (panel.getStemAudioCache().size(), before - 1);
}

TEST_F (StemInspectorTest, AFileReadStopsAtTenMinutesOfFrames)
{
    // One frame a byte keeps the file as small as a file this long can be (about 26 MB).
    const auto file = writeLongSilence (temp.getChildFile ("long.wav"), 26460000 + 4410);
    const auto audio = panel.loadStemClipAudio (-1, {}, file.getFullPathName());
    ASSERT_NE (audio.buffer, nullptr);
    EXPECT_EQ (audio.buffer->getNumSamples(), 26460000);
    EXPECT_EQ (audio.buffer->getNumChannels(), 1);
    EXPECT_DOUBLE_EQ (audio.sampleRate, 44100.0);

    const auto shorter = writeLongSilence (temp.getChildFile ("short.wav"), 44100);
    EXPECT_EQ (panel.loadStemClipAudio (-1, {}, shorter.getFullPathName()).buffer->getNumSamples(), 44100);
}
