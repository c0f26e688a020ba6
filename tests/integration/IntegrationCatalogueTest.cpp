/*
 * Sends a series of catalogue and agent queries over one connection and checks that each reply
 * reaches the right listener notification with the expected content. A table pairs a send function
 * with the kind of text the recorder should store and a check for that text. One loop runs the
 * rows in order, waiting for each reply before the next query goes out, so a reply cannot be
 * credited to the wrong row.
 */
#include "StandInRig.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using testsupport::runUntil;

namespace
{
// One row of the table. The kind must match a label used by BridgeRecorder exactly, or the wait
// for it times out.
struct CatalogueCase
{
    const char* name;
    std::function<bool (OSCBridge&)> send;
    const char* kind;   // the listener notification the reply must reach
    std::function<void (const juce::String& text)> check;
};

// Writes a tenth of a second of a 440 Hz tone as 16-bit mono. A failed ASSERT in here only leaves
// this helper; the calling test goes on.
void writeSineWav (const juce::File& file)
{
    juce::AudioBuffer<float> audio (1, 4410);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i,
                         0.5f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / 44100.0f));

    juce::WavAudioFormat wav;
    // On success the writer owns the stream. Both are released when the function returns, which
    // completes the WAV header before the scan reads the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace

TEST (IntegrationCatalogue, EveryQueryGetsTheReplyTheBridgeDecodes)
{
    testsupport::StandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    testsupport::TempFolder temp;
    const auto samples = temp.getChildFile ("samples");
    // Creates the missing parent folder as well; the stream that writes the WAV would not create
    // folders itself.
    ASSERT_TRUE (samples.getChildFile ("drums").createDirectory());
    // The only file in the folder, so the instrument scan below must report a count of 1.
    writeSineWav (samples.getChildFile ("drums/kick_one.wav"));

    // The scan row captures the sample folder by reference, which works because the table is used
    // up within this test.
    const CatalogueCase cases[] = {
        { "genres", [] (OSCBridge& b) { return b.requestGenres(); }, "genres",
          [] (const juce::String& t)
          {
              const auto genres = juce::JSON::parse (t)["genres"];
              // Guards the access to the first entry below. A failure here ends only this check,
              // and the loop continues with the next row.
              ASSERT_GT (genres.size(), 0);
              EXPECT_TRUE (genres[0]["id"].toString().isNotEmpty());
          } },
        { "instrument scan",
          [&] (OSCBridge& b) { return b.loadInstruments ({ samples.getFullPathName() }, {}); },
          "instruments",
          [] (const juce::String& t) { EXPECT_EQ ((int) juce::JSON::parse (t)["count"], 1) << t; } },
        { "expansion list", [] (OSCBridge& b) { return b.requestExpansionList(); }, "expansion list",
          [] (const juce::String& t) { EXPECT_TRUE (juce::JSON::parse (t)["expansions"].isArray()) << t; } },
        { "expansion resolve", [] (OSCBridge& b) { return b.resolveExpansionInstrument ("piano", "lofi"); },
          "expansion resolve",
          [] (const juce::String& t)
          { EXPECT_TRUE (juce::JSON::parse (t)["match_type"].toString().isNotEmpty()) << t; } },
        { "take select", [] (OSCBridge& b) { return b.selectTake ("Bass", "take_2"); }, "take selected",
          [] (const juce::String& t) { EXPECT_EQ (t, "Bass take_2"); } },
        { "providers", [] (OSCBridge& b) { return b.requestAgentProviders(); }, "providers",
          [] (const juce::String& t)
          {
              const auto providers = juce::JSON::parse (t)["providers"];
              // The local provider has to be the first in the list, not just present.
              EXPECT_EQ (providers[0]["provider_id"].toString(), "orvane_local") << t;
          } },
        { "settings", [] (OSCBridge& b) { return b.requestAgentSettings(); }, "settings",
          [] (const juce::String& t)
          {
              const auto s = juce::JSON::parse (t);
              EXPECT_EQ ((int) s["schema_version"], 1);
              EXPECT_TRUE (s["provider_instances"].isArray());
          } },
        { "usage", [] (OSCBridge& b) { return b.requestAgentUsage(); }, "usage",
          [] (const juce::String& t) { EXPECT_TRUE (juce::JSON::parse (t)["totals"].isObject()) << t; } },
        { "memory", [] (OSCBridge& b) { return b.requestAgentMemory ("project-9"); }, "memory",
          [] (const juce::String& t)
          {
              const auto m = juce::JSON::parse (t);
              // The id sent with the query must come back, which ties the reply to the project
              // asked for.
              EXPECT_EQ (m["project_id"].toString(), "project-9");
              EXPECT_TRUE (m["memories"].isArray());
          } },
        { "probe", [] (OSCBridge& b) { return b.probeProvider ("orvane_local"); }, "probe",
          [] (const juce::String& t)
          {
              const auto p = juce::JSON::parse (t);
              EXPECT_EQ (p["provider_id"].toString(), "orvane_local");
              EXPECT_TRUE ((bool) p["available"]);
          } },
        { "registry", [] (OSCBridge& b) { return b.requestAgentRegistry(); }, "registry",
          [] (const juce::String& t) { EXPECT_TRUE (juce::JSON::parse (t)["entries"].isArray()) << t; } },
        { "browser info", [] (OSCBridge& b) { return b.requestAgentBrowserInfo(); }, "browser",
          [] (const juce::String& t) { EXPECT_EQ ((int) juce::JSON::parse (t)["schema_version"], 1) << t; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The texts pile up over the whole run, so the count taken before sending tells a new
        // reply from older ones.
        const auto before = rig.recorder.texts.size();
        ASSERT_TRUE (c.send (*rig.bridge));
        // Both conditions are needed: a text of the right kind must exist and the list must have
        // grown since the query was sent.
        ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.lastText (c.kind).isEmpty()
                                            && rig.recorder.texts.size() > before; }, 10000))
            << rig.backend.getLog();
        c.check (rig.recorder.lastText (c.kind));
    }

    // None of them disturbed the link.
    EXPECT_TRUE (rig.recorder.errors.empty());
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
}
