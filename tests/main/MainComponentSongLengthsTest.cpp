#include "main/MainComponent.h"

#include "app/AppLookAndFeel.h"
#include "engine/AudioEngine.h"
#include "main/GenerationSummaryDialog.h"
#include "main/MainComponentTestSupport.h"
#include "main/StandInWindow.h"
#include "support/PostedMessages.h"
#include "support/DisplayInput.h"
#include "support/TestSupport.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/transport/TransportComponent.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
constexpr int hangBoundMs = 30000;

/** The length the details give after the label, in seconds; -1 when the label is missing. */
double secondsAfter (const juce::String& details, const juce::String& label)
{
    if (! details.contains (label))
        return -1.0;

    return details.fromFirstOccurrenceOf (label, false, false).upToFirstOccurrenceOf ("s", false, false).getDoubleValue();
}
} // namespace

// A generated song has two lengths: the arrangement's, to the end of its last bar, and the rendered
// mix file's, which runs on while the last notes ring out. The summary names each, and the
// transport's clock counts to the length of what plays and says which one that is.
TEST (MainComponentSongLengths, TheSummaryAndTheClockNameWhichLengthTheyShowMovingThePointer)
{
    AppLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    const juce::ScopeGuard restoreLook { [] { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } };

    testsupport::StandInWindow rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    const juce::ScopeGuard closeWindow { [&rig] { rig.close(); } };
    auto& window = *rig.window;
    rig.routeToStandIn (window, rig.temp.getChildFile ("out"));
    testsupport::showAtDefaultSizeOnTheDisplay (window, 200);
    testsupport::DisplayInput display;
    ASSERT_TRUE (display.isAvailable());
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, hangBoundMs)) << rig.backend.getLog();

    auto& panel = *window.getPromptPanel();
    auto& composer = panel.getComposerEditor();
    ASSERT_TRUE (runUntil ([&]
    {
        if (! composer.hasKeyboardFocus (true))
            display.click (composer);

        return runUntil ([&] { return composer.hasKeyboardFocus (true); }, 1500);
    }, hangBoundMs));
    display.type ("lofi chill 85 bpm");
    ASSERT_TRUE (runUntil ([&] { return composer.getText() == "lofi chill 85 bpm"; }, hangBoundMs)) << composer.getText();
    display.click (panel.getGenerateButton());

    auto& generation = window.getGeneration();
    ASSERT_TRUE (runUntil ([&] { return generation.getSummaryDialog() != nullptr && generation.getSummaryDialog()->isShowing(); },
                           2 * hangBoundMs))
        << panel.getStatusText() << " " << panel.getStatusDetail() << "\n" << rig.backend.getLog();
    auto& engine = rig.engine;
    ASSERT_TRUE (engine.getPlayback().isAudioFileLoaded());
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*generation.getSummaryDialog(), "song-lengths-summary");
    testsupport::writeSnapshot (window, "song-lengths-window");

    const auto details = generation.getSummaryDialog()->getContent().getDetailsText();
    SCOPED_TRACE (details);
    const auto arrangement = secondsAfter (details, "Arrangement length: ");
    const auto mix = secondsAfter (details, "Mix file length: ");
    EXPECT_FALSE (details.contains ("Duration: "));
    EXPECT_GT (arrangement, 0.0);
    EXPECT_NEAR (mix, engine.getPlayback().getLoadedAudioLength(), 0.05);
    EXPECT_GE (mix, arrangement);

    // The clock counts to the mix file that plays, and names it.
    auto& transport = *window.getTransportBar();
    ASSERT_TRUE (runUntil ([&] { return transport.totalTimeLabel.getText() == "/ " + TransportComponent::formatTime (mix); },
                           hangBoundMs))
        << transport.totalTimeLabel.getText() << " for a mix of " << mix << " s";
    EXPECT_TRUE (transport.totalTimeLabel.getTooltip().startsWith ("Length of the audio file that plays"))
        << transport.totalTimeLabel.getTooltip();
}
