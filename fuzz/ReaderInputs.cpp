/*
 * Hands one block of bytes to one of the application's readers and returns a short text on how it
 * went. initialise() comes first: it moves the process into a home folder of its own, sets the
 * scratch folder and starts JUCE, all of which the feeders use. feed() then picks the feeder;
 * those for file formats write the bytes below scratch and load them from there, the others work
 * on the bytes or the text made from them. The OSC rig, the clip decoder and the two panels are
 * made on first use and shared by later inputs until shutdown() deletes them, ahead of JUCE
 * itself.
 */
#include "ReaderInputs.h"

#include "state/AppState.h"
#include "backend/AgentReply.h"
#include "backend/AgentStreamEvent.h"
#include "backend/AnalysisResult.h"
#include "backend/BackendError.h"
#include "backend/GenerationProgress.h"
#include "backend/GenerationResult.h"
#include "backend/InstrumentMatch.h"
#include "backend/JsonRpcClient.h"
#include "backend/OSCBridge.h"
#include "backend/UpdateManifest.h"
#include "dsp/AudioFileChecks.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "engine/tracks/AudioTrackNode.h"
#include "library/ExpansionRecords.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontReader.h"
#include "instruments/SoundFontSynth.h"
#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "support/FakeOscPeer.h"
#include "ui/arrangement/AudioImportQueue.h"
#include "ui/browser/StudioBrowserComponent.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/prompt/PromptHistoryStore.h"
#include "ui/prompt/PromptPanel.h"
#include "util/Json.h"
#include "util/Utf8Text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace readerinputs
{
namespace
{
// Each process's home is /tmp/orvane-readers-<pid>-XXXXXX.
constexpr const char* homePrefix = "orvane-readers-";
// Stays empty unless initialise() made a home, and removeHomes() then has none of its own to
// remove.
std::string ownHome;

// Called by nftw for each entry. A non-zero result stops the walk, so the first entry that cannot
// be removed ends it.
int removeEntry (const char* path, const struct stat*, int, struct FTW*) { return ::remove (path); }

// FTW_DEPTH visits a folder's contents before the folder, which remove() can only delete once
// empty. FTW_PHYS does not follow symbolic links, so a link goes and its target stays. At most 16
// folders are held open at a time.
void removeTree (const std::string& path) { ::nftw (path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

/** A target that crashes, times out or runs as one of libFuzzer's fork-mode children ends with
    _Exit, past every exit handler: whichever process of ours exits next removes the homes whose
    process has ended. */
void removeHomesOfEndedProcesses()
{
    auto* tmp = ::opendir ("/tmp");

    if (tmp == nullptr)
        return;

    const auto prefixLength = std::strlen (homePrefix);

    while (const auto* entry = ::readdir (tmp))
    {
        if (std::strncmp (entry->d_name, homePrefix, prefixLength) != 0)
            continue;

        char* end = nullptr;
        // For "orvane-readers-1234-abCdEf" this reads 1234 and leaves end at the second dash. A
        // name without digits there gives 0 and is skipped below, as is a negative number, which
        // kill() would take for a process group.
        const auto pid = std::strtol (entry->d_name + prefixLength, &end, 10);

        if (end == nullptr || *end != '-' || pid <= 0 || pid == (long) ::getpid())
            continue;

        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH counts as
        // ended: a live process of another user fails with EPERM, and its home must stay.
        if (::kill ((pid_t) pid, 0) != 0 && errno == ESRCH)
            removeTree (std::string ("/tmp/") + entry->d_name);
    }

    ::closedir (tmp);
}

// The own home is removed by name because the sweep passes over this process's id. After
// shutdown() it is already gone, and the walk then finds nothing.
void removeHomes()
{
    if (! ownHome.empty())
        removeTree (ownHome);

    removeHomesOfEndedProcesses();
}

// A file name's beginning and the readers that get such a file, in the order they run.
struct Prefix
{
    const char* text;
    std::vector<Reader> readers;
};

// The first matching row decides, so no prefix may begin with another one; today none does. A file
// can go to several readers: "xml_a.xml" is read both as a project and as settings.
const std::vector<Prefix>& prefixes()
{
    static const std::vector<Prefix> table {
        { "payload_", { Reader::payloadJson } },
        { "osc_", { Reader::oscDatagram } },
        { "hxv_", { Reader::projectFile } },
        { "settings_", { Reader::settingsFile } },
        { "smf_", { Reader::midiImport } },
        { "sf2_", { Reader::soundFont } },
        { "sf3_", { Reader::soundFont } },
        { "xml_", { Reader::projectFile, Reader::settingsFile } },
        { "audio_", { Reader::audioClip } },
        { "prompt_history_", { Reader::promptHistory, Reader::agentThreads } },
        { "agent_threads_", { Reader::agentThreads } },
        { "sfz_", { Reader::sfzInstrument } },
        { "update_", { Reader::updateManifest } },
        { "expansion_", { Reader::expansionRecords } },
        { "sandbox_", { Reader::sandboxMessages } },
    };
    return table;
}

// Plain pointers on purpose: a fuzzer ends with exit(), and these must not be torn down by static
// destruction after the framework's own statics are gone. shutdown() deletes them in order.
juce::ScopedJuceInitialiser_GUI* framework = nullptr;
// Set by initialise(); the feeders that write files put them below it.
juce::File scratch;

// Waits for the condition while keeping the message loop running in slices of 2 ms, so that
// callbacks due on this thread can make it true. The condition is tested before the first slice,
// and once more when the time is up.
bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

// Writes over the file of the last input with the same name, so files do not pile up. With a size
// of 0, JUCE's replaceWithData deletes the file instead, so an empty input reaches the reader as a
// missing file.
juce::File writeScratchFile (const juce::String& name, const void* data, size_t size)
{
    auto file = scratch.getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}

//==============================================================================
// A JSON-RPC body passes the border check as the client reads it, and OSC strings arrive checked;
// the JSON reader itself must also stand a String made from unchecked bytes.
Outcome feedPayload (const void* data, size_t size)
{
    // Bytes that are refused as UTF-8 become an empty string, so the readers below then get empty
    // text.
    const auto text = util::textFromBytes (data, size, util::BadUtf8::refuse).value_or (juce::String());
    parseJsonRpcResponse ("get_status", "1", text);

    juce::String error;
    // This parse of the unchecked bytes alone decides the outcome's text. The results of the
    // readers around it are dropped, since all they have to do is return.
    util::parseJson (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size), &error);

    GenerationResult result;
    parseGenerationResult (text, result);
    AgentReply::fromJson (text);
    AgentStreamEvent::fromJson (text);
    AnalysisResult::fromJson (text);
    BackendError::fromJson (text);
    GenerationProgress::fromJson (text);
    return { error.isEmpty() ? "parsed" : "parse error: " + error };
}

//==============================================================================
/** Remembers the last "/instruments_loaded" text, which serves as the sentinel after each datagram. */
struct SentinelListener : OSCBridge::Listener
{
    void instrumentsLoaded (const juce::String& json) override { last = json; }
    juce::String last;
};

/** One peer for the whole process; each datagram meets a fresh bridge on the same port, so no input
    depends on the state an earlier one left behind. */
struct OscRig
{
    // Must stay above peer, whose initialiser uses the port.
    int receivePort = testsupport::freeUdpPort();
    testsupport::FakeOscPeer peer { receivePort };
    int sentinels = 0;
};

OscRig* oscRig = nullptr;

Outcome feedOscDatagram (const void* data, size_t size)
{
    if (oscRig == nullptr)
        oscRig = new OscRig();

    OSCBridge bridge (oscRig->receivePort, oscRig->peer.getPort(), "127.0.0.1");
    SentinelListener listener;
    bridge.addListener (&listener);

    // Holds unless the block below replaces it, so a bridge that never connects is reported as a
    // fault.
    Outcome outcome { "the bridge did not connect", true };

    // The datagram arrives at a connected bridge, from the peer that answered its ping.
    if (bridge.connect() && runUntil ([&] { return bridge.isConnected(); }, 5000))
    {
        const bool sent = oscRig->peer.sendRaw (data, size);
        // The number rises with each datagram, so a late message from an earlier input cannot pass
        // for this one's sentinel. The input may itself be an "/instruments_loaded" message; the
        // sentinel then replaces its text in the listener.
        const auto sentinel = "sentinel " + juce::String (++oscRig->sentinels);
        oscRig->peer.send ("/instruments_loaded", sentinel);

        // The order of the cases matters: without the sentinel the bridge has stopped taking
        // messages, and a datagram refused as foreign shows nothing about the reader. Both are
        // faults, while a datagram too large to send or refused as malformed is a normal end.
        if (! runUntil ([&] { return listener.last == sentinel; }, 5000))
            outcome = { "the next message never arrived", true };
        else if (bridge.getForeignDatagramCount() > 0)
            outcome = { "refused as from a foreign sender, so the reader never saw it", true };
        else if (! sent)
            outcome = { "too large for one datagram" };
        else
            outcome = { juce::String (bridge.getMalformedDatagramCount() > 0 ? "refused as malformed" : "handled")
                        + "; the next message still arrives" };
    }

    // The listener was declared after the bridge and is destroyed first, so the bridge must let go
    // of it here.
    bridge.removeListener (&listener);
    return outcome;
}

//==============================================================================
Outcome feedProjectFile (const void* data, size_t size)
{
    const auto file = writeScratchFile ("input.hxv", data, size);
    // The settings path lies below scratch too, which gives the state a settings file of its own.
    // Opening and refusing are both good outcomes; only a reader that does not return normally is
    // a failure.
    AppState appState (scratch.getChildFile ("project-check").getChildFile ("settings.xml"));
    return { appState.loadProject (file) ? "opened" : "refused" };
}

// What the application reads from its settings before the first window shows.
Outcome feedSettingsFile (const void* data, size_t size)
{
    const auto folder = scratch.getChildFile ("settings-check");
    // Starts from an empty folder, so nothing written beside the settings during an earlier input
    // can affect this one.
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("settings.xml");
    file.replaceWithData (data, size);

    AppState appState (file);
    appState.getRecentFiles();
    appState.getLastOutputPath();
    appState.getOutputFolder();
    appState.getLastInstrumentPath();
    appState.getSponsorFeedUrl();
    appState.getSponsorImpressionsToday ("sponsor");
    appState.getSavedWindowBounds();
    const auto problem = appState.getSettingsProblem();
    return { "read " + juce::String (appState.getSettingsFile().getAllProperties().size()) + " keys"
             + (problem.isNotEmpty() ? "; " + problem : juce::String()) };
}

Outcome feedMidiImport (const void* data, size_t size)
{
    const auto file = writeScratchFile ("input.mid", data, size);
    Project::ProjectState projectState;
    projectState.importMidiFile (file);
    return { projectState.statusText };
}

// Loading, then notes at both ends of the keyboard and the middle on the first presets.
Outcome feedSoundFont (const void* data, size_t size)
{
    // Bounds the work for a font with very many presets; one with none skips the loop altogether.
    constexpr int presetsPlayed = 4;
    constexpr int blockFrames = 256;

    const auto file = writeScratchFile ("input.sf2", data, size);
    juce::String error;
    auto font = hxv::loadSoundFontFile (file, &error);

    if (font == nullptr)
        return { "refused: " + error };

    font->setOutput (44100.0f, 0.0f);
    font->setMaxVoices (32);
    // Interleaved stereo: 256 frames of two samples each, 512 floats.
    std::vector<float> block (2 * blockFrames);

    for (int p = 0; p < juce::jmin (presetsPlayed, font->getPresetCount()); ++p)
    {
        for (int key : { 0, 60, 127 })
            font->noteOn (p, key, 1.0f);

        // Eight blocks are 2048 frames, about 46 ms at 44100 Hz, with all three keys held.
        for (int i = 0; i < 8; ++i)
            font->renderStereo (block.data(), blockFrames);

        for (int key : { 0, 60, 127 })
            font->channelNoteOff (key);

        // One more block after the note-offs, so the release of the notes is rendered too.
        font->renderStereo (block.data(), blockFrames);
    }

    // Built before the font is moved away, as it asks the font for its preset count. That is the
    // number in the file, of which at most four were played.
    const Outcome outcome { "played " + juce::String (font->getPresetCount()) + " presets" };
    hxv::freeSoundFont (std::move (font));
    return outcome;
}

//==============================================================================
// The extension picks JUCE's reader, so the bytes go under the one their start names.
const char* audioExtensionFor (const void* data, size_t size)
{
    // The size test keeps memcmp from reading past the end of an input shorter than four bytes.
    const auto startsWith = [&] (const char* magic)
    { return size >= 4 && std::memcmp (data, magic, 4) == 0; };

    if (startsWith ("fLaC"))
        return ".flac";
    if (startsWith ("OggS"))
        return ".ogg";
    if (startsWith ("FORM"))
        return ".aiff";
    // An MP3 begins with an ID3 tag, matched here for versions 3 and 4, or with a frame whose
    // first byte is 0xff, for which two bytes of input are enough.
    if (startsWith ("ID3\x03") || startsWith ("ID3\x04") || (size >= 2 && ((const uint8_t*) data)[0] == 0xff))
        return ".mp3";
    // Everything else counts as WAV, including an empty input and bytes of no known format.
    return ".wav";
}

hxv::AudioTrackEngine* clipDecoder = nullptr;

// What an audio file from outside meets: the import probe (a drop or Import), then the clip decode of
// a project that names it.
Outcome feedAudioClip (const void* data, size_t size)
{
    const auto file = writeScratchFile (juce::String ("input") + audioExtensionFor (data, size), data, size);

    if (clipDecoder == nullptr)
        clipDecoder = new hxv::AudioTrackEngine();

    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);
    // The probe's answer does not stop the decode below, so the decoder also meets files that the
    // import would turn away.
    const auto probe = UI::probeAudioFile (formats, file);

    juce::String error;
    const auto asset = clipDecoder->decodeAudioFile (file.getFullPathName(), nullptr, &error);
    // The extension changes with the input, so the next one might not overwrite this file.
    file.deleteFile();
    return { juce::String (probe.ok ? "probed" : "refused by the probe") + "; "
             + (asset != nullptr ? "decoded " + juce::String (asset->lengthSamples) + " frames" : "not decoded: " + error) };
}

// Empties the folder before writing, so that the reader finds this file and nothing an earlier
// input left next to it.
juce::File writeFileAlone (const juce::String& folderName, const juce::String& name, const void* data, size_t size)
{
    const auto folder = scratch.getChildFile (folderName);
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.replaceWithData (data, size);
    return file;
}

Outcome feedPromptHistory (const void* data, size_t size)
{
    const auto file = writeFileAlone ("history-check", "prompt_history.json", data, size);
    PromptHistoryStore store (file);
    store.setAutoSave (false);
    return { "read " + juce::String ((int) store.getStoredEntries().size()) + " prompts" };
}

// The chat panel reads the threads file when it is made, as at start.
Outcome feedAgentThreads (const void* data, size_t size)
{
    const auto file = writeFileAlone ("threads-check", "agent_threads.json", data, size);
    AppState appState (file.getSiblingFile ("settings.xml"));
    // The threads the panel reads end up in appState's project, where they are counted. appState
    // is declared first because the panel refers to it and has to be destroyed before it.
    PromptPanel panel (appState, file.getFullPathName());
    return { "read " + juce::String ((int) appState.getProjectState().getAgentChat().listAgentThreads().size()) + " threads" };
}

//==============================================================================
/** The sample an SFZ text may name beside it: "tiny.wav", a short mono tone. */
void writeTinySample (const juce::File& folder)
{
    const auto file = folder.getChildFile ("tiny.wav");

    // One copy serves the whole process, because feedSfz() does not empty its folder.
    if (file.existsAsFile())
        return;

    juce::AudioBuffer<float> tone (1, 64);
    // A step of 0.3 radians makes a cycle about 21 samples long, so the 64 samples hold three.
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample (0, i, (float) std::sin (i * 0.3));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    if (out == nullptr)
        return;
    if (std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 1, 16, {}, 0)); writer != nullptr)
    {
        // The writer now owns the stream, and without the release both would delete it. If no
        // writer was made, the stream stays with out, which frees it.
        out.release();
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
}

// An SFZ file as an instrument track loads it, then notes at both ends and the middle, held and let go.
Outcome feedSfz (const void* data, size_t size)
{
    const auto folder = scratch.getChildFile ("sfz-check");
    // The folder is kept between inputs for the sake of tiny.wav; only input.sfz is replaced.
    folder.createDirectory();
    writeTinySample (folder);
    const auto file = folder.getChildFile ("input.sfz");
    file.replaceWithData (data, size);

    hxv::SfzInstrument instrument;

    if (! instrument.loadFromFile (file.getFullPathName()))
        return { "refused: " + instrument.getLastError() };

    instrument.setSampleRate (44100.0);
    juce::AudioBuffer<float> block (2, 256);

    for (int key : { 0, 60, 127 })
    {
        // Each key sounds for four blocks, is let go and gets one block more, so both the held and
        // the released state are rendered.
        instrument.noteOn (key, 1.0f);
        for (int i = 0; i < 4; ++i)
            instrument.render (block, 0, block.getNumSamples());
        instrument.noteOff (key);
        instrument.render (block, 0, block.getNumSamples());
    }

    return { "played " + juce::String (instrument.regionCount()) + " regions" };
}

// The reply to the update check, as the client reads its body, then the manifest reader.
Outcome feedUpdateManifest (const void* data, size_t size)
{
    const auto text = util::textFromBytes (data, size, util::BadUtf8::refuse).value_or (juce::String());
    const auto manifest = parseUpdateManifest (text);
    // These three run even on a manifest that was refused, so they also meet whatever its fields
    // hold then. Their results are not used.
    parseUpdateVersion (manifest.version);
    sanitiseVersionForFileName (manifest.version);
    isAcceptedUpdateUrl (manifest.downloadUrl);
    return { manifest.valid ? "a manifest of " + manifest.version : juce::String ("refused") };
}

ExpansionBrowserPanel* expansionPanel = nullptr;

// The backend's expansion answers as the browser panel and the resolve status read them.
Outcome feedExpansionRecords (const void* data, size_t size)
{
    if (expansionPanel == nullptr)
        expansionPanel = new ExpansionBrowserPanel();

    const auto text = util::textFromBytes (data, size, util::BadUtf8::refuse).value_or (juce::String());
    const auto list = hxv::parseExpansionList (text);
    const auto instruments = hxv::parseExpansionInstruments (text);
    // The same text is given to the panel both as the list and as one expansion's instruments, so
    // each reader also sees answers of the other's shape.
    expansionPanel->setExpansionList (text);
    expansionPanel->showExpansionInstruments (text);
    parseInstrumentMatch (util::parseJson (text));
    hxv::stripLeadingTagWords (text);

    // The JSON reader must also stand a String made from unchecked bytes.
    hxv::parseExpansionList (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
    return { "read " + juce::String (list.size()) + " expansions, " + juce::String (instruments.size()) + " instruments" };
}

StudioBrowserComponent* sandboxBrowser = nullptr;

// What the sandbox page's outbox holds when it is drained: a JSON array of {eventId, payload}.
Outcome feedSandboxMessages (const void* data, size_t size)
{
    // The hand-over folder is made inside this one on the first call, and the browser is told of
    // the path just once, so the folder is not cleared between inputs.
    const auto folder = scratch.getChildFile ("sandbox-check");

    if (sandboxBrowser == nullptr)
    {
        // A small MIDI file in the hand-over folder, so a message that names it is followed through.
        const auto handoff = folder.getChildFile ("handoff");
        handoff.createDirectory();
        {
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
            // 96 ticks at 96 ticks per quarter note: the file holds a single quarter note. The
            // block around it closes the stream, so the file is complete before the browser is
            // made.
            track.addEvent (juce::MidiMessage::noteOff (1, 60), 96.0);
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote (96);
            midi.addTrack (track);
            juce::FileOutputStream out (handoff.getChildFile ("ok.mid"));
            midi.writeTo (out);
        }
        sandboxBrowser = new StudioBrowserComponent();
        sandboxBrowser->setSize (1100, 560);
        // No sandbox address: the page's origin is then not checked, so every message is read.
        sandboxBrowser->applyBrowserInfo ("{\"sandbox_dir\": " + util::toJson (folder.getFullPathName()) + "}");
    }

    int handoffs = 0;
    // The callbacks count into a local variable, and the browser outlives this call, so both are
    // cleared before returning. onAskAgent captures nothing and can stay.
    sandboxBrowser->onSandboxMidiHandoff = [&] (const juce::File&) { ++handoffs; };
    sandboxBrowser->onSandboxAudioHandoff = [&] (const juce::File&) { ++handoffs; };
    sandboxBrowser->onAskAgent = [] (const juce::String&, const juce::String&) {};

    const auto text = util::textFromBytes (data, size, util::BadUtf8::replace).value_or (juce::String());
    // The bytes are drained twice, first with bad UTF-8 replaced and then unchecked, so one
    // message may add two to the count.
    sandboxBrowser->handleDrainResult (text);
    sandboxBrowser->handleDrainResult (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
    sandboxBrowser->onSandboxMidiHandoff = nullptr;
    sandboxBrowser->onSandboxAudioHandoff = nullptr;
    return { "handled; " + juce::String (handoffs) + " handoffs" };
}
} // namespace

//==============================================================================
const char* nameOf (Reader reader)
{
    switch (reader)
    {
        case Reader::payloadJson: return "payload JSON";
        case Reader::oscDatagram: return "OSC datagram";
        case Reader::projectFile: return "project file";
        case Reader::settingsFile: return "settings file";
        case Reader::midiImport: return "MIDI import";
        case Reader::soundFont: return "SoundFont";
        case Reader::audioClip: return "audio clip";
        case Reader::promptHistory: return "prompt history";
        case Reader::agentThreads: return "agent threads";
        case Reader::sfzInstrument: return "SFZ instrument";
        case Reader::updateManifest: return "update manifest";
        case Reader::expansionRecords: return "expansion records";
        case Reader::sandboxMessages: return "sandbox messages";
    }

    // Reached only by a value that is no enumerator. The switch has no default, which lets the
    // compiler warn when a new reader lacks a name.
    return "?";
}

// Returns an empty list when no prefix fits, which the caller has to handle. Upper and lower case
// are told apart.
std::vector<Reader> readersForFileName (const juce::String& fileName)
{
    for (const auto& prefix : prefixes())
        if (fileName.startsWith (prefix.text))
            return prefix.readers;

    return {};
}

void initialise()
{
    // Nothing a reader does may reach the user's real home, settings or caches.
    auto pattern = std::string ("/tmp/") + homePrefix + std::to_string ((long) ::getpid()) + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's and returns a pointer into pattern, so pattern
    // has to live as long as base is used.
    const char* base = ::mkdtemp (pattern.data());

    if (base != nullptr)
    {
        const std::string root (base);
        ownHome = root;
        // Covers runs that exit without calling shutdown(). Registered after ownHome was
        // constructed, the handler runs before that string is destroyed.
        std::atexit (removeHomes);
        for (const char* sub : { "/tmp", "/runtime", "/scratch" })
            ::mkdir ((root + sub).c_str(), 0700);

        ::setenv ("HOME", base, 1);
        ::setenv ("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        ::setenv ("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
        ::setenv ("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        ::setenv ("TMPDIR", (root + "/tmp").c_str(), 1);
        scratch = juce::File (juce::String (root + "/scratch"));
    }
    else
    {
        // Without a private home, the first unused name in the temp directory serves as scratch.
        // shutdown() tells the two cases apart by the folder's name.
        scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("readers", "");
        scratch.createDirectory();
    }

    // Started only after the variables above are set, so that JUCE looks up its folders with the
    // new values.
    framework = new juce::ScopedJuceInitialiser_GUI();
}

// Call once after the last feed(). The shared objects go before the framework they were built on;
// those never made are null, and deleting them does nothing.
void shutdown()
{
    delete oscRig;
    oscRig = nullptr;
    delete clipDecoder;
    clipDecoder = nullptr;
    delete expansionPanel;
    expansionPanel = nullptr;
    delete sandboxBrowser;
    sandboxBrowser = nullptr;

    // "scratch" sits inside this process's home, so the whole home goes. In the other case the
    // parent is the system's temp directory, and only the folder itself may be deleted.
    if (scratch.getFileName() == "scratch")
        scratch.getParentDirectory().deleteRecursively();
    else
        scratch.deleteRecursively();

    delete framework;
    framework = nullptr;
}

// Needs initialise() to have run. The bytes are only read and stay the caller's; a value that is
// no enumerator gives a default Outcome.
Outcome feed (Reader reader, const void* data, size_t size)
{
    switch (reader)
    {
        case Reader::payloadJson: return feedPayload (data, size);
        case Reader::oscDatagram: return feedOscDatagram (data, size);
        case Reader::projectFile: return feedProjectFile (data, size);
        case Reader::settingsFile: return feedSettingsFile (data, size);
        case Reader::midiImport: return feedMidiImport (data, size);
        case Reader::soundFont: return feedSoundFont (data, size);
        case Reader::audioClip: return feedAudioClip (data, size);
        case Reader::promptHistory: return feedPromptHistory (data, size);
        case Reader::agentThreads: return feedAgentThreads (data, size);
        case Reader::sfzInstrument: return feedSfz (data, size);
        case Reader::updateManifest: return feedUpdateManifest (data, size);
        case Reader::expansionRecords: return feedExpansionRecords (data, size);
        case Reader::sandboxMessages: return feedSandboxMessages (data, size);
    }

    return {};
}
} // namespace readerinputs
