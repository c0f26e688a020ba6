#pragma once

#include "backend/JsonRpcClient.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The stem service's calls, made from a stem job's own worker thread: blocking, never on the
    message thread. */

/** One JSON-RPC POST of a finished body; the reply, or the failure that replaced it. */
JsonRpcResponse postJsonRpc (const juce::String& endpoint, const juce::String& id, const juce::String& body,
                             int timeoutMs, const juce::String& method);

/** The "stems/server_status" and "stems/start_local" bodies. */
juce::String buildStemServerStatusRequest (const juce::String& id);
juce::String buildStemStartLocalRequest (const juce::String& id);

/** How the readiness wait reports and when it stops. */
struct StemServerWait
{
    std::function<bool()> ownerAlive;                      // false ends the wait at once
    std::function<void (const juce::String&)> postStatus;  // any thread
    int pollIntervalMs = 500;
    int waitLimitMs = 90000;
};

/** Starts a stopped or stale local stem server when one is installed, and waits until it is up,
    gives up, or the owner goes. Returns at once when the server needs no start. */
void ensureStemServerReady (const juce::String& endpoint, const StemServerWait& wait);

/** A stem file read on the worker: its length and the gain a fresh clip of it gets. */
struct StemAudioLevel
{
    bool readable = false;
    double durationSeconds = 0.0;
    float gainDb = 0.0f;
};

StemAudioLevel measureStemAudio (const juce::File& file);
