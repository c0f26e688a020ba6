#pragma once

#include "instruments/SoundFontPlayer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace hxv
{
/** The General MIDI font: "ORVANE_SOUNDFONT_PATH" when it names a file, else
    assets/soundfonts/FluidR3_GM.sf2 above the executable's folder (7 folders) or the working folder
    (5 folders), else the system's copy in /usr/share/sounds/sf2. Empty when none exists. */
juce::File findDefaultSoundFontFile();

/** assets/soundfonts/FluidR3_GM.sf2 in the start folder or one of its next numFolders - 1 ancestors. */
juce::File findSoundFontUpwards (const juce::File& startFolder, int numFolders);

/** The engine's shared General MIDI SoundFont player and the thread that loads it once.

    Flags are atomics changed under getLock(); readers of the player hold the same lock. The loader
    thread never takes the loader lock, so joining under it cannot deadlock. The destructor asks a
    running load to drop its result and joins the thread. */
class DefaultSoundFont
{
public:
    /** Posted to the message thread when a load finishes while programs are pending. */
    using CompletionCallback = std::function<void()>;
    /** Reads the font file into the player on the loader thread, giving up once the exit flag turns
        true. The default reads the file; tests give one that reads slowly. */
    using FontReader =
        std::function<bool (SoundFontPlayer&, const juce::String& path, const std::atomic<bool>& exitFlag)>;

    DefaultSoundFont();
    ~DefaultSoundFont();

    /** Starts the loader at most once per object; later calls return at once. */
    void startLoad (double sampleRate, int blockSize, const CompletionCallback& onPendingProgramsReady);
    /** Joins the loader thread unless called from it. */
    void waitForLoader();
    /** Stops posting and makes a running load stop at its next chunk and throw its result away. */
    void beginShutdown() noexcept;
    /** Replaces how the file is read; call before startLoad. */
    void setFontReader (FontReader reader);

    bool isLoaded() const noexcept { return loaded.load(); }
    bool isLoading() const noexcept { return loading.load(); }
    bool wasStarted() const noexcept { return started.load(); }
    bool isLoadingOrLoaded() const noexcept { return loading.load() || loaded.load(); }
    bool isOnLoaderThread() const noexcept;

    std::atomic<bool>& programsPending() noexcept { return pending; }

    /** Guards the player pointer and the flag changes. */
    juce::CriticalSection& getLock() noexcept { return lock; }
    /** Null until a load succeeds; read under getLock(). */
    SoundFontPlayer* getPlayer() noexcept { return player.get(); }

private:
    struct SoundFontLoadJob
    {
        DefaultSoundFont* owner = nullptr;
        std::shared_ptr<std::atomic<bool>> alive;
        juce::String path;
        double sampleRate = 44100.0;
        int blockSize = 512;
        CompletionCallback onPendingProgramsReady;
        FontReader reader;

        void run();
    };

    juce::CriticalSection lock, loaderLock;
    std::unique_ptr<SoundFontPlayer> player;
    juce::String loadedPath;
    std::atomic<bool> started { false }, loading { false }, loaded { false }, pending { false };
    std::atomic<bool> exiting { false };
    FontReader fontReader;
    std::shared_ptr<std::atomic<bool>> aliveToken;
    std::thread loaderThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultSoundFont)
};
} // namespace hxv
