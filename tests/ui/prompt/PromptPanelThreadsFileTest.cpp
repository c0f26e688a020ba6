/*
 * Checks how the prompt panel keeps its chat: what it writes to the threads file, what it takes
 * back from one, and how length choices, stem requests and note cards follow the stored
 * conversation. The tests act as the panel's owner would, then compare the project state's chat
 * tree, the JSON on disk and the controls and cards. The panel and the project state work on the
 * same tree, so a test can plant values there directly. Some tests destroy and rebuild the panel,
 * because the file is read while a panel is built.
 */
#include "PromptPanelTestSupport.h"

#include "project/AgentChatRecords.h"
#include "project/Identifiers.h"
#include "util/Json.h"
#include "ui/PostedMessages.h"
#include "ui/prompt/ChatCards.h"

using testsupport::PromptPanelTest;

namespace
{
namespace IDs = Project::IDs;

// Cuts the first updated_at entry out of the JSON, so that two saves made at different moments
// compare as text. The first hit is the root's entry, since the root writes it before the threads.
juce::String withoutRootTime (const juce::String& json)
{
    const int at = json.indexOf ("\"updated_at\": \"");
    // The key with its quotes, colon, space and the value's opening quote takes 15 characters, so
    // this search starts on the value and stops at its closing quote.
    const int end = json.indexOf (at + 15, "\"");
    return json.substring (0, at) + json.substring (end + 1);
}
} // namespace

TEST_F (PromptPanelTest, TheThreadsFileIsOneLineInKeyOrderAndReplacedWhole)
{
    // The message holds a two-byte character and a real line break: the first must reach the file
    // unescaped, the second as a backslash and an n, or the file would not stay one line.
    panel->addUserMessageCard (juce::String::fromUTF8 ("caf\xc3\xa9 line\nbreak"), true);
    Project::AgentChatMessage reply;
    reply.role = "agent";
    reply.body = "ok";
    reply.inputTokens = 3;
    appState.getProjectState().getAgentChat().appendAgentMessage (panel->getActiveThreadId(), reply);
    panel->getDurationControls().getBox().setSelectedId (1120, juce::sendNotificationSync);

    const auto file = threadsFile();
    ASSERT_TRUE (file.existsAsFile()) << "the folder is created on the first save";
    const auto first = file.loadFileAsString();
    EXPECT_FALSE (first.containsChar ('\n'));
    EXPECT_TRUE (first.contains (juce::String::fromUTF8 ("caf\xc3\xa9 line\\nbreak"))) << "UTF-8 as it is";

    juce::StringArray order;
    for (const char* key : { "schema_version", "active_thread_id", "agency_mode", "attach_session_context",
                             "duration_preset_id", "duration_seconds", "updated_at", "threads" })
        order.add (juce::String ("\"") + key + "\": ");

    // A missing key gives -1, which is not greater than this start value, so it fails even in
    // first place. Threads carry some of the same keys, but indexOf returns the first hit, which
    // is the root's as long as the root writes them before its threads.
    int last = -1;
    for (const auto& key : order)
    {
        const int at = first.indexOf (key);
        EXPECT_GT (at, last) << key;
        last = at;
    }

    const auto json = util::parseJson (first);
    EXPECT_EQ ((int) json["duration_preset_id"], 1120);
    EXPECT_EQ ((double) json["duration_seconds"], 120.0);
    const auto thread = json["threads"][0];
    EXPECT_EQ ((int) thread["duration_preset_id"], 1120);
    const auto user = thread["messages"][0];
    EXPECT_EQ (user["header"].toString(), "You");
    EXPECT_FALSE (user.hasProperty ("input_tokens")) << "no counts, no token keys";
    EXPECT_EQ ((int) thread["messages"][1]["input_tokens"], 3);

    // Saving unchanged content must give the same text apart from the root's time, and leave no
    // temporary file beside it.
    ASSERT_TRUE (panel->getThreadsFile().save());
    EXPECT_EQ (withoutRootTime (file.loadFileAsString()), withoutRootTime (first));
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.tmp.*").size(), 0);
}

TEST_F (PromptPanelTest, ReadingTheThreadsFileAppliesItsDefaultsAndLeavesTheStoreAloneWhenEmpty)
{
    panel->addUserMessageCard ("keep me", true);
    EXPECT_FALSE (panel->getThreadsFile().load (util::parseJson (R"({"threads": []})"), true));
    EXPECT_EQ (appState.getProjectState().getAgentChat().getAgentMessages (panel->getActiveThreadId()).size(), 1u);

    // The first thread lacks an id, a mode and a title, so it shows the defaults: a new id, the
    // root's "auto" and a stock title. Of its three messages the bare 7 is dropped, "only text"
    // serves as a body, and "b" wins over "t" where both are given. The second thread keeps its
    // own "ask" over the root's mode.
    const auto file = util::parseJson (R"({"agency_mode": "auto", "active_thread_id": "nope", "threads": [
        {"thread_id": "", "messages": [{"text": "only text"}, 7, {"body": "b", "text": "t", "suggested_prompt": "[memory: x]"}]},
        {"thread_id": "t2", "agency_mode": "ask", "duration_preset_id": 16, "messages": []}]})");
    ASSERT_TRUE (panel->getThreadsFile().load (file, true));

    const auto chat = appState.getProjectState().getAgentChat().findAgentChatNode();
    const auto first = chat.getChild (0);
    EXPECT_TRUE (first[IDs::threadId].toString().matchesWildcard ("thread_????????", false));
    EXPECT_EQ (first[IDs::agencyMode].toString(), "auto");
    EXPECT_EQ (first[IDs::title].toString(), "Session Thread");
    EXPECT_EQ (panel->getActiveThreadId(), first[IDs::threadId].toString()) << "an unknown active id gives the first";
    ASSERT_EQ (first.getNumChildren(), 2) << "a message that is no object is skipped";
    EXPECT_EQ (first.getChild (0)[IDs::body].toString(), "only text");
    EXPECT_EQ (first.getChild (0)[IDs::id].toString().length(), 32);
    EXPECT_EQ (first.getChild (1)[IDs::body].toString(), "b");
    EXPECT_FALSE (first.getChild (1).hasProperty (IDs::suggestedPrompt));
    EXPECT_EQ (chat.getChild (1)[IDs::agencyMode].toString(), "ask");
    EXPECT_EQ ((int) chat.getChild (1)[IDs::durationPresetId], 16) << "a thread without messages is kept";
}

TEST_F (PromptPanelTest, ADamagedThreadsFileIsSetAsideAndTheChatStartsEmpty)
{
    // The old panel goes first: makePanel() alone would build the new one before destroying the
    // old, and both would be working with the same file for a moment.
    panel.reset();
    threadsFile().create();
    threadsFile().replaceWithText ("{\"threads\": [ {\"thread_id\": ");
    makePanel();

    EXPECT_EQ (panel->getStatusText(), "Status: Threads file damaged");
    EXPECT_TRUE (panel->getStatusDetail().startsWith ("Set aside as agent_threads.json.damaged")) << panel->getStatusDetail();
    const auto aside = threadsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.damaged*");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), "{\"threads\": [ {\"thread_id\": ") << "nothing of it is lost";
    ASSERT_EQ (panel->getChatCards().size(), 1);
    EXPECT_EQ (panel->getChatCards().get (0)->getHeaderText(), "Orvane Producer Agent");
}

TEST_F (PromptPanelTest, LengthWordsInThePromptSetTheGenerationsLengthUnlessAPresetGoverns)
{
    appState.setBpm (120);
    appState.setBars (8);

    struct Case
    {
        int preset;
        const char* prompt;
        int bars;
        double seconds;
    };
    // At 120 bpm two minutes are 240 beats, or 60 bars of four. At 90 bpm they are 180 beats,
    // plainly 45 bars, yet 44 is expected, so the count is not the bare quotient. In the last two
    // cases the chosen preset wins over the words: 1120 stays at 120 seconds and 64 stays at 64
    // bars.
    const Case cases[] = {
        { 1000, "lofi beat, make it 2 minutes long", 60, 120.0 },
        { 1000, "a 16-bar loop", 16, 0.0 },
        { 1000, "2 minutes at 90 bpm", 44, 120.0 },
        { 1120, "16 bars please", 60, 120.0 },
        { 64, "2 minutes", 64, 0.0 },
    };

    // The bar count is not reset between cases, so each one starts from what the last left behind.
    for (const auto& c : cases)
    {
        panel->getDurationControls().getBox().setSelectedId (c.preset, juce::sendNotificationSync);
        panel->generateFromPrompt (c.prompt);
        EXPECT_EQ (appState.getBars(), c.bars) << c.prompt;
        EXPECT_EQ ((int) panel->getDurationControls().getSlider().getValue(), c.bars) << c.prompt;
        // The default of 0.0 makes a length given in bars pass whether the seconds are absent or
        // stored as zero.
        EXPECT_EQ ((double) panel->getOptions().buildGenerationOptions().getProperty ("duration_seconds", 0.0), c.seconds) << c.prompt;
        EXPECT_TRUE ((bool) panel->getOptions().buildGenerationOptions()["explicit_duration"]) << c.prompt;
    }

    EXPECT_EQ (appState.getBpm(), 120) << "a tempo in the prompt leaves the project's alone";

    // With 1000 chosen and no length words, the project's own 24 bars are used and not marked as
    // explicit.
    panel->getDurationControls().getBox().setSelectedId (1000, juce::sendNotificationSync);
    appState.setBars (24);
    const auto plain = panel->getOptions().resolvePromptLength ("chill groove");
    EXPECT_EQ (plain.bars, 24);
    EXPECT_FALSE (plain.explicitLength);
    EXPECT_FALSE (appState.getProjectState().getAgentChat().findAgentChatNode().hasProperty (IDs::durationSeconds))
        << "Auto forgets the stored seconds";
}

TEST_F (PromptPanelTest, AThreadsLengthChoiceComesBackFromItselfOrElseTheChat)
{
    auto& project = appState.getProjectState();
    const auto thread = panel->getActiveThreadId();
    // The chat is given 1180 and the thread's own preset is set to 0, which counts as no choice. A
    // ValueTree is a handle to shared data, so setting a property on the returned child changes
    // the stored thread.
    project.getAgentChat().setAgentDurationPreset ({}, 1180, 180.0);
    project.getAgentChat().getAgentChatNode().getChildWithProperty (IDs::threadId, thread).setProperty (IDs::durationPresetId, 0, nullptr);

    panel->getOptions().restoreThreadDurationPreset (thread);
    EXPECT_EQ (panel->getDurationControls().getBox().getSelectedId(), 1180)
        << "a thread without its own falls back to the chat's";
    EXPECT_EQ (panel->getOptions().getDurationSeconds(), 180.0);

    project.getAgentChat().getAgentChatNode().setProperty (IDs::durationPresetId, 0, nullptr);
    panel->getOptions().restoreThreadDurationPreset (thread);
    EXPECT_EQ (panel->getDurationControls().getBox().getSelectedId(), 1180)
        << "with neither the choice stays";

    project.getAgentChat().getAgentChatNode().getChildWithProperty (IDs::threadId, thread).setProperty (IDs::durationPresetId, 100, nullptr);
    panel->getOptions().restoreThreadDurationPreset (thread);
    EXPECT_EQ (appState.getBars(), 100) << "a slider count not in the box still applies";
}

TEST_F (PromptPanelTest, TheNeuralStemGuardRefusesARepeatAndARunningJob)
{
    EXPECT_TRUE (panel->acceptNeuralStemRequest (7));
    EXPECT_FALSE (panel->acceptNeuralStemRequest (7));
    EXPECT_EQ (panel->getStatusDetail(), "Stem generation already in progress...");
    EXPECT_TRUE (panel->acceptNeuralStemRequest (8));

    // A refusal while a job runs must not record the id. Otherwise 9 would be turned away as a
    // repeat once the job has ended.
    bool running = true;
    panel->isStemGenerationRunning = [&running] { return running; };
    EXPECT_FALSE (panel->acceptNeuralStemRequest (9));
    running = false;
    EXPECT_TRUE (panel->acceptNeuralStemRequest (9));

    panel->restoreAgentChatState();
    EXPECT_TRUE (panel->acceptNeuralStemRequest (7)) << "a rebuilt chat forgets the earlier requests";
}

TEST_F (PromptPanelTest, NoteCardsOfferButtonsOnlyForARealPrompt)
{
    const int before = panel->getChatCards().size();
    // A prompt made up of nothing but a memory tag counts as none, so the card shows neither
    // detail text nor buttons. The last argument decides whether the note is stored: both notes
    // add a card, but just this one reaches the messages.
    auto& bare = panel->addAgentMessageCard ("Note", "body", "[memory: only this]", {}, true);
    EXPECT_EQ (bare.getDetailText(), "");
    EXPECT_TRUE (bare.getActionButtons().isEmpty());
    auto& labelled = panel->addAgentMessageCard ("Note", "body", {}, "Try", false);
    ASSERT_EQ (labelled.getActionButtons().size(), 1);
    EXPECT_EQ (labelled.getActionButtons()[0]->getButtonText(), "Try");
    click (*labelled.getActionButtons()[0]); // read by the time the click returns
    EXPECT_TRUE (recorder.prompts.isEmpty()) << "a label without a prompt does nothing";
    EXPECT_EQ (panel->getChatCards().size(), before + 2);

    const auto messages = appState.getProjectState().getAgentChat().getAgentMessages (panel->getActiveThreadId());
    ASSERT_EQ (messages.size(), 1u) << "only the stored note";
    EXPECT_EQ (messages[0].role, "system");
    EXPECT_EQ (messages[0].suggestedPrompt, "");
}

// A project that brings its own conversation replaces the chat: closing then must not write that
// project's threads over the file of the user's own, until the user changes the chat again.
TEST_F (PromptPanelTest, AChatReplacedByAProjectIsNotWrittenOverTheThreadsFileUntilItChanges)
{
    panel->addUserMessageCard ("mine", true);
    const auto file = threadsFile();
    ASSERT_TRUE (file.existsAsFile());
    const auto saved = file.loadFileAsString();
    ASSERT_TRUE (saved.contains ("mine"));

    // The project's own chat arrives with the project.
    Project::AgentChatMessage theirs;
    theirs.role = "user";
    theirs.body = "from the project";
    appState.getProjectState().getAgentChat().appendAgentMessage (appState.getProjectState().getAgentChat().getActiveAgentThreadId(), theirs);
    appState.sendProjectCleared();
    // The panel may hear of the replaced chat through the message queue, so the queue is run
    // before the panel is closed.
    ASSERT_TRUE (testsupport::runMessagesPostedSoFar());

    panel.reset();
    EXPECT_EQ (file.loadFileAsString(), saved) << "the replaced chat is not saved on closing";

    // Once the user changes the chat, it is saved again as usual.
    makePanel();
    panel->addUserMessageCard ("after", true);
    EXPECT_TRUE (file.loadFileAsString().contains ("after"));
}
