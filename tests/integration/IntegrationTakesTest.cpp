/*
 * Generates a song with two takes per track, then selects the second bass take and renders it to
 * an audio file, waiting after each request for the reply the recorder notes. The steps build on
 * each other: the take id is read from the offer that came with the generation, and both the
 * selection and the render name that id.
 */
#include "StandInRig.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using testsupport::runUntil;

TEST (IntegrationTakes, GenerationOffersTakesThatCanBeSelectedAndRendered)
{
    testsupport::StandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    testsupport::TempFolder temp;
    GenerationRequest request;
    request.prompt = "trap beat with a sliding bass";
    request.genre = "trap";
    request.bars = 8;
    request.numTakes = 2;
    request.outputDir = temp.getChildFile ("songs").getFullPathName();
    const auto song = rig.generate (request);
    ASSERT_TRUE (song.has_value()) << rig.backend.getLog();
    EXPECT_TRUE (song->success);

    // One list of takes per track, each with its own file.
    const auto offer = juce::JSON::parse (rig.recorder.lastText ("takes"));
    const auto bassTakes = offer["tracks"]["Bass"];
    // Also guards the loop below: a value that is no array has size 0, and getArray would then
    // give a null pointer to dereference.
    ASSERT_EQ (bassTakes.size(), 2) << rig.recorder.lastText ("takes");
    for (const auto& take : *bassTakes.getArray())
    {
        SCOPED_TRACE (take["take_id"].toString());
        EXPECT_EQ (take["track"].toString(), "Bass");
        EXPECT_TRUE (juce::File (take["midi_path"].toString()).existsAsFile());
    }
    const auto secondTake = bassTakes[1]["take_id"].toString();
    ASSERT_TRUE (secondTake.isNotEmpty());

    ASSERT_TRUE (rig.bridge->selectTake ("Bass", secondTake));
    ASSERT_TRUE (runUntil ([&] { return rig.recorder.lastText ("take selected").isNotEmpty(); }, 10000));
    EXPECT_EQ (rig.recorder.lastText ("take selected"), "Bass " + secondTake);

    TakeRenderRequest render;
    render.track = "Bass";
    render.takeId = secondTake;
    // The test does not create the renders folder, so the render has to work with an output path
    // whose parent is not there yet.
    render.outputPath = temp.getChildFile ("renders/bass_take_2.wav").getFullPathName();
    ASSERT_TRUE (rig.bridge->renderTake (render));
    ASSERT_TRUE (runUntil ([&] { return rig.recorder.lastText ("take rendered").isNotEmpty(); }, 20000))
        << rig.backend.getLog();
    EXPECT_EQ (rig.recorder.lastText ("take rendered"), "Bass " + render.outputPath);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The caller owns the reader. It is null when no registered format can read the file, so a
    // file with unreadable contents fails here too.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (render.outputPath)));
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, 0);
    // Checked last, so that it covers the generation, the selection and the render together.
    EXPECT_TRUE (rig.recorder.errors.empty());
}
