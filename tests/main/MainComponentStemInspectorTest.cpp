/*
 * Imports a freshly written WAV through the window, selects its track and works the stem inspector
 * with clicks and key presses. One test goes through folding, audition, quick chop, the pop-out
 * window and the chop editor; the other chops onto pads and then hands a page selection to the
 * live sampler. The steps of a test build on each other, because the selected stem, the window
 * size and the view mode carry over. After most actions the test waits with runUntil until the
 * expected state is reached, and only then checks details or takes a snapshot.
 */
#include "main/MainComponent.h"

#include "main/EveryToolWindow.h"
#include "main/files/FilesArea.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/MainComponentTestSupport.h"
#include "OfflineWindowFixture.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementAudioFiles.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/window/FloatingToolWindow.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

using testsupport::runUntil;
using testsupport::UserInput;

namespace
{
namespace IDs = Project::IDs;

class MainComponentStemInspectorTest : public testsupport::OfflineWindowTest
{
protected:
    /** Imports a file as a new audio track through the window and selects it by a press on its header. */
    int importStem (const juce::String& fileName, double seconds)
    {
        const auto file = arrangementtest::writeWav (temp.getChildFile (fileName), seconds, 2);
        // EXPECT is used here because the ASSERT macros of GoogleTest return without a value,
        // which does not compile in a method that returns int. A failed import therefore does not
        // stop the method.
        EXPECT_TRUE (window->importAudioFileAsTrack (file, false, false));
        EXPECT_TRUE (runUntil ([&] { return !window->getFiles().isAudioTrackImportRunning(); }, 20000));
        int index = -1;

        // There is no break, so the last audio track in mixer order wins: with audio tracks at
        // indexes 1 and 4, in that order, the result is 4. Without an audio track the index stays
        // -1.
        for (const auto& track : appState.getProjectState().getMixerNode())
            if (Project::isAudioTrack (track))
                index = track[IDs::index];

        testsupport::selectTrackByItsHeader (*window, index);
        return index;
    }
};
} // namespace

TEST_F (MainComponentStemInspectorTest, AnImportedStemIsInspectedAuditionedPoppedOutAndChopped)
{
    auto& workspace = *window->getWorkspace();
    auto& stem = *workspace.getStemInspector();
    const int track = importStem ("neural_stem_bass.wav", 6.0);
    // Both conditions are needed, since the inspector could be showing while it still holds
    // another track. On a timeout the message prints the selection, the track and the view mode,
    // which tells a failed selection from a hidden panel.
    ASSERT_TRUE (runUntil ([&] { return stem.isShowing() && stem.getTrackIndex() == track; }))
        << "selected " << workspace.getSelectedTrackIndex() << " track " << track << " shown " << stem.getTrackIndex()
        << " visible " << (int) stem.isVisible() << " view " << workspace.getViewMode();
    EXPECT_TRUE (stem.getState().neuralStem) << stem.getState().trackName << " / " << stem.getState().clipLabel;
    EXPECT_GT (stem.getState().peakDb, -20.0f);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "stem_inspector_1100x700");

    // The buttons say what they do.
    EXPECT_EQ (stem.getAuditionButton().getTooltip(),
               "Solo-loop this stem through live Gain, Trim, Filters, Looplet, and FX without playing the full mix (Space)");
    EXPECT_EQ (stem.getLoopStemToggle().getTooltip(), "Toggle transport loop around this stem's bar range in the arrangement");

    // Folded at this size, the panel still shows the control that unfolds it.
    auto& fold = stem.getCollapseButton();
    ASSERT_TRUE (fold.isShowing());
    UserInput::click (fold);
    ASSERT_TRUE (runUntil ([&] { return stem.isCollapsed(); }));
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "stem_inspector_folded_1100x700");
    EXPECT_EQ (fold.getButtonText(), ">");
    EXPECT_TRUE (fold.isShowing());
    EXPECT_GE (fold.getHeight(), 14);
    // getBounds is relative to the parent component, so this comparison relies on the button being
    // a direct child of the inspector.
    EXPECT_TRUE (stem.getLocalBounds().contains (fold.getBounds())) << fold.getBounds().toString();
    UserInput::click (fold);
    ASSERT_TRUE (runUntil ([&] { return ! stem.isCollapsed(); }));
    EXPECT_EQ (fold.getButtonText(), "v");

    // The audition button solos and loops the stem; a second click puts everything back.
    const double before = engine.getPlayback().getCurrentPosition();
    // The playback position was read before this click, because stopping the audition has to bring
    // it back to within 0.05 of that value.
    UserInput::click (stem.getAuditionButton());
    ASSERT_TRUE (runUntil ([&] { return workspace.isStemAuditionRunning(); }));
    EXPECT_TRUE (engine.getTransport().isLoopEnabled());
    EXPECT_EQ (stem.getAuditionButton().getButtonText(), "[] Stop");
    UserInput::click (stem.getAuditionButton());
    ASSERT_TRUE (runUntil ([&] { return !workspace.isStemAuditionRunning(); }));
    EXPECT_FALSE (engine.getTransport().isLoopEnabled());
    EXPECT_NEAR (engine.getPlayback().getCurrentPosition(), before, 0.05);

    // The quick-chop row shows slice marks on the waveform.
    UserInput::click (stem.getQuickChopButton());
    ASSERT_TRUE (runUntil ([&] { return stem.getChopPreviewMarkers().size() == 16; }));
    // The larger size stays in force for the rest of this test, including the chop editor snapshot
    // at the end.
    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "stem_inspector_quick_chop_1920x1080");

    // Popped out into the stem studio and docked by the window's close button.
    UserInput::click (stem.getPopOutButton());
    ASSERT_TRUE (runUntil ([&] { return workspace.getStemStudioWindow() != nullptr; }));
    auto* studio = workspace.getStemStudioWindow();
    EXPECT_TRUE (studio->getName().startsWith ("Orvane Stem Studio - "));
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*studio, "stem_studio_window");
    studio->closeButtonPressed();
    // The wait asks the workspace again instead of using the studio pointer, which must not be
    // touched once the window has been closed.
    ASSERT_TRUE (runUntil ([&] { return workspace.getStemStudioWindow() == nullptr; }));
    EXPECT_EQ (stem.getPopOutButton().getButtonText(), "^");
    EXPECT_TRUE (stem.isShowing());

    // Escape in the stem studio docks it too.
    UserInput::click (stem.getPopOutButton());
    // This time the window must also be showing, not just exist, because the next step sends it a
    // key press.
    ASSERT_TRUE (runUntil ([&] { return workspace.getStemStudioWindow() != nullptr
                                        && workspace.getStemStudioWindow()->isShowing(); }));
    UserInput::press (*workspace.getStemStudioWindow(), juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (runUntil ([&] { return workspace.getStemStudioWindow() == nullptr; }));
    EXPECT_TRUE (stem.isShowing());

    // "Open in Chop Editor..." hands the stem to the pad deck in view 1.
    UserInput::click (stem.getOpenChopEditorButton());
    ASSERT_TRUE (runUntil ([&] { return workspace.getPadDeck()->isChopEditorOpen(); }));
    EXPECT_EQ (workspace.getViewMode(), 1);
    EXPECT_TRUE (workspace.getStatusText().startsWith ("Chop Editor: "));
    // The count agrees with the 16 markers that the quick-chop preview showed earlier.
    EXPECT_TRUE (workspace.getStatusText().endsWith (" (16 slices)"));
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "stem_chop_editor_1920x1080");
}

TEST_F (MainComponentStemInspectorTest, AStemChoppedOntoPadsAndAPageSentToTheLiveSampler)
{
    auto& workspace = *window->getWorkspace();
    auto& stem = *workspace.getStemInspector();
    const int track = importStem ("drum_loop.wav", 4.0);
    ASSERT_TRUE (runUntil ([&] { return stem.isShowing() && stem.getTrackIndex() == track; }));

    // "Chop -> 16 Pads" of the quick-chop row makes the "Sample: " pad track and shows its lit
    // pads in view 1.
    UserInput::click (stem.getQuickChopButton());
    // Three conditions come before the click: the 16 markers exist, the button is on screen, and
    // it is enabled. If one fails, the test stops there instead of at a click without effect.
    ASSERT_TRUE (runUntil ([&] { return stem.getChopPreviewMarkers().size() == 16; }));
    ASSERT_TRUE (runUntil ([&] { return stem.getChopToPadsButton().isShowing(); }));
    ASSERT_TRUE (stem.getChopToPadsButton().isEnabled());
    UserInput::click (stem.getChopToPadsButton());
    // Only the start of the text is awaited, so a wrong name or pad count shows up at once as a
    // text mismatch below and not as a timeout.
    ASSERT_TRUE (runUntil ([&] { return workspace.getStatusText().startsWith ("Chopped "); }))
        << workspace.getStatusText();
    EXPECT_EQ (workspace.getStatusText(), "Chopped drum_loop -> 16 MPC Pads");
    EXPECT_EQ (workspace.getViewMode(), 1);
    auto& deck = *workspace.getPadDeck();
    ASSERT_TRUE (runUntil ([&] { return deck.isShowing(); }));
    EXPECT_TRUE (deck.padHasSample (0));
    // Pads are counted from 0, so 0 and 15 are the first and last of the 16.
    EXPECT_TRUE (deck.padHasSample (15));
    // The selected index is read anew because chopping moves the selection from the imported stem
    // to the new pad track. The track's name is the file name without its extension, after
    // "Sample: ".
    const auto padTrack = appState.getProjectState().getTracks().getTrack (workspace.getSelectedTrackIndex());
    EXPECT_EQ (padTrack[IDs::name].toString(), "Sample: drum_loop");
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "stem_chopped_onto_pads_1100x700");

    // A page sent from the studio browser readies the live sampler of the deck's chop editor.
    StudioBrowserComponent::SamplerCaptureSelection selection;
    selection.url = "https://example.org/loop";
    // Start and length are in seconds, while the status text shows start and end: 75 is 1:15.0,
    // and 75 + 30 = 105 is 1:45.0.
    selection.startSeconds = 75.0;
    selection.lengthSeconds = 30.0;
    window->setSize (1920, 1080);
    // The browser's callback is called directly with a selection filled in by hand, so the test
    // needs no loaded page.
    workspace.getStudioBrowser()->onSendToSampler (selection);
    // An open editor is not enough, because the capture bar checked below can only be showing when
    // the editor around it is on screen.
    ASSERT_TRUE (runUntil ([&] { return deck.isChopEditorOpen() && deck.getChopEditor().isShowing(); }));
    EXPECT_EQ (workspace.getStatusText(), "Sent to Live Sampler: 1:15.0 - 1:45.0 -> https://example.org/loop");
    EXPECT_TRUE (deck.getChopEditor().getCaptureBar().isShowing());
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "live_sampler_1920x1080");
}
