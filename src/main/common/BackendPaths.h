#pragma once

#include <juce_core/juce_core.h>

/** A path the backend or the project names: absolute as it is, relative to the working folder
    otherwise (the framework asserts on a relative path). */
juce::File fileFromBackendPath (const juce::String& path);

/** True when the path names an existing file; a folder or nothing does not count. */
bool namesExistingFile (const juce::String& path);

/** The file name without its extension; paths that came from Windows split at "\" as well. */
juce::String baseNameOf (const juce::String& path);
