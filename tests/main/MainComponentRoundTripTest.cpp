/*
 * Builds a song with many kinds of state, exports it, saves it, moves its folder and opens it in a
 * second application that exports it again. Each application is a Session, which owns its state,
 * engine and window; what the second knows of the first comes from files on disk. Both must settle
 * before they export, as tracks may still be loading their instruments. Two comparisons follow:
 * engineSummary turns engine settings into text in which a difference can be read, and
 * largestDifference compares the exported audio, which also catches what the text leaves out.
 */
#include "main/MainComponent.h"
#include "main/files/FilesArea.h"

#include "../instruments/SampleFiles.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/BuiltInSynthPresets.h"
#include "main/MainComponentTestSupport.h"
#include "main/files/WavBounce.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "support/Sf2Builder.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/transport/TransportComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

/** A drum program of two pads with their samples beside it. */
juce::File writeKit (const juce::File& folder)
{
    // Creating the inner folder creates the kit's own folder as well, which does not exist yet and
    // which the program file below is written into.
    folder.getChildFile ("Samples").createDirectory();
    instrumenttest::writeConstantWav (folder.getChildFile ("Samples/Kick.wav"), { 0.6f, -0.6f }, 4410);
    instrumenttest::writeConstantWav (folder.getChildFile ("Samples/Snare.wav"), { 0.3f, 0.1f, -0.3f }, 4410);
    const auto file = folder.getChildFile ("Boom.xpm");
    // The program names its samples without folder or extension, so the loader has to find Kick
    // and Snare among the files in Samples. The pad map ties pad 1 to note 36 and pad 2 to note
    // 38, the two notes the test's pad track plays. The two instruments differ in volume, and only
    // the second has a pan.
    file.replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject><Program type=\"Drum\"><ProgramName>Boom</ProgramName>"
        "<Instruments><Instrument number=\"1\"><Volume>0.9</Volume><Layers><Layer number=\"1\"><Active>True</Active>"
        "<SampleName>Kick</SampleName></Layer></Layers></Instrument><Instrument number=\"2\"><Volume>0.7</Volume>"
        "<Pan>0.3</Pan><Layers><Layer number=\"1\"><Active>True</Active><SampleName>Snare</SampleName></Layer></Layers>"
        "</Instrument></Instruments><PadNoteMap><PadNote number=\"1\"><Note>36</Note></PadNote><PadNote number=\"2\">"
        "<Note>38</Note></PadNote></PadNoteMap></Program></MPCVObject>\n");
    return file;
}

/** One unit of every effect type, each with parameters away from its defaults. */
const char* everyEffectChain = R"([
    {"id": "u1", "type": "eq", "enabled": true, "parameters": {"low_gain": 3.5, "mid_gain": -2.0, "high_gain": 1.5, "low_freq": 180.0, "high_freq": 5200.0}},
    {"id": "u2", "type": "compressor", "enabled": true, "parameters": {"threshold": -20.0, "ratio": 3.0, "attack": 6.0, "release": 90.0, "makeup": 2.0}},
    {"id": "u3", "type": "saturation", "enabled": true, "parameters": {"drive": 0.4, "mix": 0.5, "tone": 0.6, "output": -1.0}},
    {"id": "u4", "type": "chorus", "enabled": true, "parameters": {"rate": 0.8, "depth": 0.4, "mix": 0.3}},
    {"id": "u5", "type": "filter", "enabled": true, "parameters": {"cutoff": 6000.0, "resonance": 0.3, "mix": 0.8}},
    {"id": "u6", "type": "delay", "enabled": true, "parameters": {"time_ms": 180.0, "feedback": 0.3, "mix": 0.2, "hp_freq": 200.0, "lp_freq": 8000.0}},
    {"id": "u7", "type": "reverb", "enabled": true, "parameters": {"room_size": 0.7, "damping": 0.3, "mix": 0.25, "pre_delay": 20.0}},
    {"id": "u8", "type": "transient", "enabled": true, "parameters": {"attack_db": 3.0, "sustain_db": -2.0, "sensitivity_ms": 10.0, "sc_hpf_hz": 80.0, "output_db": 0.5, "mix": 0.9}},
    {"id": "u9", "type": "clipper", "enabled": true, "parameters": {"drive_db": 2.0, "ceiling_db": -1.5, "knee": 0.4, "delta": 0.0, "output_db": 0.0, "mix": 1.0}},
    {"id": "u10", "type": "ms", "enabled": true, "parameters": {"width": 1.2, "mid_gain": 0.5, "side_gain": 1.0}},
    {"id": "u11", "type": "multiband", "enabled": true, "parameters": {"xover_low_hz": 160.0, "xover_high_hz": 3200.0, "low_gain_db": 1.0, "high_gain_db": 0.5, "low_width": 0.1, "mid_width": 1.0, "high_width": 1.1, "band_solo": 0.0}},
    {"id": "u12", "type": "limiter", "enabled": true, "parameters": {"ceiling": -0.8, "release": 60.0, "gain": 1.0}}
])";

/** A window of its own on a headless engine, as a fresh start of the application gives it. */
struct Session
{
    // The settings file lies in the session's own folder, so two sessions with different folders
    // share no settings. The engine is prepared before the window is built on it, and the window
    // gets its size before it is shown.
    explicit Session (const juce::File& folder)
        : appState (folder.getChildFile ("settings.xml"))
    {
        folder.createDirectory();
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (folder));
        window->setSize (1100, 700);
        UserInput::showOnDesktop (*window);
    }

    // The window is released explicitly before the state and the engine it was built with.
    ~Session() { window.reset(); }

    Project::ProjectState& project() { return appState.getProjectState(); }

    /** Every MIDI track's slot plays what the project names, its MIDI is loaded and no load runs. */
    bool settled()
    {
        return runUntil ([this]
                         {
                             // The whole tree is walked again on each poll, so a track whose
                             // instrument arrives late is seen in a later round. Nodes that are
                             // not tracks and audio tracks are passed over, as they name no
                             // instrument to wait for.
                             for (const auto& node : project().getMixerNode())
                             {
                                 if (! node.hasType (IDs::TRACK) || node[IDs::trackType].toString() == "audio")
                                     continue;

                                 const auto id = node[IDs::instrumentId].toString();
                                 // The engine is asked by slot and not by the track's index in the
                                 // project, so the index is translated first.
                                 const int slot = getTrackMidiChannel (project(), node[IDs::index]);

                                 // Only ids that point to a file are compared with the slot.
                                 // Others, such as "gm_program:4" or "default_sine", are not
                                 // waited for here.
                                 if (id.startsWith ("sf2:") || id.startsWith ("sfz:") || id.startsWith ("sample:"))
                                     if (engine.getInstruments().getTrackInstrumentId (slot) != id)
                                         return false;
                             }

                             return engine.getPlayback().isMidiSequenceLoaded();
                         },
                         30000);
    }

    juce::File exportLiveMix (const juce::File& file)
    {
        // Hands the file over as if it had been picked in a dialog, so the export takes the
        // window's own path.
        window->getFiles().bounceTargetChosen (WavBounce::Kind::liveMix, file);
        // The status text is the only sign of the end, and a failure ends the wait too instead of
        // using up the time limit. The text must not already start with one of these words when
        // the export begins; each session here exports once.
        const bool done = runUntil ([this] { return window->getStatusText().startsWith ("Exported")
                                                    || window->getStatusText().startsWith ("Failed"); },
                                    120000);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a file.
        EXPECT_TRUE (done && window->getStatusText().startsWith ("Exported")) << window->getStatusText();
        return file;
    }

    // The window is declared last because it is built with the two members above it.
    AppState appState;
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
};

/** What the engine plays the project with, slot by slot: a difference names the setting lost. */
juce::String engineSummary (hxv::AudioEngine& engine)
{
    juce::String text;
    // The first line holds what belongs to the whole song: master, sends, master effects, tempo
    // and the amount of loaded material. The slots follow with a line each, so a mismatch can be
    // traced to one track.
    text << "master " << engine.getLiveRender().getMasterGain() << " returns " << engine.getSends().getSendReturnGain (0) << " "
         << engine.getSends().getSendReturnGain (1) << " reverb " << engine.getSends().getSendReverbRoomSize() << " "
         << engine.getSends().getSendReverbDamping() << " bus " << engine.getFxChains().getBusFxChainState ("master") << " bpm " << engine.getTransport().getBpm()
         << " events " << engine.getMidiPlayer().getNumEvents() << " length " << engine.getMidiPlayer().getLengthSeconds()
         << " clips " << (int) engine.getAudioTrackEngine().hasClips() << "\n";

    // Stops at 16 slots or at the number the engine has, whichever is smaller, so no slot is asked
    // for that does not exist.
    for (int slot = 0; slot < juce::jmin (16, engine.getSlots().getTrackSlotCount()); ++slot)
    {
        auto* s = engine.getSlots().getTrackSlot (slot);
        const auto chain = s->getFxChain();
        text << "slot " << slot << " " << engine.getInstruments().getTrackInstrumentId (slot) << " pads " << (int) engine.getSlots().isTrackPadMode (slot)
             << " vol " << s->getVolume() << " pan " << s->getPan() << " mute " << (int) s->isMuted() << " sends "
             << s->getSendALevel() << " " << s->getSendBLevel() << " macros";
        for (auto m : s->getMacros())
            text << " " << m;
        text << " voice";
        for (int p = 0; p < 9; ++p)
            text << " " << s->getDefaultVoiceParameter (p);
        // A slot can be without an effect chain, and the word none keeps that apart from a chain
        // with an empty state. For the pads it is enough to know whether pad 0 holds a sample.
        text << " pad0 " << (int) engine.getPads().getPadSampler (slot).padHasSample (0) << " chain "
             << (chain != nullptr ? chain->getStateJson() : juce::String ("none")) << "\n";
    }

    return text;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    // Compares only the channels and samples both buffers have, so a difference in length goes
    // unnoticed here and the caller compares the lengths itself. Two empty buffers give 0.
    for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}
} // namespace

// A project holding every kind of state a user sets exports the same, sample for sample, after it is
// saved, its folder moved to another depth and opened in a fresh application: instrument files
// outside its folder are found where they are, the send reverb of its song is its own.
TEST (MainComponentRoundTrip, EveryKindOfStateExportsTheSameAfterSaveMoveAndReopen)
{
    testsupport::TempFolder temp;
    // The library lies beside the song's folder and not in it, so its files stay behind when the
    // song is moved.
    const auto library = temp.getChildFile ("library");
    library.createDirectory();
    instrumenttest::writeConstantWav (library.getChildFile ("Piano C4.wav"), { 0.4f, 0.2f, -0.2f, -0.4f }, 44100);
    const auto sfz = library.getChildFile ("Piano.sfz");
    // The sample's name contains a space, so a reader of this file must take the name up to the
    // next opcode and not up to the first blank.
    sfz.replaceWithText ("<region> sample=Piano C4.wav lokey=0 hikey=127 pitch_keycenter=60\n");
    testsupport::Sf2Builder builder;
    std::vector<int16_t> wave (4000);
    // A sine of about 440 Hz: 44100 * 0.0627 / 6.2832 is roughly 440, with peaks at 9000 of the
    // 32767 a 16-bit sample can hold.
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = (int16_t) (9000.0 * std::sin ((double) i * 0.0627));
    const int sample = builder.addSample (wave, 44100, 60, 100, 3900);
    // The parts refer to each other by index, so the sample is added first, then the instrument,
    // then the preset. In SoundFont terms generator 53 picks the sample, 54 with the value 1 loops
    // it, and 41 in the preset picks instrument 0.
    builder.addInstrument ("Organ", { { testsupport::sf2Gen (53, sample), testsupport::sf2Gen (54, 1) } });
    builder.addPreset ("Organ", 0, 0, { { testsupport::sf2Gen (41, 0) } });
    const auto sf2 = builder.writeTo (library.getChildFile ("Organ.sf2"));
    const auto vox = instrumenttest::writeConstantWav (library.getChildFile ("Vox.wav"), { 0.3f, -0.3f }, 44100);
    const auto kit = writeKit (library.getChildFile ("Kits"));

    const auto songFolder = temp.getChildFile ("songs/first");
    // This file is inside the song's folder, unlike the library, and has a space in its name. Its
    // stored path has to work again after the move.
    const auto clipWav = songFolder.getChildFile ("audio/take 1.wav");
    clipWav.getParentDirectory().createDirectory();
    instrumenttest::writeConstantWav (clipWav, { 0.25f, 0.0f, -0.25f, 0.0f }, 44100 * 2);
    const auto songFile = songFolder.getChildFile ("song.hxv");

    const auto firstExport = temp.getChildFile ("first.wav"), secondExport = temp.getChildFile ("second.wav");
    // Two levels deeper than before, so a relative path out of the folder would break. From
    // songs/first the step ../../library finds the library, but from moved/a/b/first it leads to
    // moved/a/library, which does not exist.
    const auto movedFolder = temp.getChildFile ("moved/a/b/first");
    // Declared outside the blocks below because both sessions are gone by the time the texts are
    // compared.
    juce::String savedTree, firstEngine, secondEngine;

    {
        // The block ends the first application before its folder is moved, so the second starts
        // with nothing of it still running.
        Session first (temp.getChildFile ("one"));
        auto& project = first.project();
        project.newProject();

        const auto analog = hxv::getAnalogSynthPresets()[0].id;
        const auto studio = hxv::getStudioSynthPresets()[0].id;
        // The order counts: the steps below pick tracks by position, 0 for Keys, 1 for Lead, 6 for
        // Sine and 7 for Beat.
        const std::pair<const char*, juce::String> tracks[] = {
            { "Keys", "gm_program:4" },     { "Lead", analog },          { "Pad", studio },
            { "Organ", "sf2:" + sf2.getFullPathName() }, { "Piano", "sfz:" + sfz.getFullPathName() },
            { "Vox", "sample:" + vox.getFullPathName() }, { "Sine", "default_sine" }, { "Beat", "mpc_pads" },
        };

        // The new project's own tracks stay as they are; the song's tracks come after them.
        std::vector<int> index;
        // Keeps the index the project gave to each track. It differs from the position in this
        // list when the project already has tracks of its own, so the calls below go through this
        // vector.
        for (const auto& [name, id] : tracks)
            index.push_back ((int) project.getTracks().addMidiTrack (name, id, false)[IDs::index]);

        // The tracks' slots load what they name, as for a song that lands.
        ASSERT_TRUE (testsupport::handlePostedMessages());
        first.window->syncTracksToEngine();

        for (size_t n = 0; n < index.size(); ++n)
        {
            const int i = index[n];
            const auto f = (float) n;

            // The pad track alternates between 36 and 38, the notes its kit maps. The others climb
            // in steps of 2 from a pitch of their own: 57, 59, 61, 63 for Keys and one higher for
            // each track after it. Each track also starts 0.05 later than the one before it.
            for (int beat = 0; beat < 4; ++beat)
                project.getNotes().addNote (n == 7 ? 36 + (beat % 2) * 2 : 57 + beat * 2 + (int) n,
                                            beat * 0.5 + f * 0.05,
                                            0.45,
                                            70 + 6 * beat,
                                            i);

            // Each track gets its own values, so settings that land on the wrong track show up as
            // well as lost ones. The volume runs from 0.5 to 0.78 and the pan from -0.6 to 0.45.
            // The stereo width is not part of engineSummary, so only the exported audio can reveal
            // its loss.
            project.getMixer().setTrackVolume (i, 0.5f + 0.04f * f);
            project.getMixer().setTrackPan (i, -0.6f + 0.15f * f);
            project.getMixer().setTrackSend (i, 0, 0.1f + 0.05f * f);
            project.getMixer().setTrackSend (i, 1, 0.3f - 0.03f * f);
            project.getMixer().setTrackStereoWidth (i, 0.7f + 0.05f * f);
        }

        // The tempo from the transport's slider.
        first.window->getTransportBar()->tempoSlider.setValue (104.0, juce::sendNotificationSync);

        // The pad track takes its kit from the pad deck.
        auto& workspace = *first.window->getWorkspace();
        workspace.getArrangementView()->getTrackList().selectTrack (index[7]);
        workspace.setViewMode (1);
        // The button is a toggle, so it is clicked only when it is off; a click on a lit one would
        // switch the pads away again.
        if (! workspace.getPianoRoll()->getPadsButton().getToggleState())
            UserInput::click (workspace.getPianoRoll()->getPadsButton());
        // The kit is loaded through the deck, so the deck has to be bound to the Beat track before
        // the file is handed to it.
        ASSERT_TRUE (runUntil ([&] { return workspace.getPadDeck()->getBoundTrack() == index[7]; }))
            << workspace.getPadDeck()->getBoundTrack();
        workspace.getPadDeck()->loadKitFile (kit, false);
        // Loading ends some time after the call, and the status message is what tells of it.
        ASSERT_TRUE (runUntil ([&] { return workspace.getPadDeck()->getStatusMessage().startsWith ("Loaded Sample Kit"); }, 30000))
            << workspace.getPadDeck()->getStatusMessage();
        workspace.setViewMode (0);

        // Takes, with the second comped in; synth settings; the buses and the master.
        testsupport::addKeysTakes (project, index[0]);
        ASSERT_TRUE (project.getTakes().switchTrackTake (index[0], 2));
        project.getSynthSettings().setSynthMacro (index[1], 0, 0.3f, true);
        project.getSynthSettings().setSynthMacro (index[1], 3, 0.8f, true);
        project.getSynthSettings().setDefaultSynthParameter (index[6], IDs::defaultSynthCutoff, 2400.0);
        project.getSynthSettings().setDefaultSynthParameter (index[6], IDs::defaultSynthWaveform, 2);
        project.getFxChains().setFxChainFromJson (Project::makeTrackId (index[1]), everyEffectChain);
        // The master has a reverb with no parameters of its own, as a genre's template chain makes it.
        project.getFxChains().setFxChainFromJson ("master", R"([{"id": "m1", "type": "compressor", "enabled": true, "parameters": {"threshold": -12.0, "ratio": 2.0}},
                                                  {"id": "m2", "type": "reverb", "enabled": true, "parameters": {}}])");
        project.getMixer().setAuxReturnLevel (0, 0.8f);
        project.getMixer().setAuxReturnLevel (1, 0.6f);
        project.getMixer().setMasterVolume (0.9f);

        // An audio clip with gain and fades, inside the project's folder.
        const auto audio = project.getTracks().addAudioTrack ("Audio", false);
        // The clip is placed by the index of this track, so the test stops here if none was made.
        ASSERT_TRUE (audio.isValid());
        project.getAudioClips().addAudioClip (audio[IDs::index], "clip-1", "Take 1", clipWav.getFullPathName(), 1.0, 104.0, 0.1, 1.5,
                              -4.5f, 0.2, 0.3, false, 0xff3388cc, true);

        // The send reverb a song set, as a generation sets it.
        first.engine.getSends().setSendReverbRoomSize (0.5f);
        first.engine.getSends().setSendReverbDamping (0.52f);
        project.getMixer().setSendReverbShape (0.5f, 0.52f);

        // An instrument still loading would be missing from the mix, so the export waits for the
        // slots and then for the messages still queued.
        ASSERT_TRUE (first.settled());
        ASSERT_TRUE (testsupport::handlePostedMessages());
        first.exportLiveMix (firstExport);
        // Taken after the export here and in the second session, so both summaries describe the
        // engine at the same stage.
        firstEngine = engineSummary (first.engine);
        ASSERT_TRUE (first.appState.saveProject (songFile));
        savedTree = songFile.loadFileAsString();
    }

    // Instrument files outside the project's folder are stored where they are.
    EXPECT_TRUE (savedTree.contains ("sf2:" + sf2.getFullPathName())) << savedTree;
    EXPECT_FALSE (savedTree.contains ("../")) << "no path leaves the project's folder by a relative step";
    EXPECT_TRUE (savedTree.contains ("audio/take 1.wav")) << "what is in the folder moves with it";

    // Only the parent folders are made. The last part, first, is the new name the song's folder
    // takes on when it is moved.
    ASSERT_TRUE (movedFolder.getParentDirectory().createDirectory());
    ASSERT_TRUE (songFolder.moveFileTo (movedFolder));

    {
        // A folder of its own gives this session fresh settings, so what it plays has to come from
        // the song file and the files that names.
        Session second (temp.getChildFile ("two"));
        // The tracks are not synced by hand this time: loading the project has to bring the engine
        // into line without help, and settled waits for that.
        ASSERT_TRUE (second.appState.loadProject (movedFolder.getChildFile ("song.hxv")));
        ASSERT_TRUE (second.settled());
        ASSERT_TRUE (testsupport::handlePostedMessages());
        // Checked on their own before the export, so a lost reverb shape is named directly. The
        // small tolerance leaves room for rounding on the way through the file.
        EXPECT_NEAR (second.engine.getSends().getSendReverbRoomSize(), 0.5f, 1.0e-6f);
        EXPECT_NEAR (second.engine.getSends().getSendReverbDamping(), 0.52f, 1.0e-6f);
        second.exportLiveMix (secondExport);
        secondEngine = engineSummary (second.engine);
        testsupport::writeSnapshot (*second.window, "MainComponentRoundTrip_reopened_1100x700");
    }

    // Compared before the audio, as a text difference tells which setting was lost while a sample
    // difference only tells that something was.
    EXPECT_EQ (secondEngine, firstEngine);
    const auto a = testsupport::readAudioFile (firstExport), b = testsupport::readAudioFile (secondExport);
    // Two empty or two silent files would also match, so the first export must have both length
    // and level before the equality below means anything.
    ASSERT_GT (a.getNumSamples(), 0);
    EXPECT_GT (a.getMagnitude (0, a.getNumSamples()), 0.01f) << "the mix is not silent";
    EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
    // No tolerance is given: the live mix has to render the same samples each time, so a source of
    // randomness or of timing in it would fail this line.
    EXPECT_EQ (largestDifference (a, b), 0.0f);
}
