/*
 * Checks the road from the chat's refine controls to a neural stem job. The first test covers the
 * pure conversion from a StemRefineContext to a UI request, with its limits and fallbacks. The
 * second drives a whole window against a running backend: the prompt panel's callback starts the
 * job, and the stems area reports how it ended.
 */
#include "main/stems/StemRefineForwarding.h"

#include "main/StandInWindow.h"
#include "main/stems/StemsArea.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

TEST (StemRefineForwarding, TheRequestTakesTheStemsBarsRoleAndConditioning)
{
    PromptPanel::StemRefineContext c;
    c.trackIndex = 3;
    c.clipIndex = 1;
    c.startBar = 0;
    c.barCount = 40;
    c.conditioningMode = "drums_bass_only";

    // The empty mode leaves the choice to the context's own conditioning mode. The final false
    // asks for a new stem, so both target indices stay -1 although the context names track 3, clip
    // 1.
    auto r = makeStemRefineUiRequest (c, "  solo trumpet, dry  ", "", false);
    EXPECT_EQ (r.role, "lead");
    EXPECT_EQ (r.prompt, "solo trumpet, dry");
    EXPECT_EQ (r.startBar, 1);
    EXPECT_EQ (r.bars, 32);
    EXPECT_EQ (r.conditioningMode, "drums_bass_only");
    EXPECT_FALSE (r.muteMatchingMidiTrack);
    EXPECT_EQ (r.bedFollow, "balanced");
    EXPECT_EQ (r.targetTrackIndex, -1);
    EXPECT_EQ (r.targetClipIndex, -1);

    c.role = " brass ";
    c.startBar = 9;
    c.barCount = 0;
    // A given mode wins over the context's: " None " replaces drums_bass_only. With true, the
    // context's track and clip become the target.
    r = makeStemRefineUiRequest (c, "x", " None ", true);
    EXPECT_EQ (r.role, "brass");
    EXPECT_EQ (r.startBar, 9);
    EXPECT_EQ (r.bars, 1);
    EXPECT_EQ (r.conditioningMode, "prompt_only");
    EXPECT_EQ (r.targetTrackIndex, 3);
    EXPECT_EQ (r.targetClipIndex, 1);

    const std::pair<const char*, const char*> modes[] = {
        { "FULL_MIX", "full_mix" }, { " rhythm_bed ", "rhythm_bed" }, { "prompt_only", "prompt_only" },
        { "none", "prompt_only" },  { "bed", "rhythm_bed" },         { "", "rhythm_bed" },
    };
    for (const auto& [in, out] : modes)
        EXPECT_EQ (normaliseStemConditioning (in), out) << in;
}

// The chat's "new stem" reaches the neural-stem road of the window and lands a stem.
TEST (StemRefineForwarding, ANewStemFromTheChatIsGeneratedByTheWindow)
{
    testsupport::StandInWindow standIn;
    ASSERT_TRUE (standIn.start()) << standIn.backend.getLog();
    auto& window = *standIn.window;
    window.getGeneration().getWorkflow().setOutputFolder (standIn.temp.getChildFile ("output"));
    window.getPromptPanel()->getRpcClient().setEndpoint (standIn.backend.getEndpoint());
    ASSERT_TRUE (runUntil ([&] { return window.isBackendConnected(); }, 10000)) << standIn.backend.getLog();

    auto& panel = *window.getPromptPanel();
    ASSERT_TRUE (panel.onNewStem);
    ASSERT_TRUE (panel.onRefineStemInPlace);

    PromptPanel::StemRefineContext c;
    c.role = "brass";
    c.barCount = 2;
    panel.onNewStem (c, "crisp brass stabs", "prompt_only");
    // The job must be seen running first. Without this wait the next one could succeed before the
    // job has begun, and the status would be read too early.
    ASSERT_TRUE (runUntil ([&] { return window.getStems().isNeuralStemJobRunning(); }));
    ASSERT_TRUE (runUntil ([&] { return ! window.getStems().isNeuralStemJobRunning(); }, 60000)) << standIn.backend.getLog();
    EXPECT_EQ (window.getStems().getNeuralStemStatus(), "Added Neural Brass stem at Bar 1") << standIn.backend.getLog();
    // The prompt in the backend's log shows that the chat's words reached the server.
    EXPECT_TRUE (standIn.backend.getLog().contains ("crisp brass stabs"));
}
