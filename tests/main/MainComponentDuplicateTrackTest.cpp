/*
 * Duplicates a drum track and a bass track in an offline window, then checks that each copy keeps
 * its source's settings and renders the same audio. The project is written directly and pushed to
 * the engine, and queued messages are run before results are read, because the mixer and playback
 * catch up later. Undo and redo are checked right after the first duplication, before the second
 * one and the solo changes alter the project further. The audio check bounces one soloed track at
 * a time to its own wave file and compares the samples.
 */
#include "main/MainComponent.h"
#include "main/files/FilesArea.h"

#include "OfflineWindowFixture.h"
#include "main/files/WavBounce.h"
#include "support/PostedMessages.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/mixer/ChannelStrip.h"
#include "ui/mixer/MixerComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <tuple>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

class MainComponentDuplicateTrackTest : public testsupport::OfflineWindowTest
{
protected:
    Project::ProjectState& project() { return appState.getProjectState(); }

    // Reads the label only once no mixer rebuild is pending and the posted messages have run, so
    // the text belongs to the current tracks. The strip must exist, since its pointer is used
    // unchecked.
    juce::String subtitle (int strip)
    {
        EXPECT_TRUE (runUntil ([this] { return ! window->getMixer()->isRebuildPending(); }, 10000));
        EXPECT_TRUE (testsupport::handlePostedMessages());
        return window->getMixer()->getStrip (strip)->getSubtitleLabel().getText();
    }

    // Leaves the given track soloed when it returns; the next call sets the solo of each track
    // anew. The name becomes the file name, so each export in a test needs its own.
    juce::AudioBuffer<float> exportSoloed (int track, const juce::String& name)
    {
        for (int i = 0; project().getTracks().getTrack (i).isValid(); ++i)
            project().getMixer().setTrackSolo (i, i == track);

        EXPECT_TRUE (testsupport::handlePostedMessages());
        const auto file = temp.getChildFile (name + ".wav");
        window->getFiles().bounceTargetChosen (WavBounce::Kind::liveMix, file);
        // Either outcome ends the wait, so a failed export is reported at once with its status
        // text instead of using up the time limit.
        EXPECT_TRUE (runUntil ([&] { return window->getStatusText().startsWith ("Exported")
                                            || window->getStatusText().startsWith ("Failed"); },
                               60000));
        EXPECT_TRUE (window->getStatusText().startsWith ("Exported")) << window->getStatusText();
        return testsupport::readAudioFile (file);
    }
};
} // namespace

// A generated drum track on the drum channel: its mixer strip names its kit, and its duplicate keeps
// its drum kit, mix and effects; a duplicate soloed sounds as its source soloed.
TEST_F (MainComponentDuplicateTrackTest, ADuplicateSoundsAsItsSourceAndTheStripNamesTheKit)
{
    // The new project's first two tracks as a song leaves them: drums on the drum channel, with the
    // melodic name of program 0 its file carried, and a bass.
    auto drums = project().getTracks().getTrack (0);
    // The null undo manager keeps these setup writes out of the undo history.
    drums.setProperty (IDs::name, "Drums", nullptr);
    drums.setProperty (IDs::midiChannel, 9, nullptr);
    drums.setProperty (IDs::instrumentId, "gm_program:0", nullptr);
    drums.setProperty (IDs::midiProgram, 0, nullptr);
    drums.setProperty (IDs::midiInstrumentName, "Acoustic Grand Piano", nullptr);
    project().getTracks().getTrack (1).setProperty (IDs::name, "Bass", nullptr);
    project().getTracks().getTrack (1).setProperty (IDs::instrumentId, "gm_program:33", nullptr);
    project().getTracks().getTrack (1).setProperty (IDs::midiProgram, 33, nullptr);
    project().getTracks().getTrack (1).setProperty (IDs::midiInstrumentName,
                                                    "Electric Bass (finger)",
                                                    nullptr);

    // Its file's program change at the start, which on a melodic channel would select a piano.
    juce::ValueTree programChange (IDs::MIDI_EVENT);
    programChange.setProperty (IDs::eventType, "programChange", nullptr);
    programChange.setProperty (IDs::c, 0, nullptr);
    programChange.setProperty (IDs::s, 0.0, nullptr);
    programChange.setProperty (IDs::value, 0, nullptr);
    project().getTree().getChildWithName (IDs::MIDI_EVENTS).appendChild (programChange, nullptr);

    // Keys 36 and 38 alternate at 0.0, 0.5 and so on up to 3.5, so the last note ends at 3.75.
    for (int step = 0; step < 8; ++step)
        project().getNotes().addNote (step % 2 == 0 ? 36 : 38, step * 0.5, 0.25, 100, 0);

    // Gives the bass track something to play, without which its export could not pass the loudness
    // check below.
    project().getNotes().addNote (40, 0.0, 2.0, 90, 1);
    project().getMixer().setTrackVolume (0, 0.55f);
    project().getMixer().setTrackPan (0, 0.35f);
    project().getMixer().setTrackSend (0, 0, 0.4f);
    project().getMixer().setTrackStereoWidth (0, 0.6f);
    project().getFxChains().setFxChainFromJson ("track_0", R"([{"id": "c1", "type": "compressor", "enabled": true,
        "parameters": {"threshold": -24.0, "ratio": 4.0, "makeup": 3.0}}])");
    // Starts from an empty history, so the single undo below can only reach the duplication.
    project().getUndoManager().clearUndoHistory();
    window->syncTracksToEngine();
    ASSERT_TRUE (testsupport::handlePostedMessages());

    EXPECT_EQ (subtitle (0), "Standard Kit") << "a drum track names its kit, not a melodic program";
    EXPECT_EQ (subtitle (1), "Electric Bass (finger)");

    auto& trackList = window->getWorkspace()->getArrangementView()->getTrackList();
    trackList.duplicateTrack (0);
    ASSERT_TRUE (testsupport::handlePostedMessages());

    // The copy is expected last, with one mixer child per track; the name check below confirms the
    // index.
    const int copyIndex = project().getMixerNode().getNumChildren() - 1;
    const auto copy = project().getTracks().getTrack (copyIndex);
    ASSERT_TRUE (copy.isValid());
    EXPECT_EQ (copy[IDs::name].toString(), "Drums Copy");
    EXPECT_EQ (project().getUndoManager().getUndoDescription(), "Add MIDI Track");
    EXPECT_FALSE (window->getStatusText().contains ("Piano")) << window->getStatusText();
    // The drums tree is a shared handle to the track's data, so it shows the mixer values set
    // after it was fetched.
    for (const auto& property : { IDs::volume, IDs::pan, IDs::sendA, IDs::stereoWidth, IDs::midiProgram })
        EXPECT_EQ (copy[property], drums[property]) << property.toString();
    // The searched text stops at -24, so it matches whether the number is written as -24 or -24.0.
    EXPECT_TRUE (project().getFxChains().getTrackIndexFxChainJson (copyIndex).contains ("\"threshold\": -24"))
        << project().getFxChains().getTrackIndexFxChainJson (copyIndex);
    EXPECT_EQ (subtitle (copyIndex), "Standard Kit");

    // One undo takes the whole copy back, one redo gives it again.
    const auto withCopy = project().getTree().toXmlString();
    UserInput::press (*window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    // The result of the wait is not checked here; if it times out, the expectation after it fails.
    runUntil ([&] { return ! project().getTracks().getTrack (copyIndex).isValid(); });
    EXPECT_FALSE (project().getTracks().getTrack (copyIndex).isValid());
    UserInput::press (*window, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    runUntil ([&] { return project().getTree().toXmlString() == withCopy; });
    // Comparing the whole tree as text also catches a redo that restores the track but loses a
    // note, an effect or the order of children.
    EXPECT_EQ (project().getTree().toXmlString(), withCopy);

    ASSERT_TRUE (runUntil ([&] { return engine.getPlayback().isMidiSequenceLoaded(); }, 10000));

    // Each copy, soloed, sounds as its source soloed, sample for sample: the drum copy plays the kit
    // off the drum channel, the bass copy the bass program.
    trackList.duplicateTrack (1);
    ASSERT_TRUE (testsupport::handlePostedMessages());
    // Counted again because the drum copy is already in the project; copyIndex still points at
    // that one.
    const int bassCopy = project().getMixerNode().getNumChildren() - 1;
    ASSERT_EQ (project().getTracks().getTrack (bassCopy)[IDs::name].toString(), "Bass Copy");

    for (const auto& [sourceIndex, duplicateIndex, name] : { std::make_tuple (0, copyIndex, "drums"),
                                                              std::make_tuple (1, bassCopy, "bass") })
    {
        SCOPED_TRACE (name);
        const auto source = exportSoloed (sourceIndex, name);
        const auto duplicate = exportSoloed (duplicateIndex, juce::String (name) + "-copy");
        ASSERT_GT (source.getNumSamples(), 0);
        // Two silent exports would also match sample for sample, so the source has to be audible.
        EXPECT_GT (source.getMagnitude (0, source.getNumSamples()), 0.01f);
        // Equal lengths are asserted first, as the loop below reads both buffers with the source's
        // sample index.
        ASSERT_EQ (duplicate.getNumSamples(), source.getNumSamples());
        float largest = 0.0f;
        for (int c = 0; c < source.getNumChannels(); ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (source.getSample (c, i) - duplicate.getSample (c, i)));
        // No tolerance is given: one sample of 0.25 against 0.24 fails. The RMS levels of the
        // first channel help tell a silent copy from a slightly different one.
        EXPECT_EQ (largest, 0.0f) << "the copy plays the source's instrument through the same mix; RMS "
                                  << source.getRMSLevel (0, 0, source.getNumSamples()) << " vs "
                                  << duplicate.getRMSLevel (0, 0, duplicate.getNumSamples());
    }

    // Taken while both copies exist and the bass copy is still soloed from the last export.
    testsupport::writeSnapshot (*window, "MainComponentDuplicateTrack_1100x700");
}
