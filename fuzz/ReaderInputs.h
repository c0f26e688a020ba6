#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

/** Feeds outside bytes to the application's readers exactly as they arrive: files through the same
    load calls the application makes, OSC datagrams over a real socket to a live bridge. The fuzz
    targets and the reader check share these, so a crash found by one is replayed by the other. */
namespace readerinputs
{
enum class Reader
{
    payloadJson,
    oscDatagram,
    projectFile,
    settingsFile,
    midiImport,
    soundFont,
    audioClip,
    promptHistory,
    agentThreads,
    sfzInstrument,
    updateManifest,
    expansionRecords,
    sandboxMessages
};

const char* nameOf (Reader reader);

/** The readers a file name selects by its prefix: "payload_", "osc_", "hxv_", "settings_", "smf_",
    "sf2_", "audio_", "agent_threads_", "xml_" for both XML readers (project and settings) and
    "prompt_history_" for both files of JSON read at start (prompt history, agent threads), "sfz_",
    "update_", "expansion_" and "sandbox_". Empty when no prefix matches. */
std::vector<Reader> readersForFileName (const juce::String& fileName);

/** Isolates the process from the user's folders and starts the framework; call once, first. */
void initialise();

/** Stops the OSC rig and the framework and removes the scratch folder. Fuzz targets never call it:
    they end with exit(), which leaves the process's memory to the system. */
void shutdown();

/** What a reader made of one input, in a few words. A refusal is a good outcome for bad bytes; a
    fault is a reader left unable to do its job (a bridge that no longer delivers messages). */
struct Outcome
{
    juce::String text;
    bool fault = false;
};

/** One whole input for one reader. Bad input must end as an error value inside the reader. */
Outcome feed (Reader reader, const void* data, size_t size);
} // namespace readerinputs
