#include "main/GenerationSummaryDialog.h"
#include "main/StandInWindow.h"
#include "support/UserInput.h"
#include "ui/prompt/ChatMessageCard.h"
#include "ui/prompt/PromptText.h"
#include "util/Json.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
/** The whole window against the stand-in, with an empty conversation. */
class AgentStartersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here leaves SetUp at once; googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        window->setSize (1100, 700);
        testsupport::UserInput::showOnDesktop (*window);
        output.createDirectory();
        window->getGeneration().setOutputFolder (output);
        window->getGeneration().setTaskPollEndpoint (rig.backend.getEndpoint());
        panel().getRpcClient().setEndpoint (rig.backend.getEndpoint());
        ASSERT_TRUE (runUntil ([&] { return window->isBackendConnected(); }, 10000)) << rig.backend.getLog();
    }

    void TearDown() override
    {
        // Ends the modal components from the top one down until none is left, so no dialog
        // outlives the window.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);

        // JUCE delivers modal callbacks asynchronously, so they get their turn while the window
        // still exists; the second pump takes what its destruction posted.
        testsupport::pumpMessages (20);
        window.reset();
        testsupport::pumpMessages (20);
    }

    PromptPanel& panel() const { return *window->getPromptPanel(); }

    void click (juce::Button& button) const
    {
        ASSERT_TRUE (window->isParentOf (&button));

        // isVisible reports only a component's own flag, so a button on a hidden page is found out
        // by asking its parents up to the window too.
        for (auto* c = (juce::Component*) &button; c != window.get(); c = c->getParentComponent())
            ASSERT_TRUE (c->isVisible()) << button.getButtonText() << " is hidden";

        testsupport::UserInput::click (button);
        testsupport::pumpMessages (30);
    }

    int countCards (int role) const
    {
        int n = 0;

        for (int i = 0; i < panel().getNumChatCards(); ++i)
            n += panel().getChatCard (i)->getRole() == role ? 1 : 0;

        return n;
    }

    bool waitForSong()
    {
        // The summary dialog marks the end of a song. It is hidden again so that it does not lie
        // over the controls clicked next.
        if (! runUntil ([&] { return window->getGenerationSummaryDialog() != nullptr; }, 60000))
            return false;

        window->getGenerationSummaryDialog()->setVisible (false);
        return runUntil ([&] { return ! appState.isGenerating(); }, 10000);
    }

    // Declared first, because the two references and the output folder below are taken from it.
    testsupport::StandInWindow rig;
    AppState& appState = rig.appState;
    std::unique_ptr<MainComponent>& window = rig.window;
    juce::File output { rig.temp.getChildFile ("output") };
};
} // namespace

TEST_F (AgentStartersTest, AStarterPromptGeneratesAndLengthWordsSetTheSongsLength)
{
    ASSERT_EQ (panel().getNumChatCards(), 1);
    auto* starter = panel().getChatCard (0);
    EXPECT_EQ (starter->getRole(), 3);
    EXPECT_EQ (starter->getHeaderText(), "Orvane Producer Agent");
    EXPECT_EQ (starter->getBodyText(), "Ask for ideas, refine tracks, or drop reference audio.");

    auto& buttons = starter->getSuggestionButtons();
    ASSERT_EQ (buttons.size(), 3);
    const char* labels[] = { "Ethiopian Jazz (104 BPM)", "West Coast G-Funk (92 BPM)", "Dark Atmospheric Trap (140 BPM)" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (buttons[i]->getButtonText(), labels[i]);
        EXPECT_TRUE (starter->getLocalBounds().contains (buttons[i]->getBounds())) << labels[i];
    }

    testsupport::writeSnapshot (*window, "agent_starters_1100x700");
    window->setSize (1920, 1080);
    testsupport::pumpMessages (50);
    testsupport::writeSnapshot (*window, "agent_starters_1920x1080");
    window->setSize (1100, 700);
    testsupport::pumpMessages (50);

    // A starter starts a song, not an agent turn.
    click (*buttons[0]);
    // Either sign will do, since a quick song may be finished before the first look at
    // isGenerating.
    ASSERT_TRUE (runUntil ([&] { return appState.isGenerating() || window->getGenerationSummaryDialog() != nullptr; }, 20000));
    EXPECT_EQ (countCards (1), 0) << "no agent turn was sent";
    EXPECT_TRUE (appState.getPrompt().startsWith ("ethiopian tezeta jazz groove")) << appState.getPrompt();
    ASSERT_TRUE (waitForSong()) << rig.backend.getLog();

    // The conversation is mirrored to the home folder.
    const auto threads = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                             .getChildFile (".orvane/agent_threads.json");
    ASSERT_TRUE (threads.existsAsFile());
    EXPECT_TRUE (threads.loadFileAsString().contains ("Generate: ethiopian tezeta jazz groove"));

    // Length words typed into the composer set the song's length.
    const int tempo = appState.getBpm() > 0 ? appState.getBpm() : 120;
    // Worked out from the tempo the first song left. At the fallback of 120 BPM a 4/4 bar lasts 2
    // seconds, so two minutes make 60 bars.
    const int expected = barsForSeconds (120.0, tempo, 4, 4);
    testsupport::UserInput::click (panel().getComposerEditor());
    // The text is typed at the window, not at the editor, so the click before it has to put the
    // focus in the composer.
    testsupport::UserInput::type (*window, "chill lofi, make it 2 minutes long");
    ASSERT_EQ (panel().getComposerText(), "chill lofi, make it 2 minutes long");
    click (panel().getGenerateButton());
    EXPECT_EQ (appState.getBars(), expected);
    EXPECT_EQ ((int) panel().getBarsSlider().getValue(), expected);
    EXPECT_EQ ((double) panel().buildGenerationOptions()["duration_seconds"], 120.0);
    ASSERT_TRUE (waitForSong()) << rig.backend.getLog();

    testsupport::UserInput::click (panel().getComposerEditor());
    testsupport::UserInput::type (*window, "a 16-bar loop");
    click (panel().getGenerateButton());
    // A length given in bars is taken as it stands, with no tempo in the sum.
    EXPECT_EQ (appState.getBars(), 16);
    panel().getChatViewport().setViewPosition (0, 0);
    testsupport::writeSnapshot (*window, "agent_length_words_1100x700");
    ASSERT_TRUE (waitForSong()) << rig.backend.getLog();
}
