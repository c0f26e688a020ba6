#pragma once

#include <juce_core/juce_core.h>

namespace util
{
/** Empty when the path (its links followed) is a regular file; else why it cannot be read as one, such as
    "a named pipe, not a file". Opening a pipe or a device to read it can wait for ever, so every reader
    asks this before it opens. */
juce::String notARegularFile (const juce::File& file);

/** Opens a regular file to read, close-on-exec, without ever waiting on it: the open does not block, and what
    it opened is refused unless it is a regular file. Returns the descriptor (blocking again, for plain
    reads), or -1 with the reason in error. */
int openRegularFileToRead (const juce::File& file, juce::String& error);

/** Called on the reader's thread with each file the two calls above are asked about, before they
    look at it: a test stands for a slow disk with it. None by default. */
using FileReadHook = void (*) (const juce::File&);
void setFileReadHookForTests (FileReadHook hook);
} // namespace util
