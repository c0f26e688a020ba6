/*
 * Checks that a regeneration card in the chat survives a restart and can still bring back the song
 * from before it. The fixture generates a song, regenerates its bass, then closes the window and
 * reopens it on a new AppState, so the conversation can only return through the threads file in
 * the home folder. One backend rig and one engine serve all sessions of a test. Card pointers,
 * project and state belong to a session and have to be fetched again after each restart.
 */
#include "main/GenerationSummaryDialog.h"
#include "main/StandInWindow.h"
#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "support/PostedMessages.h"
#include "ui/arrangement/ArrangementTrackMenu.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/prompt/ChatCards.h"
#include "ui/prompt/ChatMessageCard.h"
#include "util/Json.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::runUntil;
using Card = PromptPanel::ChatMessageCard;

namespace
{
juce::File homeThreadsFile()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".orvane/agent_threads.json");
}

/** The whole window against the stand-in, its conversation kept in the home folder's threads file. */
class RegenerationCardRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleted before the rig starts, so the window does not open with a conversation left by
        // an earlier test.
        homeThreadsFile().deleteFile();
        ASSERT_TRUE (rig.start()) << rig.backend.getLog();
        // The window reference is only dereferenced once start has succeeded, since it names the
        // rig's own pointer.
        ASSERT_TRUE (rig.prepare (*window, output)) << rig.backend.getLog();
    }

    void TearDown() override { rig.close(); }

    /** A restart of the application, with `whileClosed` run while no window is open. */
    void restart (const std::function<void()>& whileClosed = {})
    {
        // A failed assertion returns from this helper only, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE (rig.closeForRestart());

        if (whileClosed)
            whileClosed();

        // The number is the count of states before this one is added: the first restart uses
        // settings-0.xml, the second settings-1.xml. No session therefore reads the settings of an
        // earlier one. Older states stay alive in the vector until the fixture ends.
        states.push_back (std::make_unique<AppState> (rig.temp.getChildFile ("settings-" + juce::String ((int) states.size()) + ".xml")));
        ASSERT_TRUE (rig.reopen (*states.back(), output)) << rig.backend.getLog();
    }

    // Before the first restart the vector is empty and the rig's own state is current; afterwards
    // it is the newest entry. Calling this each time, instead of keeping the reference, avoids
    // reading a closed session.
    AppState& state() { return states.empty() ? rig.appState : *states.back(); }
    Project::ProjectState& project() { return state().getProjectState(); }
    PromptPanel& panel() const { return *window->getPromptPanel(); }
    UI::ArrangementView& arrangement() const { return *window->getWorkspace()->getArrangementView(); }
    Card* findCard (const juce::String& header) const { return testsupport::findChatCard (panel(), header); }

    /** A song, then its bass regenerated over bars 5-8 from the track menu; the card it leaves. */
    Card* generateAndRegenerateBass()
    {
        panel().generateFromPrompt ("lofi 85 BPM chill");

        if (! runUntil ([&] { return window->getGeneration().getSummaryDialog() != nullptr; }, 60000))
            return nullptr;

        window->getGeneration().getSummaryDialog()->setVisible (false);

        // Both paths are waited for because they are copied next, and an empty one would make the
        // later comparisons with the first song worthless.
        if (! runUntil ([&] { return state().getMidiPath().isNotEmpty() && state().getAudioPath().isNotEmpty(); }))
            return nullptr;

        firstMidi = state().getMidiPath();
        firstAudio = state().getAudioPath();

        const int bass = arrangement().getTrackNames().indexOf ("Bass");

        if (bass < 0)
            return nullptr;

        // Bars count from zero here and the end is exclusive, so 4 and 8 mean bars 5 to 8. The
        // stored record uses the same form.
        arrangement().setLoopRegion (4, 8, false);
        arrangement().performTrackMenuItem (UI::ArrangementTrackMenu::regenerateTrackItem, bass, 0.0);

        // The generating flag alone could still be false from before the regeneration began, so
        // the card has to be there as well.
        if (! runUntil ([&] { return ! state().isGenerating() && findCard ("Regeneration Complete") != nullptr; }, 60000))
            return nullptr;

        return findCard ("Regeneration Complete");
    }

    /** The stored regeneration card of the active thread. */
    Project::AgentChatMessage storedCard()
    {
        // Returns the first match, by value. With no match the caller gets a default record, so
        // the tests check its present flag before using the rest.
        for (const auto& m : project().getAgentChat().getAgentMessages (panel().getActiveThreadId()))
            if (m.title == "Regeneration Complete")
                return m;

        return {};
    }

    // Declared first because the reference and the output folder below are initialised from it.
    // The reference follows the rig's pointer across restarts. The states are destroyed before the
    // rig, so TearDown has to close the window while its state still exists.
    testsupport::StandInWindow rig;
    std::unique_ptr<MainComponent>& window = rig.window;
    std::vector<std::unique_ptr<AppState>> states;
    juce::File output { rig.temp.getChildFile ("output") };
    juce::String firstMidi, firstAudio;
};
} // namespace

TEST_F (RegenerationCardRestartTest, AfterARestartTheRegenerationCardRevertsToTheFilesFromBeforeIt)
{
    auto* card = generateAndRegenerateBass();
    ASSERT_NE (card, nullptr) << rig.backend.getLog();
    ASSERT_NE (card->getRevertButton(), nullptr);
    const auto body = card->getBodyText();
    ASSERT_TRUE (juce::File (firstMidi).existsAsFile());
    // The regeneration moved the project to a new file and left the earlier one on disk, which is
    // what Revert depends on.
    ASSERT_NE (state().getMidiPath(), firstMidi);

    // The card is in the thread with what its Revert needs, beside the keys older files carry.
    const auto stored = storedCard().regenerationRevert;
    ASSERT_TRUE (stored.present);
    EXPECT_EQ (stored.midiPath, juce::File (firstMidi).getFullPathName());
    EXPECT_EQ (stored.tracks, juce::StringArray ("Bass"));
    EXPECT_EQ (stored.startBar, 4);
    EXPECT_EQ (stored.endBar, 8);
    EXPECT_FALSE (stored.reverted);

    ASSERT_NO_FATAL_FAILURE (restart());
    ASSERT_TRUE (state().getMidiPath().isEmpty()) << "the new session has no song of its own";
    rig.engine.getPlayback().unloadAudioFile(); // the rig keeps one engine across windows; a started application has none
    ASSERT_FALSE (rig.engine.getPlayback().isAudioFileLoaded());
    // The tempo of the new, songless session. It has to differ from the stored one, or the tempo
    // check after the revert would prove nothing.
    const int bpmBefore = state().getBpm();
    const auto fileMessages = util::parseJsonFile (homeThreadsFile())["threads"][0]["messages"];
    ASSERT_TRUE (fileMessages.isArray());
    // The card is the last message of the thread, so it is taken from the end of the array.
    const auto fileCard = fileMessages[fileMessages.size() - 1];
    EXPECT_EQ (fileCard["header"].toString(), "Regeneration Complete");
    EXPECT_EQ (fileCard["text"].toString(), body);
    EXPECT_EQ (fileCard["regeneration_revert"]["midi_path"].toString(), stored.midiPath);

    card = findCard ("Regeneration Complete");
    ASSERT_NE (card, nullptr) << "the card came back from the file";
    EXPECT_EQ (card->getBodyText(), body);
    auto* revert = card->getRevertButton();
    ASSERT_NE (revert, nullptr);
    EXPECT_EQ (revert->getButtonText(), "Revert");
    EXPECT_TRUE (revert->isEnabled());
    testsupport::writeSnapshot (*window, "regeneration_card_restored_1100x700");

    // Revert puts the earlier song into the project and the engine.
    const int changesBefore = window->getContentChangeCounter();
    testsupport::clickShown (*window, revert);
    ASSERT_TRUE (runUntil ([&] { return window->getStatusText() == "Reverted regeneration - restored previous MIDI & Master WAV"; }))
        << window->getStatusText();
    // Compared as files, not as strings, because the record holds the full path name and not
    // necessarily the text the first session used.
    EXPECT_EQ (juce::File (state().getMidiPath()), juce::File (firstMidi));
    EXPECT_EQ (juce::File (state().getAudioPath()), juce::File (firstAudio));
    EXPECT_EQ (juce::File (window->getGeneration().getSongFacts().midiPath), juce::File (firstMidi));
    EXPECT_EQ (window->getContentChangeCounter(), changesBefore + 1);
    EXPECT_TRUE (rig.engine.getPlayback().isAudioFileLoaded());
    EXPECT_EQ (state().getBpm(), stored.bpm);
    EXPECT_NE (state().getBpm(), bpmBefore) << "the earlier song's tempo came back";
    EXPECT_GE (arrangement().getTrackNames().indexOf ("Bass"), 0) << arrangement().getTrackNames().joinIntoString (", ");
    EXPECT_GT (project().getMixerNode().getNumChildren(), 0);
    // Like the live revert it is a load of the earlier song: no step of it is left to undo on its own.
    EXPECT_TRUE (project().getUndoManager().getUndoDescriptions().isEmpty()) << project().getUndoManager().getUndoDescriptions().joinIntoString (" / ");
    EXPECT_EQ (window->getTransportBar()->getStatusColour(), juce::Colour (0xff4caf50));
    EXPECT_EQ (revert->getButtonText(), "Reverted");
    EXPECT_FALSE (revert->isEnabled());
    // This flag is what the next restart relies on to show the card as already reverted.
    EXPECT_TRUE (storedCard().regenerationRevert.reverted);

    window->setSize (1920, 1080);
    testsupport::handlePostedMessages();
    testsupport::writeSnapshot (*window, "regeneration_card_reverted_1920x1080");

    // A revert done stays done.
    ASSERT_NO_FATAL_FAILURE (restart());
    card = findCard ("Regeneration Complete");
    ASSERT_NE (card, nullptr);
    ASSERT_NE (card->getRevertButton(), nullptr);
    EXPECT_EQ (card->getRevertButton()->getButtonText(), "Reverted");
    EXPECT_FALSE (card->getRevertButton()->isEnabled());
}

TEST_F (RegenerationCardRestartTest, RestoredRegenerationCardsOfferRevertOnlyWhileTheirFilesAreThere)
{
    auto* card = generateAndRegenerateBass();
    ASSERT_NE (card, nullptr) << rig.backend.getLog();
    // Read once and kept, since the cases below need the original paths after several restarts.
    const auto record = storedCard().regenerationRevert;
    ASSERT_TRUE (record.present);

    struct Case
    {
        const char* name;
        bool keepMidi, keepAudio;
        bool enabled;
    };
    // One remaining file is enough for the button: enabled is false only where both keep flags are
    // false.
    const Case cases[] = {
        { "both files there", true, true, true },
        { "only the MIDI file left", true, false, true },
        { "only the Master WAV left", false, true, true },
        { "both files gone", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::File midi (record.midiPath), audio (record.audioPath);
        // The files are renamed, not deleted, so that each case can put them back for the next
        // one.
        const juce::File midiAside (midi.getFullPathName() + ".aside"), audioAside (audio.getFullPathName() + ".aside");

        const auto moveAside = [&]
        {
            if (! c.keepMidi)
            {
                ASSERT_TRUE (midi.moveFileTo (midiAside));
            }

            if (! c.keepAudio)
            {
                ASSERT_TRUE (audio.moveFileTo (audioAside));
            }
        };
        // The files are moved while no window is open, so the restored card finds them missing
        // when it is built.
        ASSERT_NO_FATAL_FAILURE (restart (moveAside));

        card = findCard ("Regeneration Complete");
        ASSERT_NE (card, nullptr);
        auto* revert = card->getRevertButton();
        ASSERT_NE (revert, nullptr);
        EXPECT_EQ (revert->getButtonText(), "Revert");
        EXPECT_EQ (revert->isEnabled(), c.enabled);

        if (! c.enabled)
        {
            EXPECT_EQ (revert->getTooltip(), "The earlier MIDI and Master WAV files are no longer there");
            testsupport::writeSnapshot (*window, "regeneration_card_files_gone_1100x700");
            window->setSize (1920, 1080);
            testsupport::handlePostedMessages();
            testsupport::writeSnapshot (*window, "regeneration_card_files_gone_1920x1080");
        }

        window->setSize (1100, 700);

        // Put back for the next case.
        for (const auto& [aside, original] : { std::pair (midiAside, midi), std::pair (audioAside, audio) })
        {
            // Only files this case moved have an .aside copy, so the first case moves nothing
            // back.
            if (aside.existsAsFile())
            {
                ASSERT_TRUE (aside.moveFileTo (original));
            }
        }
    }

    // Files that vanish after the card came back: Revert changes nothing and says why.
    ASSERT_NO_FATAL_FAILURE (restart());
    card = findCard ("Regeneration Complete");
    ASSERT_NE (card, nullptr);
    // All files are back, so the button is enabled when the card is restored. They are deleted
    // only after that, which means the click itself has to notice the loss.
    ASSERT_TRUE (card->getRevertButton()->isEnabled());
    ASSERT_TRUE (juce::File (record.midiPath).deleteFile() && juce::File (record.audioPath).deleteFile());
    testsupport::clickShown (*window, card->getRevertButton());
    EXPECT_EQ (window->getStatusText(), "Cannot revert regeneration - previous MIDI/WAV files no longer exist");
    // The restarted session had no song, so a path that is still empty shows that nothing was
    // loaded.
    EXPECT_TRUE (state().getMidiPath().isEmpty());
}

TEST_F (RegenerationCardRestartTest, AThreadsFileWithoutRevertRecordsStillLoads)
{
    // A threads file written before cards kept their revert: the card comes back without one.
    const auto writeOldThreads = []
    {
        ASSERT_TRUE (homeThreadsFile().getParentDirectory().createDirectory());
        // The first message has no regeneration_revert key and the second has a string where an
        // object belongs. Neither may produce a Revert button or keep the thread from loading.
        ASSERT_TRUE (homeThreadsFile().replaceWithText (R"({"schema_version": 1, "active_thread_id": "thread_old",
            "threads": [{"thread_id": "thread_old", "title": "Old", "provider_id": "orvane_local",
              "messages": [{"message_id": "m1", "role": "system", "header": "Regeneration Complete",
                            "text": "Bars 1-4 regenerated.", "body": "Bars 1-4 regenerated."},
                           {"message_id": "m2", "role": "system", "header": "Regeneration Complete",
                            "text": "Bars 5-8.", "body": "Bars 5-8.",
                            "regeneration_revert": "not an object"}]}]})"));
    };
    ASSERT_NO_FATAL_FAILURE (restart (writeOldThreads));

    // This id exists only in the text written above, so it proves that the file was read.
    ASSERT_EQ (panel().getActiveThreadId(), "thread_old");
    ASSERT_EQ (panel().getChatCards().size(), 2);

    for (int i = 0; i < 2; ++i)
    {
        auto* card = panel().getChatCards().get (i);
        EXPECT_EQ (card->getHeaderText(), "Regeneration Complete");
        EXPECT_EQ (card->getRevertButton(), nullptr) << card->getBodyText();
    }

    EXPECT_EQ (panel().getChatCards().get (0)->getBodyText(), "Bars 1-4 regenerated.");
}
