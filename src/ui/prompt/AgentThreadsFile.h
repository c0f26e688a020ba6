#pragma once

/*  The threads file in the home folder that mirrors the project's agent conversations, so that
    they survive a restart without a saved project.

    What it owns: the file's path, whether the threads changed since the panel opened, and whether
    saving is held back (a project was opened or cleared, and nothing changed since). The threads
    themselves live in the project's tree; the active thread and the duration box are the panel's.

    Threads: the message thread only.
*/

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>

class AppState;

/** A process-wide threads file that replaces the one in the home folder while it is not empty. Message thread. */
juce::String& getAgentThreadsFileOverride();

class AgentThreadsFile
{
public:
    /** What the file reaches of the panel. */
    struct Links
    {
        AppState& appState;
        /** The panel's active thread, written when the project has none stored. */
        std::function<juce::String()> activeThreadId;
        /** The duration box's preset id and the seconds of its stored choice. */
        std::function<std::pair<int, double>()> durationChoice;
        /** Threads were loaded into the project: the panel takes the active one, and shows it when asked. */
        std::function<void (bool restore)> loaded;
        std::function<void (const juce::String& status, const juce::String& detail)> setStatus;
        /** A notice the user must read. */
        std::function<void (const juce::String&)> keepNotice;
    };

    /** An empty path selects the override, else ".orvane/agent_threads.json" in the home folder. */
    AgentThreadsFile (const juce::String& path, Links links);

    const juce::String& getPath() const noexcept { return path; }

    /** The whole conversation store as the file holds it. */
    juce::var toJson() const;
    juce::String toJsonText() const;
    /** Writes the file through a temporary file renamed over it; false when nothing was written. */
    bool save();
    /** Replaces the project's threads with those of `json`; false (and nothing changed) when it holds none. */
    bool load (const juce::var& json, bool restore);
    /** The file at start; a damaged one is set aside and the user told. */
    bool loadFile();

    void markChangedAndSave();
    /** A project was opened or cleared: nothing is saved on close until the threads change. */
    void holdBackSaving() noexcept { saveSuppressed = true; }
    /** The panel closes: saves what changed or is worth keeping. */
    void saveOnClose();

private:
    Links links;
    juce::String path;
    bool dirty = false, saveSuppressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AgentThreadsFile)
};
