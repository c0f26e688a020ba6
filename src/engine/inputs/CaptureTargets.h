#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <vector>

namespace Audio
{
/** One application that can be captured on its own. */
struct LoopbackCaptureTarget
{
    int processId = 0;
    juce::String executableName;
    juce::String displayName;
    bool active = false;
};

/** The pieces of the capture target listing that need no sound server, so they can be checked
    against made-up process tables. */
namespace CaptureTargets
{
struct ProcessEntry
{
    int parentId = 0;
    juce::String executableName;
};

using ProcessSnapshot = std::map<int, ProcessEntry>;

/** A playback stream: its process, what the server calls its binary, its title stand-in. */
struct AudioSession
{
    int processId = 0;
    juce::String binary;
    juce::String title;
    bool active = false;
};

/** A visible top-level window with a title, in the order the window system listed them. */
struct WindowTitle
{
    int processId = 0;
    juce::String title;
};

/** Every process of the system from procfs: parent and executable file name. */
ProcessSnapshot readProcessSnapshot();
/** The executable file name of a running process; empty when it cannot be read. */
juce::String imageFileName (int processId);
/** Titles of visible, unowned top-level windows of the X display, first window per process. */
std::vector<WindowTitle> readWindowTitles();

/** Climbs to the parent while it runs the same executable, at most 12 steps. */
int findRootProcess (int processId, const ProcessSnapshot& snapshot);
juce::String friendlyAppName (const juce::String& executableName);
bool isKnownMediaAppExecutable (const juce::String& executableName);
/** friendly + " — " + the edited title, or friendly alone. The equality test is made on
    `titleToCompare` (the title as found for sessions, the edited one for windows). */
juce::String makeDisplayName (const juce::String& executableName, const juce::String& title, bool compareRawTitle);

struct ListingInput
{
    std::vector<AudioSession> sessions;
    std::vector<WindowTitle> windows;
    ProcessSnapshot processes;
    int ownProcessId = 0;
    juce::String ownExecutableName;
    std::function<juce::String (int)> imageName; // image file name of a process, or empty
};

/** The sorted target list: active entries first, then by display name ignoring case. */
std::vector<LoopbackCaptureTarget> buildTargets (const ListingInput& input);
} // namespace CaptureTargets
} // namespace Audio
