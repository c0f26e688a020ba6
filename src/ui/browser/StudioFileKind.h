#pragma once

#include <juce_core/juce_core.h>

/** What a file of the studio folder is: 0 not audio, 1 project, 2 rendered mix, 3 MIDI, 4 stem or
    take, 5 other audio. Folders below the base folder decide first ("exports", "stems", "takes",
    "imports", "recordings"; the file's own folder when it is not under the base), then the name. */
int classifyStudioFile (const juce::File& file, const juce::File& baseFolder);
