/*
 * Generates a song, has the bridge analyse the file and compares the measured tempo with the one
 * the song reports. A second analysis, of a web address, must then fail on its own without raising
 * a general error or dropping the connection.
 */
#include "StandInRig.h"

#include <gtest/gtest.h>

using testsupport::runUntil;

TEST (IntegrationAnalysis, SongAnalysesToItsTempoAndAnAddressFailsToItsRequest)
{
    testsupport::StandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    // A request from a newer client still runs, with a warning.
    testsupport::TempFolder temp;
    GenerationRequest request;
    request.schemaVersion = 2;
    request.prompt = "four on the floor house groove";
    request.genre = "house";
    request.bars = 8;
    request.outputDir = temp.getChildFile ("songs").getFullPathName();
    const auto song = rig.generate (request);
    ASSERT_TRUE (song.has_value()) << rig.backend.getLog();
    EXPECT_TRUE (song->success);
    // The request claims schema 2 and the server reports 1, which gives exactly one warning of {
    // 2, 1 }.
    EXPECT_EQ (rig.recorder.schemaWarnings, (std::vector<std::pair<int, int>> { { 2, 1 } }));

    ASSERT_TRUE (rig.bridge->analyzeReference (song->audioPath));
    // Read before waiting, because the pending id is empty again once the result has arrived.
    const auto analysisId = rig.bridge->getPendingAnalysisId();
    EXPECT_EQ (analysisId.length(), 32);
    ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.analyses.empty(); }, 20000)) << rig.backend.getLog();

    const auto& analysis = rig.recorder.analyses[0];
    EXPECT_EQ (analysis.requestId, analysisId);
    EXPECT_TRUE (analysis.success);
    // Allows five percent either way: a song at 120 bpm may measure from 114 to 126.
    EXPECT_NEAR (analysis.bpm, (float) song->bpm, song->bpm * 0.05f);
    EXPECT_TRUE (analysis.key.isNotEmpty());
    EXPECT_TRUE (analysis.mode.isNotEmpty());
    EXPECT_TRUE (rig.bridge->getPendingAnalysisId().isEmpty());

    // Addresses are refused; the error names the pending analysis, so it ends that and nothing else.
    ASSERT_TRUE (rig.bridge->analyzeReferenceUrl ("https://example.com/reference.mp3"));
    ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.analysisFailures.empty(); }, 10000))
        << rig.backend.getLog();
    EXPECT_EQ (rig.recorder.analysisFailures[0].code, 415);
    EXPECT_TRUE (rig.recorder.analysisFailures[0].message.isNotEmpty());
    // The failure must reach analysisFailed alone.
    EXPECT_TRUE (rig.recorder.errors.empty());
    EXPECT_TRUE (rig.bridge->getPendingAnalysisId().isEmpty());
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
}
