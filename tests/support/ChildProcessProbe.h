#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace testsupport
{
/** A text of /proc/<pid>/ read to its end (procfs reports sizes of 0); "" for a vanished process.
    NUL bytes become spaces. */
juce::String procText (int pid, const char* entry);

/** The first process whose parent is `parentPid` and whose command line contains the text; -1
    when there is none. */
int childOf (int parentPid, const juce::String& commandLinePart);

/** Polls for such a child for up to the time. */
int waitForChildOf (int parentPid, const juce::String& commandLinePart, int timeoutMs);

/** What each open descriptor of the process points at ("socket:[123]", "pipe:[45]", a path). */
std::map<int, juce::String> descriptorTargets (int pid);

/** Gone, or only a zombie waiting to be reaped. */
bool processEnded (int pid);

/** Descriptors a careless child start would hand on: a UDP socket, a file and a pipe opened
    without close-on-exec, as a library or the framework opens them. */
class InheritanceBait
{
public:
    explicit InheritanceBait (const juce::File& folder);
    ~InheritanceBait();

    /** How many of the four could be opened and read back. */
    int size() const noexcept { return targets.size(); }

    /** The bait's targets the process holds, as a readable list; empty when it holds none. */
    juce::String heldBy (int pid) const;

private:
    int socket = -1, file = -1;
    int pipeEnds[2] = { -1, -1 };
    juce::StringArray targets;

    JUCE_DECLARE_NON_COPYABLE (InheritanceBait)
};
} // namespace testsupport
