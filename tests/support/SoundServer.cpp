/*
 * Runs a separate pulseaudio process with a null sink and plays sine tones into it, either through
 * paplay processes or through a stream that this process opens itself. PULSE_SERVER is set before
 * anything is spawned, so pactl and paplay inherit it and find this server. Destruction ends the
 * players first, then the server, and puts the variable back last. The in-process tone is given
 * the server's address directly, and its callbacks run on PulseAudio's own thread, so the state
 * they share is guarded by the mainloop lock.
 */
#include "support/SoundServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <pulse/pulseaudio.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
namespace
{
// Starts a program found through PATH and returns its process id, or 0 when the spawn fails.
int spawn (const juce::StringArray& arguments)
{
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());
    // The pointers are taken only once storage is complete: a later push_back could move the
    // strings and leave argv dangling.
    std::vector<char*> argv;
    for (auto& text : storage)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // All three standard streams go to /dev/null, so the child neither reads the terminal nor
    // mixes its output into the test's.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? static_cast<int> (pid) : 0;
}

void endProcess (int pid)
{
    // An id of 0 would signal this process's whole group and a negative one a group or more, so
    // neither may reach kill. The waitpid after it reaps the child, which leaves no zombie.
    if (pid <= 0)
        return;
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
}

bool serverAnswers()
{
    juce::ChildProcess pactl;
    if (! pactl.start ("pactl info", juce::ChildProcess::wantStdOut))
        return false;
    // Reading to the end comes first, as the exit code counts only once pactl has finished.
    const auto output = pactl.readAllProcessOutput();
    return pactl.getExitCode() == 0 && output.contains ("Server Name");
}
} // namespace

int exitedProcessId()
{
    // The child leaves through _exit, which skips the exit handlers and buffered output it
    // inherited from the test process. Once it is reaped, its id names no process until the system
    // hands it out again.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return static_cast<int> (child);
}

SoundServer::SoundServer (int rate) : sinkRate (rate)
{
    // The client address and the server's socket option below must name this same path.
    const auto socket = folder.getChildFile ("native");
    address = "unix:" + socket.getFullPathName();
    if (const char* previous = std::getenv ("PULSE_SERVER"))
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. The
        // flag keeps a variable that was unset apart from one that was empty.
        hadPreviousServer = true;
        previousServer = previous;
    }
    ::setenv ("PULSE_SERVER", address.toRawUTF8(), 1);

    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    // The server keeps its state under HOME and XDG_RUNTIME_DIR; give it the test's own.
    serverPid = spawn (juce::StringArray { "env", "HOME=" + home.getFullPathName(), "XDG_RUNTIME_DIR=" + folder.getFolder().getFullPathName(),
                         "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                         "--disable-shm=yes", "-F", "/dev/null", "--log-target=file:" + folder.getChildFile ("log").getFullPathName(),
                         "--load=module-null-sink sink_name=" + sinkName() + " rate=" + juce::String (sinkRate),
                         "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.getFullPathName(),
                         "--load=module-always-sink" });
    if (serverPid == 0)
    {
        why = "pulseaudio could not be started (is the pulseaudio package installed?)";
        return;
    }
    // The server opens its socket some time after the spawn, so pactl is run again and again until
    // it succeeds or 30 seconds pass. The waiting runs the message loop, so construct this object
    // on the message thread.
    ready = testsupport::runUntil ([] { return serverAnswers(); }, 30000);
    if (! ready)
        why = "pulseaudio did not answer: " + folder.getChildFile ("log").loadFileAsString();
}

SoundServer::~SoundServer()
{
    stopTones();
    kill();
    if (hadPreviousServer)
        ::setenv ("PULSE_SERVER", previousServer.toRawUTF8(), 1);
    else
        ::unsetenv ("PULSE_SERVER");
}

juce::File SoundServer::writeTone (double frequency, double seconds)
{
    // The counter gives each tone a file of its own, so a new tone does not overwrite one still
    // being played.
    const auto file = folder.getChildFile ("tone_" + juce::String (toneFiles++) + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        return {};
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sinkRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return {};
    // A writer that was created owns the stream and deletes it, so our pointer must let go. Until
    // then the stream is still ours, and the early return above frees it.
    stream.release();
    // Written a second at a time, so a long tone needs no buffer of its whole length.
    const int frames = static_cast<int> (seconds * sinkRate);
    juce::AudioBuffer<float> buffer (2, sinkRate);
    // At 48000 Hz, 2.5 seconds are 120000 frames, written as blocks of 48000, 48000 and 24000.
    for (int start = 0; start < frames; start += sinkRate)
    {
        const int count = juce::jmin (sinkRate, frames - start);
        for (int i = 0; i < count; ++i)
        {
            // The angle comes from the frame's place in the whole tone, not in the block, so the
            // sine runs on smoothly across blocks.
            const auto value = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * (start + i) / sinkRate));
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
        if (!writer->writeFromAudioSampleBuffer (buffer, 0, count))
            return {};
    }
    // The writer is destroyed on return and completes the WAV header then, before the caller can
    // hand the file to a player.
    return file;
}

int SoundServer::playTone (double frequency, double seconds)
{
    const auto file = writeTone (frequency, seconds);
    if (file == juce::File())
        return 0;
    const int pid = spawn (juce::StringArray { "paplay", "--device=" + sinkName(), file.getFullPathName() });
    if (pid != 0)
        players.add (pid);
    return pid;
}

int SoundServer::playToneApart (double frequency, double seconds)
{
    const auto file = writeTone (frequency, seconds);
    if (file == juce::File())
        return 0;
    // The shell starts the player in the background and exits, so the player's parent is not us.
    const auto pidFile = file.withFileExtension (".pid");
    // The words after the script become $0 to $3, so paths with spaces need no escaping. $! is the
    // id of the background player.
    const int shell = spawn (juce::StringArray { "sh", "-c", "paplay --device=\"$1\" \"$2\" </dev/null >/dev/null 2>&1 & echo $! > \"$3\"",
                                                 "sh", sinkName(), file.getFullPathName(), pidFile.getFullPathName() });
    if (shell == 0)
        return 0;
    ::waitpid (shell, nullptr, 0);
    // The shell writes the id before it exits, so the file is complete once waitpid has returned.
    const int pid = pidFile.loadFileAsString().trim().getIntValue();
    if (pid > 0)
        apartPlayers.add (pid);
    return pid;
}

void SoundServer::stopTones()
{
    for (const int pid : players)
        endProcess (pid);
    players.clear();

    // Not our children: ended, and reaped by whoever adopted them.
    for (const int pid : apartPlayers)
        ::kill (pid, SIGKILL);
    apartPlayers.clear();
}

//==============================================================================
struct OwnProcessTone::Stream
{
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* playback = nullptr;
    // The phase is in radians and carries over from one write callback to the next, which keeps
    // the tone free of jumps.
    double frequency = 440.0, rate = 48000.0, phase = 0.0;

    static void write (pa_stream* s, size_t bytes, void* user)
    {
        auto& self = *static_cast<Stream*> (user);
        // A frame is two floats, 8 bytes: a request for 4800 bytes is answered with 600 frames.
        const size_t frames = bytes / (2 * sizeof (float));
        std::vector<float> data (frames * 2);
        const double step = juce::MathConstants<double>::twoPi * self.frequency / self.rate;
        for (size_t i = 0; i < frames; ++i)
        {
            const auto value = 0.5f * static_cast<float> (std::sin (self.phase));
            data[2 * i] = data[2 * i + 1] = value;
            self.phase = std::fmod (self.phase + step, juce::MathConstants<double>::twoPi);
        }
        // With no free callback given, PulseAudio copies the data, so the local vector may go out
        // of scope.
        pa_stream_write (s, data.data(), frames * 2 * sizeof (float), nullptr, 0, PA_SEEK_RELATIVE);
    }

    // Wakes the constructor, which sleeps in pa_threaded_mainloop_wait until the context changes
    // state.
    static void contextState (pa_context*, void* user) { pa_threaded_mainloop_signal (static_cast<Stream*> (user)->loop, 0); }
};

// Every early return leaves playback null, so isPlaying then reports false. The callbacks hold the
// address of the Stream, which stays put because it lives on the heap.
OwnProcessTone::OwnProcessTone (const SoundServer& server, double frequency) : stream (std::make_unique<Stream>())
{
    auto& s = *stream;
    s.frequency = frequency;
    s.loop = pa_threaded_mainloop_new();
    if (s.loop == nullptr)
        return;
    s.context = pa_context_new (pa_threaded_mainloop_get_api (s.loop), "Orvane own output");
    pa_context_set_state_callback (s.context, &Stream::contextState, &s);
    if (pa_context_connect (s.context, server.serverAddress().toRawUTF8(), PA_CONTEXT_NOFLAGS, nullptr) < 0
        || pa_threaded_mainloop_start (s.loop) < 0)
        return;

    pa_threaded_mainloop_lock (s.loop);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    // The wait gives up the lock while it sleeps and takes it again before returning. A context
    // that failed is no longer "good", which ends the loop instead of waiting for a READY that
    // cannot come.
    while (pa_context_get_state (s.context) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD (pa_context_get_state (s.context))
           && juce::Time::getMillisecondCounterHiRes() < end)
        pa_threaded_mainloop_wait (s.loop);

    if (pa_context_get_state (s.context) == PA_CONTEXT_READY)
    {
        pa_sample_spec spec {};
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.channels = 2;
        spec.rate = static_cast<uint32_t> (s.rate);
        s.playback = pa_stream_new (s.context, "Orvane own tone", &spec, nullptr);
        if (s.playback != nullptr)
        {
            // Set before connecting, so the server's first request for data already finds it. The
            // connection completes later, on the mainloop thread; poll isPlaying to learn when.
            pa_stream_set_write_callback (s.playback, &Stream::write, &s);
            pa_stream_connect_playback (s.playback, server.sinkName().toRawUTF8(), nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr);
        }
    }
    pa_threaded_mainloop_unlock (s.loop);
}

OwnProcessTone::~OwnProcessTone()
{
    auto& s = *stream;
    if (s.loop == nullptr)
        return;
    // Stopping joins the mainloop thread, so it must be called without the lock. No callback runs
    // after it, and the stream, context and loop can be released in that order, each before the
    // one it depends on.
    pa_threaded_mainloop_stop (s.loop);
    if (s.playback != nullptr)
    {
        pa_stream_disconnect (s.playback);
        pa_stream_unref (s.playback);
    }
    if (s.context != nullptr)
    {
        pa_context_disconnect (s.context);
        pa_context_unref (s.context);
    }
    pa_threaded_mainloop_free (s.loop);
}

bool OwnProcessTone::isPlaying() const
{
    auto& s = *stream;
    if (s.loop == nullptr || s.playback == nullptr)
        return false;
    pa_threaded_mainloop_lock (s.loop);
    const bool ready = pa_stream_get_state (s.playback) == PA_STREAM_READY;
    pa_threaded_mainloop_unlock (s.loop);
    return ready;
}

void SoundServer::kill()
{
    endProcess (serverPid);
    // Cleared so that the destructor's own call does not signal an id the system may have reused.
    serverPid = 0;
}
} // namespace testsupport
