/*
 * Turns path text into files and names, with existence tested on the same resolved file that
 * callers get.
 */
#include "main/common/BackendPaths.h"

juce::File fileFromBackendPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

bool namesExistingFile (const juce::String& path)
{
    return path.isNotEmpty() && fileFromBackendPath (path).existsAsFile();
}

juce::String baseNameOf (const juce::String& path)
{
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    const auto name = path.substring (slash + 1);
    // A leading dot does not start an extension: ".notes" stays whole, while "take.v2.mid" gives
    // "take.v2".
    const int dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}
