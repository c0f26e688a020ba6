#include "VisualizationPanelFixture.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"

#include <cmath>

using workspacetest::VisualizationPanelTest;
namespace IDs = Project::IDs;

namespace
{
juce::File writeLoop (const juce::File& file, double seconds)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * 44100.0));

    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.4f * std::sin ((float) i * 0.05f));

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

class ChopResultsTest : public VisualizationPanelTest
{
protected:
    juce::ValueTree track (int index) { return appState.getProjectState().getTracks().getTrack (index); }
    int trackCount() { return panel.getArrangementView()->getTrackList().getNumTracks(); }

    /** Every MIDI track moves onto the given channels in turn, with tracks added until each
        channel has one. */
    void useChannels (const std::vector<int>& channels)
    {
        auto& project = appState.getProjectState();

        while ((int) midiTracks().size() < (int) channels.size())
            project.getTracks().addMidiTrack ("Track", "default_sine", false);

        auto tracks = midiTracks();

        for (size_t i = 0; i < tracks.size(); ++i)
            tracks[i].setProperty (IDs::midiChannel, channels[i % channels.size()], nullptr);
    }

    std::vector<juce::ValueTree> midiTracks()
    {
        std::vector<juce::ValueTree> found;

        for (const auto& child : appState.getProjectState().getMixerNode())
            if (child.hasType (IDs::TRACK) && !Project::isAudioTrack (child))
                found.push_back (child);

        return found;
    }

    /** The track a kit loaded on the deck goes to when no new track is asked for. */
    int kitTarget()
    {
        const int active = panel.getPianoRoll()->getActiveTrack();
        return active >= 0 ? active : juce::jmax (0, panel.getSelectedTrackIndex());
    }
};
} // namespace

TEST_F (ChopResultsTest, KitOnANewTrackTakesAFreeChannelAwayFromTheDrumChannel)
{
    useChannels ({ 0, 1 });
    ASSERT_TRUE (testsupport::runUntil ([&] { return trackCount() >= 2; }));
    const int before = trackCount();
    panel.mpcKitLoaded ("  Vintage Boom Bap Drum Collection Vol 3  ", true);
    ASSERT_EQ (trackCount(), before + 1);
    const auto made = track (before);
    EXPECT_EQ (made[IDs::name].toString(), "Sample: Vintage Boom Bap Dru");
    EXPECT_EQ ((int) made[IDs::midiChannel], 2);
    EXPECT_EQ (made[IDs::instrumentId].toString(), "mpc_pads");
    EXPECT_EQ (made[IDs::mpcKitName].toString(), "Vintage Boom Bap Drum Collection Vol 3");
    EXPECT_EQ (panel.getSelectedTrackIndex(), before);
    EXPECT_FALSE (engine.getSlots().isTrackPadMode (2)) << "the slot follows the project, not the panel";

    struct Case
    {
        std::vector<int> taken;
        int expected;
    };
    std::vector<int> allButNine, all;

    for (int c = 0; c < 16; ++c)
    {
        all.push_back (c);

        if (c != 9)
            allButNine.push_back (c);
    }

    const Case cases[] { { { 0, 1, 2 }, 3 }, { { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 10 }, { allButNine, 9 }, { all, 15 } };

    for (const auto& c : cases)
    {
        useChannels (c.taken);
        EXPECT_EQ (panel.pickNewPadChannel(), c.expected) << c.taken.size() << " taken";
    }
}

TEST_F (ChopResultsTest, KitOnAnExistingTrackRenamesOnlyDefaultTracksAndKeepsOtherInstruments)
{
    struct Case
    {
        const char* name;
        const char* instrument;
        const char* nameAfter;
        const char* instrumentAfter;
    };
    const Case cases[] {
        { "Track 2", "default_sine", "Sample: 808 Kit", "mpc_pads" },
        { "My Beat", "default_sine", "My Beat", "mpc_pads" },
        { "Track 3", "sf2:/sounds/piano.sf2", "Track 3", "sf2:/sounds/piano.sf2" },
    };

    appState.getProjectState().getTracks().addMidiTrack ("Track 1", "default_sine", false);
    ASSERT_TRUE (testsupport::runUntil ([&] { return trackCount() >= 1; }));
    const int before = trackCount();

    for (const auto& c : cases)
    {
        auto t = track (kitTarget());
        ASSERT_TRUE (t.isValid());
        t.setProperty (IDs::name, c.name, nullptr);
        t.setProperty (IDs::instrumentId, c.instrument, nullptr);
        panel.mpcKitLoaded ("808 Kit", false);
        EXPECT_EQ (t[IDs::name].toString(), juce::String (c.nameAfter)) << c.name;
        EXPECT_EQ (t[IDs::instrumentId].toString(), juce::String (c.instrumentAfter)) << c.name;
        EXPECT_EQ (trackCount(), before);
    }
}

TEST_F (ChopResultsTest, KitFilesReportTheirFailureAndDrumGuessesFollowTheId)
{
    appState.getProjectState().getTracks().addMidiTrack ("Keys", "default_sine", false);
    ASSERT_TRUE (testsupport::runUntil ([&] { return trackCount() >= 1; }));
    recorder.calls.clear();
    panel.instrumentSelected (0, "MPC_KIT: " + temp.getChildFile ("gone/Missing Kit.xpm").getFullPathName());
    // "Loading" while the kit is read, then the failure.
    ASSERT_EQ (recorder.calls.size(), 2);
    EXPECT_TRUE (recorder.calls[0].startsWith ("16 Loading Sample Kit: Missing Kit.xpm...")) << recorder.calls[0];
    EXPECT_TRUE (recorder.calls[0].endsWith (" 0")) << "no error";
    EXPECT_TRUE (recorder.calls[1].startsWith ("16 Failed to load Sample Kit: ")) << recorder.calls[1];
    EXPECT_TRUE (recorder.calls[1].endsWith (" 1")) << "reported as an error";
    EXPECT_EQ (track (0)[IDs::instrumentId].toString(), "default_sine") << "a failed kit leaves the track untouched";

    const std::pair<const char*, bool> guesses[] { { "default_sine", false }, { "", false },
                                                   { "acme_drumline", true }, { "Lofi KIT 2", true },
                                                   { "warm_bass", false } };

    for (const auto& [id, drums] : guesses)
        EXPECT_EQ (panel.guessDrumInstrument (id), drums) << id;

    // The slot's pad mode follows the project (the window's follower), never the panel.
    const int channel = juce::jlimit (0, 15, (int) track (0)[IDs::midiChannel]);
    panel.instrumentSelected (0, "mpc_pads");
    EXPECT_EQ (track (0)[IDs::instrumentId].toString(), "mpc_pads");
    EXPECT_FALSE (engine.getSlots().isTrackPadMode (channel));
    engine.getSlots().ensureTrackSlot (channel, true);
    panel.instrumentSelected (0, "warm_bass");
    EXPECT_EQ (track (0)[IDs::instrumentId].toString(), "warm_bass");
    EXPECT_TRUE (engine.getSlots().isTrackPadMode (channel));
}

TEST_F (ChopResultsTest, FileChopsReuseTheirTrackAndEmptyChopsChangeNothing)
{
    appState.getProjectState().getTracks().addMidiTrack ("Keys", "default_sine", false);
    ASSERT_TRUE (testsupport::runUntil ([&] { return trackCount() >= 1; }));
    const int before = trackCount();
    const auto loop = writeLoop (temp.getChildFile ("loop.wav"), 4.0);

    panel.chopToPadsRequested (loop, 0, false);
    EXPECT_EQ (panel.getStatusText(), "Chopped loop -> 16 MPC Pads");
    ASSERT_EQ (trackCount(), before + 1);
    EXPECT_EQ (track (before)[IDs::name].toString(), "Sample: loop");
    // The pads reach the sampler from the project, where each names the file its slice comes from.
    EXPECT_EQ (track (before).getChildWithName (IDs::MPC_PADS).getChildWithProperty (IDs::index, 15)[IDs::samplePath].toString(),
               loop.getFullPathName());

    // With another track selected the second chop still finds "Sample: loop".
    selectTrackByClick (0);
    panel.setViewMode (0);
    panel.chopToPadsRequested (loop, 1, false);
    EXPECT_EQ (trackCount(), before + 1);
    EXPECT_EQ (panel.getSelectedTrackIndex(), before);

    // A file that cannot be decoded, a folder and no file at all change nothing and say nothing.
    const auto junk = temp.getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");
    panel.setViewMode (0);
    const auto status = panel.getStatusText();
    recorder.calls.clear();

    for (const auto& file : std::array<juce::File, 3> { junk, temp.getFolder(), juce::File() })
        panel.chopToPadsRequested (file, 0, false);

    EXPECT_EQ (trackCount(), before + 1);
    EXPECT_EQ (panel.getStatusText(), status);
    EXPECT_TRUE (recorder.calls.isEmpty());

    panel.chopToPadsRequested (loop, 0, true);
    EXPECT_EQ (panel.getStatusText(), "Chop Editor: loop (16 slices)");
    EXPECT_TRUE (panel.getPadDeck()->isChopEditorOpen());
    EXPECT_EQ (panel.getViewMode(), 1);
}

TEST_F (ChopResultsTest, LiveSamplerShowsTheGrabRangeAndRefusesAnEmptyAddress)
{
    StudioBrowserComponent::SamplerCaptureSelection selection;
    selection.url = "  https://example.org/watch?v=1 ";
    selection.startSeconds = 75.0;
    selection.lengthSeconds = 30.0;
    recorder.calls.clear();
    ASSERT_TRUE (panel.sendToLiveSampler (selection));
    EXPECT_EQ (panel.getStatusText(), "Sent to Live Sampler: 1:15.0 - 1:45.0 -> https://example.org/watch?v=1");
    EXPECT_TRUE (recorder.calls.contains ("16 Sent to Live Sampler: 1:15.0 - 1:45.0 -> https://example.org/watch?v=1 0"));
    EXPECT_EQ (panel.getViewMode(), 1);
    EXPECT_TRUE (panel.getPadDeck()->isChopEditorOpen());
    auto& editor = panel.getPadDeck()->getChopEditor();
    EXPECT_DOUBLE_EQ (editor.getUrlGrabLengthSeconds(), 30.0);
    EXPECT_DOUBLE_EQ (editor.getCaptureBar().getGrabLengthSeconds(), 30.0);

    struct Grab
    {
        double start, length, media, expected;
    };
    const Grab grabs[] { { 0.0, 500.0, 0.0, 120.0 }, { 0.0, 1.0, 0.0, 2.0 },  { 10.0, 0.0, 20.0, 10.0 },
                         { 10.0, 0.0, 100.0, 30.0 }, { 10.0, 0.0, 10.01, 30.0 }, { -5.0, 0.0, 0.5, 2.0 } };

    for (const auto& g : grabs)
    {
        editor.prepareUrlGrabFromBrowser ("https://a.b", g.start, g.length, g.media);
        EXPECT_DOUBLE_EQ (editor.getUrlGrabLengthSeconds(), g.expected) << g.start << " " << g.length << " " << g.media;
    }

    const auto status = panel.getStatusText();
    recorder.calls.clear();
    selection.url = "   ";
    EXPECT_FALSE (panel.sendToLiveSampler (selection));
    EXPECT_EQ (panel.getStatusText(), status);
    EXPECT_TRUE (recorder.calls.isEmpty());
}
