#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <thread>

/** Keeps one running instance per user on Linux, where the framework cannot pass a second
    start's command line along. A Unix socket in a private per-user folder carries it: a second
    start connects and sends, the first instance listens and calls its handler on the message
    thread. Sockets, folders and peers that do not belong to this user are refused.
*/
class SingleInstance
{
public:
    using Handler = std::function<void (const juce::String& commandLine)>;

    /** The folder must be private to this user (mode 0700); it is created when missing. */
    explicit SingleInstance (const juce::File& folder = getDefaultFolder());
    ~SingleInstance();

    /** "orvane" in $XDG_RUNTIME_DIR, else a private folder in the user's cache folder. */
    static juce::File getDefaultFolder();

    juce::File getSocketFile() const { return folder.getChildFile ("instance.sock"); }

    /** Hands the command line to a running instance; true when one took it. */
    bool sendToRunningInstance (const juce::String& commandLine);

    /** Listens for later starts; returns an error text, empty on success. */
    juce::String startListening (Handler handlerToCall);

    bool isListening() const noexcept { return listenFd >= 0; }

private:
    juce::String preparePrivateFolder (bool createWhenMissing) const;
    void run (std::weak_ptr<Handler> target);

    juce::File folder;
    int listenFd = -1;
    int wakeFds[2] = { -1, -1 };
    unsigned long socketInode = 0;
    std::thread listener;
    std::shared_ptr<Handler> handler;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleInstance)
};
