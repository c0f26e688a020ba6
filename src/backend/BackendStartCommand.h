#pragma once

#include <juce_core/juce_core.h>

/** The shell command that starts the stand-in backend by hand, on the ports the application talks
    to, from any working folder: the interpreter is given the script's full path, or the module is
    run from the folder that holds the backend package. Empty when there is neither. */
juce::String manualBackendStartCommand (const juce::File& executableFolder, int serverPort, int replyPort);

/** A path quoted for a POSIX shell. */
juce::String quotedForShell (const juce::String& path);
