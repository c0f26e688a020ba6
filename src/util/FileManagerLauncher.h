#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace util
{
/** Shows the file in the desktop's file manager with it selected (org.freedesktop.FileManager1),
    else opens its folder. Paths go to programs as single arguments, never through a shell. Returns
    at once; the programs run and are reaped on a worker thread. */
void revealInFileManager (const juce::File& file);

/** Opens the folder in the desktop's file manager (xdg-open, else gio open). */
void openFolderInFileManager (const juce::File& folder);

/** Opens the file in the desktop's default program for its type (xdg-open, else gio open). */
void openInDefaultApplication (const juce::File& file);

/** Opens a web address in the desktop's default browser (xdg-open), as one argument. */
void openUrlInBrowser (const juce::String& url);

/** What the user is told when no program answered one of the calls above (no xdg-open, no file
    manager on the bus): what was asked for, and the path or address to copy instead. Called on
    the message thread; the application sets it once, and while none is set there is only a log line. */
using UnansweredLaunchHandler = std::function<void (const juce::String& what, const juce::String& pathOrAddress)>;
void setUnansweredLaunchHandler (UnansweredLaunchHandler handler);

/** Test seam: while one lives, each program the launcher would start is handed to the function
    instead (its argument list), which says whether it "succeeded". */
class ScopedFileManagerRunner
{
public:
    using Runner = std::function<bool (const juce::StringArray& arguments)>;

    explicit ScopedFileManagerRunner (Runner runner);
    ~ScopedFileManagerRunner();

private:
    Runner previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileManagerRunner)
};

/** The path with every byte but A-Z, a-z, 0-9 and "-._~/" percent-encoded, so the text cannot
    leave a quoted GVariant string or a ".trashinfo" line. */
juce::String percentEncodePath (const juce::String& path);

/** "file://" and the encoded path. */
juce::String fileUriFor (const juce::File& file);
} // namespace util
