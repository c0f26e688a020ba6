#pragma once

#include "support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace testsupport
{
/** The id of a process that has just exited and been reaped. */
int exitedProcessId();

/** A private PulseAudio server with one null sink, for the test process only: PULSE_SERVER points
    at it while the object lives, so the user's own sound server is never touched. */
class SoundServer
{
public:
    explicit SoundServer (int sinkRate = 48000);
    ~SoundServer();

    /** True once the server answers; `failure` says why not. */
    bool isReady() const noexcept { return ready; }
    const juce::String& failure() const noexcept { return why; }
    const juce::String& serverAddress() const noexcept { return address; }
    juce::String sinkName() const { return "orvane_test_sink"; }

    /** Plays a sine into the sink with paplay until stopped; returns the player's process id or 0. */
    int playTone (double frequency, double seconds);
    /** The same from an application of its own: the player is no child of this process (its
        parent exits at once), as another program the user runs. */
    int playToneApart (double frequency, double seconds);
    void stopTones();
    /** Ends the server at once, as a crashed or stopped sound service would. */
    void kill();

private:
    juce::File writeTone (double frequency, double seconds);

    TempFolder folder;
    juce::String address, why, previousServer;
    bool hadPreviousServer = false, ready = false;
    int serverPid = 0;
    juce::Array<int> players, apartPlayers;
    int toneFiles = 0;
    int sinkRate;

    JUCE_DECLARE_NON_COPYABLE (SoundServer)
};
/** A sine that this process itself plays into the server's sink while the object lives, as the
    application's own output does. */
class OwnProcessTone
{
public:
    OwnProcessTone (const SoundServer& server, double frequency);
    ~OwnProcessTone();

    /** True once the server plays the stream. */
    bool isPlaying() const;

private:
    struct Stream;
    std::unique_ptr<Stream> stream;

    JUCE_DECLARE_NON_COPYABLE (OwnProcessTone)
};
} // namespace testsupport
