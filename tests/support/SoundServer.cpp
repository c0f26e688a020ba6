#include "support/SoundServer.h"

#include <juce_audio_formats/juce_audio_formats.h>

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
int spawn (const juce::StringArray& arguments)
{
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : storage)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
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
    const auto output = pactl.readAllProcessOutput();
    return pactl.getExitCode() == 0 && output.contains ("Server Name");
}
} // namespace

int exitedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return static_cast<int> (child);
}

SoundServer::SoundServer (int rate) : sinkRate (rate)
{
    const auto socket = folder.getChildFile ("native");
    address = "unix:" + socket.getFullPathName();
    if (const char* previous = std::getenv ("PULSE_SERVER"))
    {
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

int SoundServer::playTone (double frequency, double seconds)
{
    const auto file = folder.getChildFile ("tone_" + juce::String (players.size()) + ".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        if (stream == nullptr)
            return 0;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sinkRate, 2, 16, {}, 0));
        if (writer == nullptr)
            return 0;
        stream.release();
        const int frames = static_cast<int> (seconds * sinkRate);
        juce::AudioBuffer<float> buffer (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            const auto value = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * i / sinkRate));
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    }
    const int pid = spawn (juce::StringArray { "paplay", "--device=" + sinkName(), file.getFullPathName() });
    if (pid != 0)
        players.add (pid);
    return pid;
}

void SoundServer::stopTones()
{
    for (const int pid : players)
        endProcess (pid);
    players.clear();
}

void SoundServer::kill()
{
    endProcess (serverPid);
    serverPid = 0;
}
} // namespace testsupport
