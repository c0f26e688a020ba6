#pragma once

#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include <atomic>
#include <functional>

/** Reads OSC datagrams from a bound UDP socket on its own thread, in place of juce::OSCReceiver,
    so each datagram is checked before anything parses it: first its sender, then its bytes
    (decodeOscPacket). Datagrams that fail are dropped and counted. The messages of the rest
    reach onMessage on the message thread in arrival order, one posted call each. */
class OscDatagramReceiver : private juce::Thread,
                            private juce::MessageListener
{
public:
    explicit OscDatagramReceiver (const juce::String& threadName);
    ~OscDatagramReceiver() override;

    /** Runs on the receiver thread for each datagram; false drops it. Empty accepts every sender.
        Set both callbacks before start(). */
    std::function<bool (const juce::IPAddress& sender, int port)> acceptsSender;

    /** Runs on the message thread. */
    std::function<void (const juce::OSCMessage&)> onMessage;

    /** Reads the socket until stop(), which must come before the socket is destroyed. */
    void start (juce::DatagramSocket& socketToRead);
    void stop();

    /** Datagrams dropped since construction: from a sender the check refused, or badly made. */
    juce::int64 getRefusedSenderCount() const noexcept { return refusedSenders.load(); }
    juce::int64 getMalformedCount() const noexcept { return malformed.load(); }

private:
    struct Delivery;

    void run() override;
    void handleMessage (const juce::Message& message) override;

    juce::DatagramSocket* socket = nullptr;
    std::atomic<juce::int64> refusedSenders { 0 };
    std::atomic<juce::int64> malformed { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDatagramReceiver)
};
