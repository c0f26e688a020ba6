/*
 * Sends one streamed chat turn to a backend that cuts its agent messages into small parts, and
 * checks that the bridge puts them together again. The stream events must arrive in order and add
 * up to the same text as the single final reply. The reply must also carry the ids of the request,
 * its non-ASCII text and the tempo action asked for.
 */
#include "StandInRig.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

TEST (IntegrationAgentChat, ChunkedTurnReassemblesIntoOneReply)
{
    // Parts of at most 48 bytes: every agent message arrives as many "/agent/chunk" parts,
    // some of them cut between the bytes of one text but never inside a character.
    testsupport::StandInRig rig ({ "--chunk-agent", "48" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    // The literal is split before the "e" because that letter is a hex digit and would be read as
    // part of the escape. The text mixes characters of one, two and three bytes.
    const auto tail = juce::String::fromUTF8 ("f\xc3\xbcr Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xaa");
    AgentChatRequest request;
    request.requestId = "chat-turn-1";
    request.threadId = "thread-7";
    request.message = "set the tempo to 96 bpm, " + tail;
    request.stream = true;
    ASSERT_TRUE (rig.bridge->sendAgentChat (request));

    ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.replies.empty(); }, 15000)) << rig.backend.getLog();

    // Every stream event reassembles too, in order, before the reply.
    const auto& events = rig.recorder.streamEvents;
    ASSERT_GE (events.size(), 4u);
    juce::String streamedText;
    // Sequence numbers must start above 0 and keep rising; gaps are allowed.
    int lastSequence = 0;
    for (const auto& e : events)
    {
        SCOPED_TRACE (e.sequenceNumber);
        EXPECT_EQ (e.requestId, request.requestId);
        EXPECT_EQ (e.threadId, request.threadId);
        EXPECT_GT (e.sequenceNumber, lastSequence);
        lastSequence = e.sequenceNumber;
        if (e.kind == "text")
            streamedText += e.delta;
    }
    EXPECT_EQ (events.front().kind, "tool_call");
    EXPECT_TRUE (events.front().hasToolActivity);
    EXPECT_TRUE (events.back().done);

    ASSERT_EQ (rig.recorder.replies.size(), 1u);
    const auto& reply = rig.recorder.replies[0];
    EXPECT_EQ (reply.requestId, request.requestId);
    EXPECT_EQ (reply.threadId, request.threadId);
    EXPECT_EQ (reply.providerId, "orvane_local");
    EXPECT_EQ (reply.status, "ok");
    EXPECT_TRUE (reply.streamed);
    EXPECT_FALSE (reply.fallbackUsed);
    EXPECT_TRUE (reply.replyText.isNotEmpty());
    EXPECT_EQ (streamedText, reply.replyText);
    // Finding the tail whole shows that no multi-byte character was damaged on the way there and
    // back.
    EXPECT_TRUE (reply.suggestedPrompt.contains (tail)) << reply.suggestedPrompt;
    EXPECT_TRUE (reply.hasUsage);
    EXPECT_GT (reply.usage.totalTokens, 0);

    ASSERT_EQ (reply.dawActions.size(), 1u);
    EXPECT_EQ (reply.dawActions[0].toolName, "set_bpm");
    // The 96 comes from "96 bpm" in the message.
    EXPECT_EQ ((int) reply.dawActions[0].params["bpm"], 96);
}
