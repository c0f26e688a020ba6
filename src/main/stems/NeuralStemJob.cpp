/*
 * Talks to the stem service through blocking JSON-RPC calls, and separately measures a stem file
 * for its clip. Getting the server ready takes one probe, at most one start call, then polling
 * until the server settles, the time limit passes or the owner goes. That wait returns nothing, so
 * a ready server and a failed one look alike to the caller. Measuring needs no server and shares
 * no state with the calls.
 */
#include "main/stems/NeuralStemJob.h"

#include "dsp/AudioFileChecks.h"
#include "backend/JsonFields.h"
#include "main/common/SessionSync.h"
#include "util/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int statusTimeoutMs = 4000;
constexpr int startTimeoutMs = 15000;
// 52,920,000 samples per channel: 20 minutes at 44.1 kHz, about 18 at 48 kHz. It bounds the buffer
// in measureStemAudio to roughly 423 MB for two float channels and keeps the cast to int in range.
constexpr juce::int64 largestStemSamples = 44100LL * 60 * 20;

juce::String oneLine (const juce::String& method, const juce::var& params, const juce::String& id)
{
    return juce::JSON::toString (buildJsonRpcRequest (method, params, id), true, 15);
}

juce::String stateOf (const juce::var& status)
{
    return jsonfields::text (status, "state").trim().toLowerCase();
}

// Errors count as settled too, since they end the wait just as success does. The warm flag
// overrides the state, while available does not: "loading_weights" with available set keeps
// waiting, with warm set it ends the wait.
bool serverSettled (const juce::var& status)
{
    const auto state = stateOf (status);

    for (auto* done : { "ready", "warm", "offloaded", "idle_cold", "error", "failed" })
        if (state == done)
            return true;

    if (jsonfields::boolean (status, "warm"))
        return true;

    return jsonfields::boolean (status, "available") && state != "starting" && state != "loading_weights";
}
} // namespace

JsonRpcResponse postJsonRpc (const juce::String& endpoint, const juce::String& id, const juce::String& body,
                             int timeoutMs, const juce::String& method)
{
    // The id and method swap places between the two parameter lists; both are strings, so a mix-up
    // would still compile.
    return postJsonRpcRequest (endpoint, body, method, id, timeoutMs, "Unable to connect to JSON-RPC bridge");
}

juce::String buildStemServerStatusRequest (const juce::String& id)
{
    auto params = jsonfields::newObject();
    params.getDynamicObject()->setProperty ("schema_version", 1);
    return oneLine ("stems/server_status", params, id);
}

juce::String buildStemStartLocalRequest (const juce::String& id)
{
    auto params = jsonfields::newObject();
    auto* o = params.getDynamicObject();
    o->setProperty ("schema_version", 1);
    o->setProperty ("preload", true);
    o->setProperty ("wait_for_http_seconds", 5.0);
    return oneLine ("stems/start_local", params, id);
}

void ensureStemServerReady (const juce::String& endpoint, const StemServerWait& wait)
{
    const auto alive = [&wait] { return wait.ownerAlive == nullptr || wait.ownerAlive(); };
    const auto post = [&wait] (const juce::String& text)
    {
        if (wait.postStatus != nullptr)
            wait.postStatus (text);
    };

    const auto first = postJsonRpc (endpoint, "stem_status_pre", buildStemServerStatusRequest ("stem_status_pre"),
                                    statusTimeoutMs, "stems/server_status");

    // Without a usable reply there is no start attempt, as the start call would go to the same
    // endpoint.
    if (! first.ok || first.result.getDynamicObject() == nullptr)
        return;

    const auto state = stateOf (first.result);
    const bool local = jsonfields::boolean (first.result, "local_install_detected");
    const bool stale = jsonfields::boolean (first.result, "server_stale");

    if (! ((stale || state == "stopped") && local))
        return;

    post (stale ? "Recycling updated local GPU Stem Server (loading weights)..."
                : "Starting local GPU Stem Server (loading weights)...");
    // The reply is ignored; the polling below decides whether the start worked.
    postJsonRpc (endpoint, "stem_start_local", buildStemStartLocalRequest ("stem_start_local"), startTimeoutMs,
                 "stems/start_local");

    // The clock starts after the start call, so the time that call blocks is not counted against
    // waitLimitMs.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::String lastPosted;

    for (int n = 1; alive() && juce::Time::getMillisecondCounterHiRes() - started < wait.waitLimitMs; ++n)
    {
        juce::Thread::sleep (wait.pollIntervalMs);

        // The owner may have gone during the sleep; checking again avoids one more blocking
        // request.
        if (! alive())
            return;

        const auto id = "stem_status_" + juce::String (n);
        const auto reply = postJsonRpc (endpoint, id, buildStemServerStatusRequest (id), statusTimeoutMs,
                                        "stems/server_status");

        // A failed poll is not final while the server is coming up; the time limit still ends the
        // loop.
        if (! reply.ok || reply.result.getDynamicObject() == nullptr)
            continue;

        if (serverSettled (reply.result))
            return;

        const auto seconds = juce::String ((int) ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0));
        const auto detail = jsonfields::text (reply.result, "detail").trim();
        const auto text = detail.isNotEmpty() ? detail + " (" + seconds + "s)"
                                              : "Starting local GPU Stem Server (" + seconds + "s)...";

        if (text != lastPosted)
        {
            post (text);
            lastPosted = text;
        }
    }
}

StemAudioLevel measureStemAudio (const juce::File& file)
{
    StemAudioLevel level;
    if (util::notARegularFile (file).isNotEmpty())
        return level;
    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // The length checks must come before the buffer is allocated, because the length is only what
    // the file's header declares.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0
        || reader->lengthInSamples > largestStemSamples || ! dsp::declaredLengthFitsFile (*reader, file.getSize()))
        return level;

    const auto channels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    juce::AudioBuffer<float> audio (channels, (int) reader->lengthInSamples);

    if (! reader->read (&audio, 0, audio.getNumSamples(), 0, true, channels > 1))
        return level;

    // Set only after a complete read, so each earlier return hands back a level marked unreadable.
    level.readable = true;
    level.durationSeconds = (double) reader->lengthInSamples / reader->sampleRate;
    level.gainDb = SessionSync::suggestedClipGainDb (audio, reader->sampleRate);
    return level;
}
