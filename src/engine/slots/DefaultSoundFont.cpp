/*
 * Finds the General MIDI font on disk and loads it once, on a thread of its own, into a player
 * that is then handed over under the font lock. The start call fills a job with copies of what the
 * thread needs, and the job reads the file into a private player before swapping it in. Waiting
 * listeners are then told through the message thread. Shutdown works through two flags: one lives
 * in the object and stops the load, the other is shared so that a queued message can check it
 * after the object is gone.
 */
#include "engine/slots/DefaultSoundFont.h"

#include <juce_events/juce_events.h>

namespace hxv
{
namespace
{
constexpr const char* environmentVariable = "ORVANE_SOUNDFONT_PATH";
constexpr const char* fontFileName = "FluidR3_GM.sf2";
constexpr const char* systemFontFolder = "/usr/share/sounds/sf2";

bool isExistingFile (const juce::File& f) { return f != juce::File() && f.existsAsFile(); }
} // namespace

// The start folder counts towards numFolders: with /a/b/c and 2, only /a/b/c and /a/b are
// searched. An empty result means not found.
juce::File findSoundFontUpwards (const juce::File& startFolder, int numFolders)
{
    auto folder = startFolder;

    for (int i = 0; i < numFolders; ++i)
    {
        if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
            return {};

        const auto candidate = folder.getChildFile ("assets").getChildFile ("soundfonts").getChildFile (fontFileName);
        if (isExistingFile (candidate))
            return candidate;

        const auto parent = folder.getParentDirectory();
        // The parent of a root folder is the root itself, so an unchanged path means there is
        // nothing further up.
        if (parent.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
            return {};

        folder = parent;
    }

    return {};
}

juce::File findDefaultSoundFontFile()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (environmentVariable, {}).trim();
    if (fromEnvironment.isNotEmpty())
    {
        // getChildFile returns an absolute path as it is and resolves a relative one against the
        // working folder, so the variable may hold either. If it names no existing file, the
        // search goes on below.
        const auto f = juce::File::getCurrentWorkingDirectory().getChildFile (fromEnvironment);
        if (isExistingFile (f))
            return f;
    }

    const auto executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    if (auto f = findSoundFontUpwards (executableFolder, 7); isExistingFile (f))
        return f;

    if (auto f = findSoundFontUpwards (juce::File::getCurrentWorkingDirectory(), 5); isExistingFile (f))
        return f;

    // Debian's fluid-soundfont-gm installs the font here, so a fresh machine needs no setting.
    const auto system = juce::File (systemFontFolder).getChildFile (fontFileName);
    return isExistingFile (system) ? system : juce::File();
}

//==============================================================================
DefaultSoundFont::DefaultSoundFont()
    : aliveToken (std::make_shared<std::atomic<bool>> (true))
{
}

DefaultSoundFont::~DefaultSoundFont()
{
    // The exit flag has to be set before the join, or the destructor would wait for the whole font
    // to be read.
    beginShutdown();
    waitForLoader();
}

void DefaultSoundFont::beginShutdown() noexcept
{
    aliveToken->store (false);
    exiting.store (true);
}

void DefaultSoundFont::setFontReader (FontReader reader)
{
    const juce::ScopedLock sl (loaderLock);
    fontReader = std::move (reader);
}

bool DefaultSoundFont::isOnLoaderThread() const noexcept
{
    return loaderThread.joinable() && loaderThread.get_id() == std::this_thread::get_id();
}

void DefaultSoundFont::startLoad (double sampleRate, int blockSize, const CompletionCallback& onPendingProgramsReady)
{
    // The exchange comes last, so a call turned away by the first two tests does not use up the
    // single attempt. Once it is used, finding no font does not give it back.
    if (exiting.load() || loaded.load() || started.exchange (true))
        return;

    const auto file = findDefaultSoundFontFile();
    if (file == juce::File() || file.isDirectory())
        return;

    const juce::ScopedLock sl (loaderLock);
    // Asked again under the loader lock: if waitForLoader has already run as part of a shutdown,
    // the flag is set by now and no thread starts after the join.
    if (exiting.load())
        return;

    {
        const juce::ScopedLock fontLock (lock);
        // Set before the thread exists, so that it cannot overwrite the false a quick load stores
        // at its end.
        loading.store (true);
    }

    SoundFontLoadJob job;
    job.owner = this;
    job.alive = aliveToken;
    job.path = file.getFullPathName();
    job.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    job.blockSize = blockSize >= 1 ? blockSize : 512;
    job.onPendingProgramsReady = onPendingProgramsReady;
    job.reader = fontReader;

    try
    {
        loaderThread = std::thread ([j = std::move (job)]() mutable { j.run(); });
    }
    catch (const std::system_error&)
    {
        // std::thread throws when the system cannot start a thread. No job will then reset the
        // flag, so it is done here.
        const juce::ScopedLock fontLock (lock);
        loading.store (false);
    }
}

void DefaultSoundFont::waitForLoader()
{
    const juce::ScopedLock sl (loaderLock);
    // A thread that joined itself would never return, hence the id check.
    if (loaderThread.joinable() && loaderThread.get_id() != std::this_thread::get_id())
        loaderThread.join();
}

// Loader thread.
void DefaultSoundFont::SoundFontLoadJob::run()
{
    // The player is filled without the font lock, so its readers are not held up while the file is
    // read.
    auto newPlayer = std::make_unique<SoundFontPlayer>();
    newPlayer->prepareToPlay (sampleRate, blockSize);

    auto& o = *owner;
    const auto postIfPending = [&]
    {
        if (o.exiting.load() || ! o.pending.load() || ! onPendingProgramsReady
            || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

        juce::MessageManager::callAsync ([token = alive, ownerPtr = owner, callback = onPendingProgramsReady]
                                         {
                                             // The token is tested first because the owner may
                                             // already be destroyed; its pointer is followed only
                                             // while the token is true.
                                             if (! token->load() || ownerPtr->exiting.load())
                                                 return;
                                             // The exchange lets one message take the pending
                                             // mark, so a second one finds it false and does not
                                             // call back.
                                             if (ownerPtr->pending.exchange (false))
                                                 callback();
                                         });
    };
    const auto read = [&]
    {
        return reader ? reader (*newPlayer, path, o.exiting) : newPlayer->loadFromFile (path, &o.exiting);
    };

    if (o.exiting.load() || ! read())
    {
        {
            const juce::ScopedLock sl (o.lock);
            o.loading.store (false);
        }

        // Whoever waits for the programs hears that none will come: the stand-ins stay.
        postIfPending();
        return;
    }

    std::unique_ptr<SoundFontPlayer> previous;
    {
        const juce::ScopedLock sl (o.lock);
        // Shutdown may have begun after the read finished; the new player is then dropped and the
        // current one stays.
        if (o.exiting.load())
        {
            o.loading.store (false);
            return;
        }

        previous = std::move (o.player);
        o.player = std::move (newPlayer);
        o.loadedPath = path;
        o.loaded.store (true);
        o.loading.store (false);
    }
    // The replaced player is destroyed after the lock is released, so readers do not wait for its
    // memory to be freed.
    previous.reset();
    postIfPending();
}
} // namespace hxv
