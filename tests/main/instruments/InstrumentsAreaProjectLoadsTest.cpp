#include "main/MainComponent.h"

#include "../../instruments/SampleFiles.h"
#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "engine/pads/MpcPadSampler.h"
#include "library/InstrumentCatalog.h"
#include "main/common/TrackEngineSync.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "ui/transport/TransportComponent.h"
#include "util/RegularFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
namespace IDs = Project::IDs;
using testsupport::runUntil;

/** A sample on a slow disk: the first reader to reach it waits until the test hands it over. Readers
    refuse named pipes, so the file is a plain one and the wait is the readers' test hook. */
class HeldSample
{
public:
    HeldSample (const juce::File& file, const juce::File& wav) : path (file)
    {
        EXPECT_TRUE (wav.copyFileTo (file));
        current = this;
        util::setFileReadHookForTests (&HeldSample::reading);
    }

    ~HeldSample()
    {
        util::setFileReadHookForTests (nullptr);
        release.signal();
        current = nullptr;
    }

    bool isBeingRead() const { return opened.load(); }
    bool wasHandedOver() const { return written.load(); }
    void handOver() { release.signal(); }

private:
    static void reading (const juce::File& file)
    {
        auto* held = current.load();

        if (held == nullptr || file != held->path || held->opened.exchange (true))
            return;

        held->release.wait (60000);
        held->written = true;
    }

    static inline std::atomic<HeldSample*> current { nullptr };
    juce::File path;
    juce::WaitableEvent release { true };
    std::atomic<bool> opened { false }, written { false };
};
} // namespace

// Opening a project whose track plays an SFZ reads the instrument off the message thread: the window
// answers while a sample is still being read, and the track plays the file once it is in. One that
// names only included files says so in the status line.
TEST (InstrumentsAreaProjectLoads, AProjectsInstrumentFilesAreReadWhileTheWindowStaysInUse)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    auto& project = appState.getProjectState();

    const auto instruments = temp.getChildFile ("instruments");
    instruments.createDirectory();
    instrumenttest::writeConstantWav (instruments.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto wav = instrumenttest::writeConstantWav (temp.getChildFile ("held.wav"), { 0.2f }, 4410);
    const auto piano = instruments.getChildFile ("Piano.sfz");
    piano.replaceWithText ("<region> sample=Piano C4.wav key=60\n<region> sample=Slow.wav key=62\n");
    const auto includes = instruments.getChildFile ("Layered.sfz");
    includes.replaceWithText ("#include \"layers/soft.sfz\"\n#include \"layers/loud.sfz\"\n");

    struct Case
    {
        juce::File sfz;
        bool held;
        juce::String status; // once the load is over; empty when it loads
    };
    const Case cases[] = {
        { piano, true, {} },
        { includes, false, "Instrument unavailable: sfz:" + includes.getFullPathName()
                               + " (The SFZ file uses #include (\"layers/soft.sfz\"), which is not followed, and has no"
                                 " regions of its own)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sfz.getFileName());
        const auto id = "sfz:" + c.sfz.getFullPathName();
        project.newProject();
        const int keys = (int) project.getTracks().addMidiTrack ("Keys", id, false)[IDs::index];
        const auto song = temp.getChildFile (c.sfz.getFileNameWithoutExtension() + ".hxv");
        ASSERT_TRUE (appState.saveProject (song));
        project.newProject();
        testsupport::handlePostedMessages();

        std::unique_ptr<HeldSample> held;
        if (c.held)
            held = std::make_unique<HeldSample> (instruments.getChildFile ("Slow.wav"), wav);

        // The file itself is read on a worker; the project lands once it has been read.
        window.getTransportBar()->handleOpenDialogResult (song);
        ASSERT_TRUE (runUntil ([&] { return appState.currentFile == song.getFullPathName(); }, 30000))
            << window.getStatusText();
        const int slot = getTrackMidiChannel (project, keys);

        if (held != nullptr)
        {
            // The open is back while the sample is still being read, and the window answers.
            EXPECT_FALSE (held->wasHandedOver()) << "the open waited for the instrument's files";
            ASSERT_TRUE (runUntil ([&] { return held->isBeingRead(); }, 30000));
            bool answered = false;
            juce::MessageManager::callAsync ([&answered] { answered = true; });
            EXPECT_TRUE (runUntil ([&] { return answered; }, 30000));
            EXPECT_NE (engine.getInstruments().getTrackInstrumentId (slot), id);
            held->handOver();
            ASSERT_TRUE (runUntil ([&] { return engine.getInstruments().getTrackInstrumentId (slot) == id; }, 30000))
                << window.getStatusText();
            EXPECT_EQ (project.getTracks().getTrack (keys)[IDs::instrumentId].toString(), id);
            ::unlink (instruments.getChildFile ("Slow.wav").getFullPathName().toRawUTF8());
        }
        else
        {
            ASSERT_TRUE (runUntil ([&] { return window.getStatusText() == c.status; }, 30000)) << window.getStatusText();
            EXPECT_NE (engine.getInstruments().getTrackInstrumentId (slot), id);
        }
    }
}

namespace
{
/** The window on a fresh project with one MIDI track, for loads a user or a result starts. */
struct HeldLoadWindow
{
    HeldLoadWindow()
    {
        enginetest::prepareHeadless (engine);
        window = std::make_unique<MainComponent> (appState, engine, testsupport::offlineBackend (temp.getFolder()));
        window->setSize (1100, 700);
        project().newProject();
        track = (int) project().getTracks().addMidiTrack ("Keys", "default_sine", false)[IDs::index];
        testsupport::handlePostedMessages();
    }

    Project::ProjectState& project() { return appState.getProjectState(); }

    /** The load has been started and is held on the file: the window still answers a message. */
    void expectWindowAnswersWhileHeld (HeldSample& held)
    {
        EXPECT_FALSE (held.wasHandedOver()) << "the call waited for the instrument's files";
        ASSERT_TRUE (runUntil ([&] { return held.isBeingRead(); }, 30000));
        bool answered = false;
        juce::MessageManager::callAsync ([&answered] { answered = true; });
        EXPECT_TRUE (runUntil ([&] { return answered; }, 30000));
    }

    testsupport::TempFolder temp;
    AppState appState { temp.getChildFile ("settings.xml") };
    hxv::AudioEngine engine;
    std::unique_ptr<MainComponent> window;
    int track = -1;
};
} // namespace

// A result's automatic choice of a catalogue instrument reads its files on the worker, and the track
// gets the instrument once they are in.
TEST (InstrumentsAreaProjectLoads, AResultsAutomaticChoiceIsReadWhileTheWindowStaysInUse)
{
    HeldLoadWindow w;
    const auto pack = w.temp.getChildFile ("Pack");
    pack.createDirectory();
    instrumenttest::writeConstantWav (pack.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto wav = instrumenttest::writeConstantWav (w.temp.getChildFile ("held.wav"), { 0.2f }, 4410);
    pack.getChildFile ("Piano.sfz").replaceWithText ("<region> sample=Piano C4.wav key=60\n<region> sample=Slow.wav key=62\n");
    hxv::InstrumentCatalogItem piano;
    piano.id = "sfz:pack:piano:00000001";
    piano.display_name = "Piano";
    piano.family = "Keys";
    piano.canonical_role = "piano";
    piano.pack_name = "Pack";
    piano.source_type = "sfz";
    piano.path = pack.getChildFile ("Piano.sfz").getFullPathName();
    w.engine.getInstruments().getInstrumentCatalog().applyPackScan (pack, "Pack", false, {}, { piano });

    auto advice = TrackInstrumentAdvice::fromCatalog (w.engine.getInstruments().getInstrumentCatalog());
    advice.suggest = [id = piano.id] (const juce::String&, const juce::String&) { return id; };
    w.window->getInstruments().setTrackInstrumentAdvice (advice);

    HeldSample held (pack.getChildFile ("Slow.wav"), wav);
    w.window->autoAssignTrackInstruments ("pop");
    w.expectWindowAnswersWhileHeld (held);
    // The track names the choice at once; its slot takes it from there once the files are in.
    EXPECT_EQ (w.project().getTracks().getTrack (w.track)[IDs::instrumentId].toString(), piano.id);
    EXPECT_TRUE (w.window->getInstruments().trackInstrumentsLoading());

    held.handOver();
    const int slot = getTrackMidiChannel (w.project(), w.track);
    ASSERT_TRUE (runUntil ([&] { return w.engine.getInstruments().getTrackInstrumentId (slot) == piano.id; }, 30000))
        << w.engine.getInstruments().getTrackInstrumentId (slot);
    EXPECT_EQ (w.project().getTracks().getTrack (w.track)[IDs::instrumentId].toString(), piano.id);
}

// A kit named for a track (a catalogue item, an undo) is read on the worker; the track becomes a pad
// track once it is in.
TEST (InstrumentsAreaProjectLoads, APadKitIsReadWhileTheWindowStaysInUse)
{
    HeldLoadWindow w;
    const auto folder = w.temp.getChildFile ("Kits/Held");
    folder.getChildFile ("Samples").createDirectory();
    instrumenttest::writeConstantWav (folder.getChildFile ("Samples/Kick.wav"), { 0.4f }, 4410);
    const auto text = w.temp.getChildFile ("kit.txt");
    text.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MPCVObject><Program type=\"Drum\">"
                          "<ProgramName>Held</ProgramName><Instruments><Instrument number=\"1\"><Layers>"
                          "<Layer number=\"1\"><Active>True</Active><SampleName>Kick</SampleName></Layer></Layers>"
                          "</Instrument></Instruments></Program></MPCVObject>\n");
    const auto kit = folder.getChildFile ("Held.xpm");
    HeldSample held (kit, text);

    w.window->getInstruments().trackInstrumentChangeRequested (w.track, "mpc_kit:" + kit.getFullPathName());
    w.expectWindowAnswersWhileHeld (held);
    EXPECT_EQ (w.project().getTracks().getTrack (w.track)[IDs::instrumentId].toString(), "default_sine");

    held.handOver();
    const int slot = getTrackMidiChannel (w.project(), w.track);
    ASSERT_TRUE (runUntil (
        [&]
        { return w.project().getTracks().getTrack (w.track)[IDs::instrumentId].toString() == "mpc_pads"; },
        30000))
        << w.window->getStatusText();
    EXPECT_EQ (w.project().getTracks().getTrack (w.track)[IDs::mpcKitName].toString(), "Held");
    // The engine takes the kit the project now names on a read of its own.
    EXPECT_TRUE (runUntil ([&] { return w.engine.getPads().getPadSampler (slot).padHasSample (0); }, 30000));
}

// A track made in one step whose chosen sample is still being read when that step is undone: the
// load's end must not bring the track back in a step of its own, which would take Redo away and
// leave the project as it never was.
TEST (InstrumentsAreaProjectLoads, ALoadThatEndsAfterItsTracksStepIsUndoneLeavesTheHistoryAlone)
{
    HeldLoadWindow w;
    instrumenttest::writeConstantWav (w.temp.getChildFile ("Piano C4.wav"), { 0.4f }, 4410);
    const auto wav = instrumenttest::writeConstantWav (w.temp.getChildFile ("held.wav"), { 0.2f }, 4410);
    const auto piano = w.temp.getChildFile ("Piano.sfz");
    piano.replaceWithText ("<region> sample=Piano C4.wav key=60\n<region> sample=Slow.wav key=62\n");
    HeldSample held (w.temp.getChildFile ("Slow.wav"), wav);
    const auto id = "sfz:" + piano.getFullPathName();
    auto& project = w.project();
    auto& undo = project.getUndoManager();
    undo.clearUndoHistory();
    const auto before = project.getTree().toXmlString();

    auto copy = project.getTracks().addMidiTrack ("Keys Copy", {}, true);
    ASSERT_TRUE (copy.isValid());
    const int index = copy[IDs::index];
    copy.setProperty (IDs::instrumentId, id, &undo);
    const auto made = project.getTree().toXmlString();
    w.window->getInstruments().trackInstrumentChangeRequested (index, id);
    w.expectWindowAnswersWhileHeld (held);

    ASSERT_TRUE (undo.undo());
    ASSERT_FALSE (project.getTracks().getTrack (index).isValid());
    held.handOver();
    // A read for a track no longer there ends without a word.
    ASSERT_TRUE (runUntil ([&] { return ! w.window->getInstruments().trackInstrumentsLoading(); }, 30000))
        << w.window->getStatusText();
    testsupport::handlePostedMessages();

    EXPECT_FALSE (project.getTracks().getTrack (index).isValid())
        << "the load's end made the undone track again";
    EXPECT_EQ (project.getTree().toXmlString(), before);
    EXPECT_EQ (undo.getUndoDescriptions().size(), 0);
    ASSERT_TRUE (undo.canRedo());
    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (project.getTracks().getTrack (index)[IDs::instrumentId].toString(), id);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (project.getTree().toXmlString(), before);
    EXPECT_NE (made, before);
}
