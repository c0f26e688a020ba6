#pragma once

#include "main/common/GenerationState.h"

#include <juce_core/juce_core.h>

/** The backend's output folder: "output" four folders above the executable's folder, else "output"
    beside that folder, else (when neither exists) the latter all the same. Nothing is created. */
juce::File findBackendOutputFolder();

/** The same search, starting from a given executable file; tests pass one in a temporary folder. */
juce::File findBackendOutputFolderFor (const juce::File& executable);

/** Appends one line to "juce_generate.log" in the folder: the local date and time, " | request_id=",
    the id, " | prompt=", the prompt, and CR LF. Line feeds in the prompt become CR LF as well.
    A folder that does not exist or a file that cannot be opened is left alone without a report. */
void appendGenerateLogLine (const juce::File& folder, const juce::String& requestId, const juce::String& prompt);

/** The same with a given time, so tests can check the layout of the date. */
void appendGenerateLogLine (const juce::File& folder,
                            const juce::String& requestId,
                            const juce::String& prompt,
                            juce::Time now);

/** The state of the last generation request as the header shows it: "Gen: " and the state, the
    first 8 characters of the id in brackets, and " @ " with the time of the state's event.
    A value outside the states reads as idle. */
juce::String formatGenerationTrace (GenerationState state,
                                    const juce::String& requestId,
                                    juce::Time requestSent,
                                    juce::Time acknowledged,
                                    juce::Time completed);
