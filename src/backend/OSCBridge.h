#pragma once

#include "backend/AgentChatRequest.h"
#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "backend/AnalysisResult.h"
#include "backend/GenerationRequest.h"
#include "backend/GenerationResult.h"
#include "backend/OscChunkStore.h"
#include "backend/OscDatagramReceiver.h"
#include "backend/RegenerationRequest.h"
#include "backend/TakeRequests.h"

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

struct AnalyzeRequest;

/** The message link to the local backend: one JSON text per OSC message over loopback UDP, a ping
    every 3 s, a 1 s watchdog, and the one generation and one analysis that may be in flight.
    Everything, including each listener call, runs on the message thread, except the check of each
    datagram's sender, which runs on the receiver thread. */
class OSCBridge : private juce::Timer
{
public:
    enum ConnectionState
    {
        Disconnected = 0,
        Connecting = 1,
        Connected = 2,
        Generating = 3,
        Cancelling = 4,
        Error = 5
    };

    using ChunkBuffer = OscChunkBuffer;

    /** Every decoded backend message and every change of the link. Records are valid only during the call. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void connectionStateChanged (int /*newState*/) {}
        virtual void backendConnectionChanged (bool /*connected*/) {}
        virtual void generationProgressReceived (float /*percent*/, const juce::String& /*step*/,
                                                 const juce::String& /*message*/) {}
        virtual void generationAcknowledged (const juce::String& /*requestId*/, const juce::String& /*taskId*/) {}
        virtual void generationCompleted (const GenerationResult&) {}
        virtual void backendErrorReceived (int /*code*/, const juce::String& /*message*/) {}
        virtual void instrumentsLoaded (const juce::String& /*json*/) {}
        virtual void genresReceived (const juce::String& /*json*/) {}
        virtual void schemaVersionWarning (int /*clientVersion*/, int /*serverVersion*/,
                                           const juce::String& /*message*/) {}
        virtual void analysisCompleted (const AnalysisResult&) {}
        virtual void analysisFailed (int /*code*/, const juce::String& /*message*/) {}
        virtual void expansionListReceived (const juce::String& /*json*/) {}
        virtual void expansionInstrumentsReceived (const juce::String& /*json*/) {}
        virtual void expansionResolveReceived (const juce::String& /*json*/) {}
        virtual void takesAvailable (const juce::String& /*json*/) {}
        virtual void takeSelected (const juce::String& /*track*/, const juce::String& /*takeId*/) {}
        virtual void takeRendered (const juce::String& /*track*/, const juce::String& /*outputPath*/) {}
        virtual void agentStreamReceived (const AgentStreamEvent&) {}
        virtual void agentReplyReceived (const AgentReply&) {}
        virtual void agentProvidersReceived (const juce::String& /*json*/) {}
        virtual void agentSettingsReceived (const juce::String& /*json*/) {}
        virtual void agentUsageReceived (const juce::String& /*json*/) {}
        virtual void agentMemoryReceived (const juce::String& /*json*/) {}
        virtual void agentProviderProbeReceived (const juce::String& /*json*/) {}
        virtual void agentProviderLoginReceived (const juce::String& /*json*/) {}
        virtual void agentRegistryReceived (const juce::String& /*json*/) {}
        virtual void agentBrowserInfoReceived (const juce::String& /*json*/) {}
    };

    /** Watchdog times in milliseconds; tests shorten them. */
    struct Timings
    {
        int tickMs = 1000;
        int pingIntervalMs = 3000;
        /** While connecting: a backend that is still starting drops the pings sent before it
            listens, so they are repeated this often until one is answered (half of it is, on
            average, added to the start). */
        int connectPingMs = 20;
        int connectTimeoutMs = 5000;
        int pongTimeoutMs = 5000;
        int ackTimeoutMs = 5000;
        int silenceTimeoutMs = 30000;
    };

    /** Largest JSON text sent; one UDP datagram holds at most 65507 bytes. */
    static constexpr int maxPayloadBytes = 65000;

    OSCBridge (int receivePort = 9001, int sendPort = 9000, const juce::String& host = "127.0.0.1");
    ~OSCBridge() override;

    bool connect();
    void disconnect();
    /** A loopback socket bound already to the receive port, without address reuse: the next connect
        reads it instead of binding the port itself, so the port was never free for another program
        to take between choosing it and listening on it. Later reconnects bind the port afresh. */
    void adoptReceiveSocket (std::shared_ptr<juce::DatagramSocket> boundSocket);
    /** The backend's process is known to have ended: a generation waiting for its reply fails now
        with this text, as none can come (a backend started in its place would answer pings and
        keep it waiting), and the link drops until a backend answers again. */
    void backendEnded (const juce::String& message);

    /** Adding a listener twice keeps one entry. */
    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    ConnectionState getConnectionState() const noexcept { return state; }
    bool isConnected() const noexcept { return connected; }
    /** The generation or regeneration waiting for its reply; only its "/complete" (or, while none is
        pending, that of the one a watchdog gave up on) is passed on. Cleared before the listeners hear
        an error that ends it, so during that call an empty id means the error belongs to it. */
    const juce::String& getPendingRequestId() const noexcept { return pendingRequestId; }
    const juce::String& getPendingAnalysisId() const noexcept { return pendingAnalysisId; }

    /** The generation whose result this bridge still takes: the one pending, or the one a watchdog
        gave up on. Empty when there is none. */
    juce::String getAwaitedRequestId() const
    {
        return pendingRequestId.isNotEmpty() ? pendingRequestId : timedOutRequestId;
    }
    /** A bridge made in place of one whose link was lost takes on the generation the old one still
        waited for: nothing watches it here, so its result is taken as a late one is, while no other
        generation is pending. */
    void carryAwaitedRequest (const juce::String& requestId)
    {
        if (pendingRequestId.isEmpty())
            timedOutRequestId = requestId;
    }

    /** Non-empty when the program answering on the send port belongs to another user; the link
        then stays in Error and is not used. */
    const juce::String& getPeerProblem() const noexcept { return peerProblem; }

    void setTimings (const Timings& newTimings) { timings = newTimings; }

    /** Accepts datagrams only from this sending port. By default it is the port messages are sent
        to: the backend replies from the socket it listens on, so another program of the same user
        cannot speak for it. */
    void setExpectedSenderPort (int port) noexcept { expectedSenderPort = port; }

    /** The backend process the application started, or 0 for one it did not start: then only a
        socket among that process's descriptors speaks for the backend, whoever else of the same
        user takes its port. Kept after that process ended, until another is started. */
    void setBackendProcess (int pid) noexcept { backendPid = pid; }

    /** Datagrams dropped since construction: from a sender other than the backend (not loopback, or
        a socket of another user, or not the expected port), or not well-made OSC. */
    juce::int64 getForeignDatagramCount() const noexcept { return receiver.getRefusedSenderCount(); }
    juce::int64 getMalformedDatagramCount() const noexcept { return receiver.getMalformedCount(); }
    /** Messages with this address (trailing slashes dropped) heard since construction, whatever
        became of them: a message sent after others along the same road tells that they were heard. */
    int getHeardCount (const juce::String& address) const
    {
        const auto found = heardCounts.find (address);
        return found != heardCounts.end() ? found->second : 0;
    }
    /** Results heard that answered no generation this bridge waits for, and were dropped. */
    int getDroppedResultCount() const noexcept { return droppedResults; }

    /** Sends one message whose only argument is the text. False when it cannot go out: no socket,
        a text over maxPayloadBytes, a bad address or a failed send. */
    bool sendJson (const juce::String& address, const juce::String& jsonText);
    bool sendPing();

    bool sendGenerate (const GenerationRequest& request);
    bool sendRegenerate (const RegenerationRequest& request);
    bool cancelGeneration (const juce::String& payload);
    /** Drops the pending request when it has this id, because its result came another way (the
        task poll); a later "/complete" of it then answers nothing and is dropped. */
    void forgetGeneration (const juce::String& requestId);
    bool analyzeReference (const juce::String& filePath);
    bool analyzeReferenceUrl (const juce::String& url);
    bool setControlOverrides (const juce::var& overrides);
    bool clearControlOverrides (const juce::StringArray& keys);
    bool loadInstruments (const juce::StringArray& paths, const juce::String& cacheFolder);
    bool requestGenres();
    /** The chain as an object, or as JSON text, which is parsed first. */
    bool sendFxChain (const juce::var& chain);
    bool requestExpansionList();
    bool scanExpansions (const juce::String& folder);
    bool importExpansion (const juce::String& path);
    bool resolveExpansionInstrument (const juce::String& instrument, const juce::String& genre);
    bool requestExpansionInstruments (const juce::String& expansionId);
    bool setExpansionEnabled (const juce::String& expansionId, bool enabled);
    bool selectTake (const juce::String& track, const juce::String& takeId);
    bool renderTake (const TakeRenderRequest& request);
    bool sendAgentChat (const AgentChatRequest& request);
    bool cancelAgentChat (const juce::String& requestId);
    bool requestAgentProviders();
    bool requestAgentSettings();
    bool updateAgentSettings (const juce::String& jsonText);
    bool requestAgentUsage();
    bool resetAgentUsage (const juce::String& hostId);
    bool requestAgentMemory (const juce::String& projectId);
    bool sendMemoryFeedback (const juce::String& jsonText);
    bool probeProvider (const juce::String& providerId);
    bool loginProvider (const juce::String& providerId, const juce::String& methodId);
    /** The key is passed through to the backend only; never stored or logged here. */
    bool setProviderKey (const juce::String& providerId, const juce::String& apiKey);
    bool deleteProviderKey (const juce::String& providerId);
    bool requestAgentRegistry();
    bool requestAgentBrowserInfo();
    bool requestShutdown();

private:
    void oscMessageReceived (const juce::OSCMessage& message);
    void timerCallback() override;
    /** Receiver thread: loopback, a socket of this user, and the expected port when there is one. */
    bool isBackendSender (const juce::IPAddress& address, int port);
    void logRefusedSender (int port, const juce::String& why);
    /** A result is taken only for the request it answers: the pending one, or the one a watchdog gave
        up on while nothing else is pending. Anything else is logged and dropped. */
    bool awaitsResultFor (const juce::String& requestId) const;

    template <typename Call>
    void notify (Call&& call)
    {
        const auto snapshot = listeners;

        for (auto* l : snapshot)
            if (listeners.contains (l))
                call (*l);
    }

    void setConnectionState (ConnectionState newState);
    /** Connecting from now: a ping now, and more on the short connect interval until the pong. */
    void beginConnecting();
    bool openSockets();
    void closeSockets();
    void handlePong();
    bool peerBelongsToAnotherUser() const;
    /** Goes to Error with the peer problem when another user holds the send port. */
    bool refuseForeignPeer();
    void finishPendingGeneration();
    void failPendingGeneration (const juce::String& message, ConnectionState after);
    /** Marks the generation with this id as sent and waiting for its acknowledgement. */
    void startGeneration (const juce::String& requestId);
    bool sendAnalysis (AnalyzeRequest request);

    void handleStatus (const juce::String& text);
    void handleExpansionChunk (const juce::OSCMessage& message);
    void handleAgentChunk (const juce::OSCMessage& message);
    bool deliverAgentReply (const juce::String& address, const juce::String& text);
    bool awaitsAgentReplyFor (const juce::String& requestId, const juce::String& address) const;

    juce::int64 chunkClockNow() const;
    static juce::int64 now() { return juce::Time::currentTimeMillis(); }

    std::shared_ptr<juce::DatagramSocket> receiveSocket;   // the receiver reads it; closed before it dies
    std::shared_ptr<juce::DatagramSocket> adoptedReceiveSocket; // taken by the next openSockets
    OscDatagramReceiver receiver { "JUCE OSC server" };
    std::atomic<int> expectedSenderPort { 0 };
    std::atomic<int> backendPid { 0 };
    int verifiedSenderPort = 0;              // receiver thread only
    int verifiedSenderPid = 0;               // receiver thread only
    juce::uint32 senderVerifiedAtMs = 0;     // receiver thread only
    int lastRefusedPortLogged = 0;           // receiver thread only
    juce::uint32 refusedSenderLoggedAtMs = 0; // receiver thread only
    std::unique_ptr<juce::DatagramSocket> sendSocket;      // the sender's; outlives it
    juce::OSCSender sender;
    bool senderOpen = false;
    juce::String host;
    int sendPort;
    int receivePort;
    ConnectionState state = Disconnected;
    bool connected = false;
    juce::String pendingRequestId;
    juce::String timedOutRequestId;
    juce::String pendingAnalysisId;
    std::map<juce::String, int> heardCounts;
    int droppedResults = 0;
    // Chats sent and not yet answered by a final reply; a turn for any other id is never applied.
    juce::StringArray agentRequestIds;
    OscChunkStore expansionChunks { true };
    OscChunkStore agentChunks;
    std::function<juce::int64()> clock;
    std::atomic<juce::int64> lastPongMs { 0 };
    std::atomic<juce::int64> lastPingMs { 0 };
    juce::int64 connectStartedMs = 0;
    std::atomic<juce::int64> lastActivityMs { 0 };
    std::atomic<juce::int64> requestSentMs { 0 };
    bool acknowledged = false;
    int reconnectDelayMs = 250;
    bool reconnectPending = false;
    juce::String peerProblem;
    Timings timings;
    // Iterated over a copy, skipping entries removed during a call, so a listener may remove itself.
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCBridge)
};
