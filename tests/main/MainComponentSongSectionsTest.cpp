/*
 * Opens several songs in one real window and checks that the section names in the arrangement's
 * ruler belong to the song just opened. A song with a render report beside it shows the report's
 * sections; one without must show sections of its own with none of the report's names left. Both
 * the ruler and the song timeline are turned into text by the same helper and must agree.
 */
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/generation/GenerationFixtures.h"
#include "support/TestSupport.h"
#include "support/UserInput.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/workspace/VisualizationPanel.h"

#include <gtest/gtest.h>

namespace
{
// One string per section, such as "Hook 1-4", lets a single comparison cover names, bar ranges and
// order.
juce::StringArray namesOf (const std::vector<ArrangementSection>& sections)
{
    juce::StringArray names;

    for (const auto& s : sections)
        names.add (s.name + " " + juce::String (s.startBar) + "-" + juce::String (s.endBar));

    return names;
}
} // namespace

TEST (MainComponentSongSections, EachOpenedSongReplacesTheRulersSectionsOfTheOneBefore)
{
    testsupport::TempFolder temp;
    AppState appState (temp.getChildFile ("settings.xml"));
    hxv::AudioEngine engine;
    enginetest::prepareHeadless (engine);
    MainComponent window (appState, engine, testsupport::offlineBackend (temp.getFolder()));
    window.setSize (1100, 700);
    testsupport::UserInput::showOnDesktop (window);
    auto* arrangement = window.getWorkspace()->getArrangementView();
    // An open marks the project clean once its own notices are handled; the next song opens after.
    const auto open = [&] (const juce::File& file)
    {
        // The message posted after the open is handled after those the open posted itself, so its
        // flag tells that they are done. The flag is shared because the message may still run
        // after a timed-out wait has returned. A failed ASSERT leaves only this lambda, not the
        // test.
        window.getTransportBar()->handleOpenDialogResult (file);
        auto handled = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        ASSERT_TRUE (testsupport::runUntil ([handled] { return *handled; }, 30000));
    };
    const auto ruler = [&] { return namesOf (arrangement->getHighlightedSections()); };

    // A song whose report names its own form.
    const auto reported = testsupport::writeMidiSong (temp.getChildFile ("reported.mid"), { { "Bass", 0, 33 } }, 8, 120.0);
    // The report is matched by name, reported.mid with reported_render_report.json in the same
    // folder, and has to exist before the open. Its bars count from 1 and include the end bar: 1-4
    // and 5-8 fill the song's 8 bars.
    temp.getChildFile ("reported_render_report.json")
        .replaceWithText (R"({"sections": [{"name": "Hook", "start_bar": 1, "end_bar": 4},
                                            {"name": "Coda Theme", "start_bar": 5, "end_bar": 8}]})");
    open (reported);
    EXPECT_EQ (ruler(), juce::StringArray ("Hook 1-4", "Coda Theme 5-8"));
    EXPECT_EQ (namesOf (window.getSongTimeline().getSongSections()), ruler());
    testsupport::writeSnapshot (window, "MainComponent_sections_reported_song");

    // The Open dialog opens MIDI; an audio file over a session comes from the workspace's files
    // panel (the dialog asks how to add it first).
    const auto fromFilesPanel = [&] (const juce::File& file)
    { ((VisualizationPanel::Listener&) window).fileOpenRequested (file); };

    // The road is the way the file enters the window. The file is written only when its case is
    // reached.
    struct Case
    {
        const char* what;
        std::function<juce::File()> write;
        std::function<void (const juce::File&)> road;
    };

    const std::vector<Case> cases {
        { "a MIDI file without a report",
          [&] { return testsupport::writeMidiSong (temp.getChildFile ("plain.mid"), { { "Keys", 0, 0 } }, 16, 120.0); },
          open },
        { "an audio file without a MIDI twin",
          [&] { return testsupport::writeSineWav (temp.getChildFile ("loose.wav"), 0.2f, 20.0); },
          fromFilesPanel },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Puts the report's sections back, so each case has old names to replace whatever the case
        // before left.
        open (reported);
        ASSERT_TRUE (ruler().contains ("Hook 1-4"));

        // The audio road waits for nothing, so its ruler must already be replaced when the call
        // returns.
        c.road (c.write());
        const auto shown = ruler();
        // Clearing the old sections is not enough; the new song has to show some.
        EXPECT_FALSE (shown.isEmpty());
        EXPECT_FALSE (shown.joinIntoString (",").contains ("Hook")) << shown.joinIntoString (", ");
        EXPECT_FALSE (shown.joinIntoString (",").contains ("Coda Theme")) << shown.joinIntoString (", ");
        EXPECT_EQ (namesOf (window.getSongTimeline().getSongSections()), shown);
    }

    testsupport::writeSnapshot (window, "MainComponent_sections_after_audio");
}
