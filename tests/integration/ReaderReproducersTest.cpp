/*
 * Feeds stored damaged files to the application's readers and compares a one-line summary of what
 * happened with an expected text. A helper per kind of input runs the real reader and puts its
 * error, the values it kept and the state left behind into that line. The single test at the end
 * walks a table that pairs a file with a helper and its outcome, so a new case is normally one
 * more row. Helpers whose reader may write or set a file aside work on a copy in a temporary
 * folder, which keeps the stored inputs unchanged. Those guarding against huge allocations also
 * compare peak memory before and after.
 */
#include "state/AppState.h"
#include "backend/OSCBridgeTestSupport.h"
#include "backend/OscPacket.h"
#include "backend/UpdateClient.h"
#include "dsp/AudioFileChecks.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SoundFontSynth.h"
#include "project/Identifiers.h"
#include "project/AgentChatRecords.h"
#include "project/ProjectState.h"
#include "project/Track.h"
#include "ui/arrangement/AudioImportQueue.h"
#include "ui/prompt/PromptHistoryStore.h"
#include "ui/prompt/PromptPanel.h"
#include "util/Json.h"
#include "util/Utf8Text.h"

#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/resource.h>

// Inputs that once broke a reader (out-of-bounds reads, endless loops, overflows), each fed whole to
// the reader it was made for. Every one must end as a clear error or a sane value, and leave what the
// user already has as it was.
namespace
{
juce::File reproducer (const juce::String& name)
{
    // The source folder is compiled in, so the lookup does not depend on the directory the test is
    // started from.
    return juce::File (ORVANE_TEST_SOURCE_DIR).getChildFile ("integration/data/reproducers").getChildFile (name);
}

juce::String bytesAsString (const juce::MemoryBlock& bytes)
{
    // As a String made without a check would hold them: the bytes exactly.
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

// The kernel keeps this figure as a high-water mark for the whole process that never falls.
// Callers therefore read it before and after a load and use the difference: only growth past the
// earlier peak counts, and memory already given back still shows.
long peakMemoryKb()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The bytes go to the parser unchecked, so refusing bad UTF-8 is the parser's own task here. A
// void result counts as failure and carries the parser's message; anything else is written back as
// JSON, which shows what was really understood.
juce::String readPayload (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::String error;
    const auto value = util::parseJson (bytesAsString (bytes), &error);
    return value.isVoid() ? "error: " + error : "value: " + util::toJson (value);
}

// The datagram is decoded alone, then sent to a connected bridge from the backend's port.
juce::String sendDatagram (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    // Decoding alone supplies the exact refusal text, because the bridge used below is asked only
    // for a count of malformed datagrams.
    const auto packet = decodeOscPacket (bytes.getData(), bytes.getSize());

    testsupport::BridgeRig rig;
    if (! rig.connectAndWait())
        return "no link";

    // Connecting may itself have told the listener something. Clearing the list here means that
    // whatever it holds later came after the damaged datagram was sent.
    rig.listener.events.clear();
    rig.peer.sendRaw (bytes.getData(), bytes.getSize());

    // A refusal is expected to reach no listener, so the counter is the sign that the datagram has
    // arrived and been judged. Checking the events without this wait could pass before the bridge
    // had read anything.
    if (! testsupport::runUntil ([&] { return rig.bridge->getMalformedDatagramCount() > 0; }))
        return "not refused";

    // Flushed before the events are read, so that one still on its way would show in the summary.
    // A clean refusal leaves the list empty, hence the two spaces after "events:" in the expected
    // texts.
    rig.flush();
    return packet.error + " | events: " + rig.listener.events.joinIntoString (", ")
           + (rig.bridge->isConnected() ? " | still connected" : " | link lost");
}

// Whether the file a reader could not read was kept whole beside it, where the user can still find it.
juce::String keptOrLost (const juce::File& original, const juce::File& kept)
{
    // The results of loading are not checked: a missing kept file leaves its block empty, which
    // differs from a damaged file with content and so reads as lost. Comparing bytes also catches
    // a copy that was cut short or rewritten.
    juce::MemoryBlock originalBytes, keptBytes;
    original.loadFileAsData (originalBytes);
    kept.loadFileAsData (keptBytes);
    return keptBytes == originalBytes ? " | damaged file kept whole" : " | damaged file lost";
}

juce::String loadSettings (const juce::File& file)
{
    testsupport::TempFolder temp;
    const auto settings = temp.getChildFile ("settings.xml");
    // The reader gets a copy, since it moves or replaces a file it finds damaged.
    file.copyFileTo (settings);

    juce::String problem;
    {
        // The inner scope ends the state before the kept file is compared, so anything written on
        // destruction has already happened by then.
        AppState state (settings);
        problem = state.getSettingsProblem();

        // An empty recent list and an empty property set together show that no half-read value
        // slipped in from the damaged file.
        if (state.getRecentFiles().size() != 0 || state.getSettingsFile().getAllProperties().size() != 0)
            return "settings not at their defaults";
    }

    return problem + keptOrLost (file, temp.getChildFile ("settings.xml.damaged"));
}

// Reads the file twice when it is refused: first through the plain reader for its error text, then
// through the load a project uses, to see that a failed load leaves an open project alone. An
// accepted file is adopted, and its tracks are listed as "index name".
juce::String openProject (const juce::File& file)
{
    Project::ProjectState project;
    // One track of the user's own gives the comparison something to lose; an empty project could
    // be wiped without the XML changing.
    project.getTracks().addMidiTrack ("Mine", {}, false);
    const auto before = project.getTree().toXmlString();

    juce::String error;
    const auto tree = Project::ProjectFile::readProjectFile (file, error);

    if (! tree.isValid())
    {
        // The order matters: the load has to run first, and its false result is required, before
        // the tree is compared with the snapshot. A load that claims success counts as a changed
        // project even if the tree is the same.
        const bool untouched = ! project.getFile().loadFromFile (file) && project.getTree().toXmlString() == before;
        return "error: " + error + (untouched ? " | project untouched" : " | project changed");
    }

    // The adopted tree takes the place of the project that held "Mine", which is why that name is
    // absent from the expected track list.
    project.getFile().adoptLoadedTree (tree, file);
    juce::StringArray tracks;

    for (const auto& node : project.getMixerNode())
    {
        // For the file with the largest int as its index, the loop adds "2147483647 Track
        // 2147483647" and the track added afterwards is named "Track 2147483647" too, where a
        // plain plus one would have wrapped to a negative number.
        const Project::Track track (node);
        tracks.add (juce::String (track.getIndex()) + " " + track.getName());
    }

    // The next track after the largest index must not overflow either.
    tracks.add ("added " + Project::Track (project.getTracks().addMidiTrack ({}, {}, false)).getName());
    return "tracks: " + tracks.joinIntoString (", ");
}

// The names are Latin-1 readings of damaged bytes; what matters is that each is text.
juce::String importMidi (const juce::File& file)
{
    Project::ProjectState project;
    project.importMidiFile (file);
    int named = 0;

    for (const auto& node : project.getMixerNode())
    {
        const auto name = Project::Track (node).getName();

        // Bad UTF-8 and an empty name both end the check at once, so the count returned below
        // covers names that passed. It should agree with the number of musical tracks in the
        // status text.
        if (! util::isValidUtf8 (name) || name.isEmpty())
            return "a track name that is not text";

        ++named;
    }

    return project.statusText + " | " + juce::String (named) + " named tracks";
}

juce::String loadSoundFont (const juce::File& file)
{
    // Has to be read before the load, or the growth would already be part of the starting figure.
    const auto peakBefore = peakMemoryKb();
    juce::String error;
    const auto font = hxv::loadSoundFontFile (file, &error);
    const auto grownKb = peakMemoryKb() - peakBefore;

    // The limit is 64 MB, as both figures are in kilobytes. It is tested before the result, so a
    // file that ends in the right error still fails if its claimed size was filled with memory on
    // the way.
    if (grownKb > 64 * 1024)
        return "touched " + juce::String (grownKb / 1024) + " MB";

    return font == nullptr ? "error: " + error : juce::String ("loaded");
}

// Plays keys 0, 60 and 127 on every preset; envelope times must stay sample counts of what the
// format allows, and the output finite.
juce::String playSoundFont (const juce::File& file)
{
    juce::String error;
    const auto synth = hxv::loadSoundFontFile (file, &error);

    if (synth == nullptr)
        return "error: " + error;

    constexpr float rate = 48000.0f;
    // Rate and voice limit are set before the first note, because the envelope check below
    // measures segment lengths in samples at this same rate.
    synth->setOutput (rate, 0.0f);
    synth->setMaxVoices (64);
    juce::StringArray segments;
    // Interleaved stereo: 512 frames of two samples, matching the frame count passed to the render
    // call.
    std::vector<float> buffer (2 * 512);

    for (int preset = 0; preset < (int) synth->getBank().presets.size(); ++preset)
    {
        for (int key : { 0, 60, 127 })
        {
            synth->noteOn (preset, key, 1.0f);

            for (const auto& voice : synth->getVoices())
            {
                // Voices of an earlier key or preset may still be fading out. They are skipped, so
                // that a segment is recorded only for voices this note started.
                if (voice.playingPreset != preset || voice.playingKey != key)
                    continue;

                // The ratio must be finite and above zero, since it sets how far a voice steps
                // through its sample; a NaN or infinite step has no valid position to convert to
                // an index.
                if (! std::isfinite (voice.pitchRatio) || voice.pitchRatio <= 0.0)
                    return "a voice started at a pitch that is no number, key " + juce::String (key);

                const auto& env = voice.ampEnv;
                // Timecents are a logarithmic scale with 1200 to a doubling, and 0 means one
                // second. So 1200 timecents are 2 seconds, or 96000 samples at this rate.
                const auto longest = rate * std::pow (2.0f, hxv::SoundFontEnvelopeParameters::maxDecayTimecents / 1200.0f);

                // A count of zero or less would mean that a long time had overflowed when it was
                // turned into samples. Sustain has no upper limit because it lasts until the note
                // is let go; other segments may run to twice the longest decay.
                if (env.samplesUntilNextSegment <= 0
                    || (env.segment != hxv::SoundFontEnvelope::sustain && (float) env.samplesUntilNextSegment > 2.0f * longest))
                    return "envelope out of range at key " + juce::String (key);

                // One entry per voice, so a key that starts two voices appears twice, as in "60:3
                // 60:3" if the segment's number were 3.
                segments.add (juce::String (key) + ":" + juce::String ((int) env.segment));
            }

            // Twenty blocks of 512 frames are 10240 frames, about 0.21 seconds, so values that go
            // bad some time after the start of the note are caught too.
            for (int block = 0; block < 20; ++block)
            {
                synth->renderStereo (buffer.data(), 512);

                for (auto sample : buffer)
                    if (! std::isfinite (sample))
                        return "output not finite";
            }

            synth->channelNoteOff (key);
        }
    }

    return "played " + segments.joinIntoString (" ");
}

// The import probe, then the clip decode a project with the file on a track makes.
juce::String decodeAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    dsp::registerCheckedFormats (formats);
    // Taken before the probe, so the memory limit covers the probe and the decode together.
    const auto peakBefore = peakMemoryKb();
    const auto probe = UI::probeAudioFile (formats, file);

    hxv::AudioTrackEngine engine;
    juce::String error;
    const auto asset = engine.decodeAudioFile (file.getFullPathName(), nullptr, &error);
    const auto grownKb = peakMemoryKb() - peakBefore;

    if (grownKb > 64 * 1024)
        return "touched " + juce::String (grownKb / 1024) + " MB";

    return juce::String (probe.ok ? "probed" : "refused by the probe") + " | "
           + (asset != nullptr ? juce::String ("decoded") : "error: " + error.replace (file.getFullPathName(), "<file>"));
}

// As at start: the store reads the file, and one it cannot read is kept beside it before any write.
juce::String loadPromptHistory (const juce::File& file)
{
    testsupport::TempFolder temp;
    const auto history = temp.getChildFile ("prompt_history.json");
    file.copyFileTo (history);
    int prompts = 0;
    {
        PromptHistoryStore store (history);
        // Recording a prompt makes the store hold something new after the failed read. A count of
        // 1 then means that nothing was taken from the damaged file, and the comparison below that
        // its bytes outlived the new entry.
        store.recordPrompt ("after the damage", "Pop", 120, "C", {});
        prompts = (int) store.getStoredEntries().size();
    }

    return juce::String (prompts) + " prompts" + keptOrLost (file, temp.getChildFile ("prompt_history.json.damaged"));
}

// A file every check reads but JUCE's own reader would loop on: the same settings, in JUCE's form.
juce::String loadSettingsKeepingValues (const juce::File& file)
{
    testsupport::TempFolder temp;
    const auto settings = temp.getChildFile ("settings.xml");
    file.copyFileTo (settings);

    juce::String outcome;
    {
        AppState state (settings);
        // The device state is XML stored inside a setting, so reading it back proves that nested
        // markup survived as well as the plain windowX value. The pointer is null when the value
        // is absent or cannot be parsed.
        const auto device = state.getSettingsFile().getXmlValue ("audioDeviceState");
        outcome = state.getSettingsProblem() + " | windowX " + state.getSettingsFile().getValue ("windowX")
                  + " | device " + (device != nullptr ? device->getAllSubText() : juce::String ("none"));
    }

    return outcome + keptOrLost (file, temp.getChildFile ("settings.xml.damaged"));
}

// Numbers of the history that no int holds read as 0.
juce::String readPromptHistoryNumbers (const juce::File& file)
{
    PromptHistoryStore store (file);
    // This store is opened on the stored input itself and not on a copy, so saving is switched off
    // before its entries are used.
    store.setAutoSave (false);
    juce::StringArray numbers;

    // Each entry becomes "bpm/useCount/timestamp". The timestamp 1767225600000 is far beyond a
    // 32-bit int and must still come back whole, while the out-of-range numbers of the second
    // entry give "0/0/0".
    for (const auto& entry : store.getStoredEntries())
        numbers.add (juce::String (entry.bpm) + "/" + juce::String (entry.useCount) + "/" + juce::String (entry.timestamp));

    return numbers.joinIntoString (" ");
}

// The chat panel reads the threads file as it is made, at start; a file it cannot read is kept.
juce::String loadAgentThreads (const juce::File& file)
{
    testsupport::TempFolder temp;
    const auto threads = temp.getChildFile ("agent_threads.json");
    file.copyFileTo (threads);
    int count = 0;
    {
        // The settings path lies in the temporary folder too, which keeps the real settings of
        // whoever runs the test out of it. The state is declared before the panel that refers to
        // it, so the panel is destroyed first.
        AppState state (temp.getChildFile ("settings.xml"));
        PromptPanel panel (state, threads.getFullPathName());
        count = (int) state.getProjectState().getAgentChat().listAgentThreads().size();
    }

    return juce::String (count) + " threads" + keptOrLost (file, temp.getChildFile ("agent_threads.json.damaged"));
}

// The notes an import keeps, with their velocities, as the project holds them.
juce::String importMidiVelocities (const juce::File& file)
{
    Project::ProjectState project;
    project.importMidiFile (file);
    juce::StringArray velocities;

    // Held in a std::function so that the lambda can call itself by name. It goes depth first, so
    // velocities are listed in the order the notes have in the tree.
    std::function<void (const juce::ValueTree&)> visit = [&] (const juce::ValueTree& node)
    {
        if (node.hasType (Project::IDs::NOTE))
            velocities.add (node.getProperty (Project::IDs::v).toString());

        for (const auto& child : node)
            visit (child);
    };
    visit (project.getTree());
    return project.statusText + " | velocities " + velocities.joinIntoString (" ");
}

// The update check the app runs at start, against a service that answers with the file.
juce::String checkForUpdate (const juce::File& file)
{
    testsupport::HarmobackProcess service (testsupport::freeUdpPort(),
                                           { "--no-fluidsynth", "--update-feed", "2.0.0", "--update-port", "0",
                                             "--update-manifest-file", file.getFullPathName() });

    if (! service.start())
        return "no service: " + service.getLog();

    // The port is asked of the running service, as it was started with update port 0 and has no
    // number known beforehand. Version 1.0.0 is older than the 2.0.0 the feed announces, so a
    // manifest that can be read leads to an offer.
    const auto check = UpdateClient ("http://127.0.0.1:" + juce::String (service.getUpdateFeedPort()) + "/v1/manifest")
                           .checkForUpdate ("1.0.0");

    if (! check.succeeded)
        return "error: " + check.error;

    return "version " + check.manifest.version + ", size " + juce::String (check.manifest.sizeBytes)
           + (check.updateAvailable ? ", offered" : ", not offered");
}

// An SFZ instrument loaded as a track loads it, then keys 0, 60 and 127 held and let go: memory
// follows the files, the output stays finite and every voice ends once its note is let go.
juce::String playSfz (const juce::File& file)
{
    const auto peakBefore = peakMemoryKb();
    hxv::SfzInstrument instrument;
    const bool loaded = instrument.loadFromFile (file.getFullPathName());
    const auto grownKb = peakMemoryKb() - peakBefore;

    if (grownKb > 64 * 1024)
        return "touched " + juce::String (grownKb / 1024) + " MB";

    // The folder is cut from the message, leaving the bare sample name that the expected texts
    // contain.
    if (! loaded)
        return "error: " + instrument.getLastError().replace (file.getParentDirectory().getFullPathName() + "/", "");

    instrument.setSampleRate (48000.0);
    juce::AudioBuffer<float> block (2, 512);
    int sounding = 0;

    for (int key : { 0, 60, 127 })
    {
        instrument.noteOn (key, 1.0f);
        // Voices of the previous key have ended by now, or the function would have returned, so
        // this adds the current key's voices alone. One region that answers all three keys gives
        // 3.
        sounding += instrument.getNumActiveVoices();

        for (int i = 0; i < 8; ++i)
        {
            block.clear();
            instrument.render (block, 0, block.getNumSamples());

            for (int c = 0; c < 2; ++c)
                for (int f = 0; f < block.getNumSamples(); ++f)
                    if (! std::isfinite (block.getSample (c, f)))
                        return "output not finite";
        }

        instrument.noteOff (key);

        // The release gets at most eight blocks, 4096 frames or about 85 ms at 48 kHz, and the
        // loop stops early once no voice is left. A voice whose loop or pitch went wrong would
        // still be active after that.
        for (int i = 0; i < 8 && instrument.getNumActiveVoices() > 0; ++i)
            instrument.render (block, 0, block.getNumSamples());

        if (instrument.getNumActiveVoices() > 0)
            return "a voice plays on after its note was let go, key " + juce::String (key);
    }

    return "loaded " + juce::String (instrument.regionCount()) + " regions, " + juce::String (sounding) + " voices started";
}

using Reader = std::function<juce::String (const juce::File&)>;
} // namespace

// Runs the whole table in one test. A file can appear in more than one row when several readers
// could meet it: the hex entity file is opened both as a project and as settings.
TEST (ReaderReproducers, EveryInputEndsAsAClearErrorOrASaneValue)
{
    const juce::String damagedSettings = "Settings file was damaged - kept as settings.xml.damaged, starting with default settings | damaged file kept whole";
    // The segments are turned into numbers from the enum itself, since playSoundFont prints them
    // that way; reordering the enum then does not break the expected texts.
    const juce::String hold = juce::String ((int) hxv::SoundFontEnvelope::hold);
    const juce::String sustain = juce::String ((int) hxv::SoundFontEnvelope::sustain);

    struct Case
    {
        const char* file;
        Reader read;
        juce::String outcome;
    };

    const Case cases[] = {
        { "payload_invalid_utf8.json", readPayload, "error: Not valid UTF-8 text" },
        { "payload_continuation_then_ff.json", readPayload, "error: Not valid UTF-8 text" },
        { "osc_address_invalid_utf8.osc", sendDatagram,
          "OSC datagram refused: an address that is not printable ASCII | events:  | still connected" },
        { "osc_complete_invalid_utf8.osc", sendDatagram,
          "OSC datagram refused: a string argument that is not UTF-8 | events:  | still connected" },
        { "settings_invalid_utf8_overread.xml", loadSettings, damagedSettings },
        { "settings_pi_hang.xml", loadSettings, damagedSettings },
        { "settings_pi_hang_app.xml", loadSettings, damagedSettings },
        { "hxv_invalid_utf8_overread.hxv", openProject,
          "error: Not an XML project file: it holds bytes that are not UTF-8 text | project untouched" },
        { "xml_pi_hang.hxv", openProject,
          "error: The project file is cut short: it ends at byte 9, inside the project | project untouched" },
        { "xml_pi_after_unclosed_quote.hxv", openProject,
          "error: Not an XML project file: unreadable XML (not well-formed (invalid token) at line 1) | project untouched" },
        { "xml_pi_hidden_by_quote_after_tag_name.hxv", openProject,
          "error: Not an XML project file: unreadable XML (not well-formed (invalid token) at line 1) | project untouched" },
        { "xml_hex_entity_at_end_overread.hxv", openProject,
          "error: The project file is cut short: it ends at byte 6, inside the project | project untouched" },
        { "xml_hex_entity_at_end_overread.hxv", loadSettings, damagedSettings },
        { "settings_pi_hidden_by_bad_attribute_app.xml", loadSettings, damagedSettings },
        { "payload_nul_after_minus_deep_nesting.json", readPayload, "error: Invalid value." },
        { "payload_nul_after_minus_long_integer.json", readPayload, "error: Invalid value." },
        { "payload_rewritten_number_gains_exponent.json", readPayload,
          "error: The document root must not be followed by other values." },
        { "prompt_history_nul_after_minus_deep_nesting.json", loadPromptHistory, "1 prompts | damaged file kept whole" },
        { "prompt_history_nul_after_minus_deep_nesting.json", loadAgentThreads, "1 threads | damaged file kept whole" },
        { "prompt_history_number_beyond_int.json", readPromptHistoryNumbers, "84/3/1767225600000 0/0/0" },
        { "settings_pi_inside_a_value_well_formed.xml", loadSettingsKeepingValues,
          "Settings file was damaged - kept as settings.xml.damaged, starting with the settings it held | windowX 120 | device ab | damaged file kept whole" },
        { "audio_mp3_intensity_stereo_index.mp3", decodeAudio,
          "refused by the probe | error: The audio file could not be read: <file>" },
        { "smf_note_on_key_byte_over_127_heap_write.mid", importMidi, "Imported 0 notes from 0 musical tracks | 0 named tracks" },
        { "smf_note_off_key_byte_over_127_overread.mid", importMidi, "Imported 0 notes from 0 musical tracks | 0 named tracks" },
        { "smf_smpte_division_negative_shift.mid", importMidi, "Imported 0 notes from 0 musical tracks | 0 named tracks" },
        { "audio_flac_header_only_claims_2pow36_frames.flac", decodeAudio,
          "refused by the probe | error: The audio file's header claims more audio than the file holds: <file>" },
        { "audio_wav_extensible_channel_mask_bad_enum.wav", decodeAudio,
          "refused by the probe | error: Not a readable audio file: <file>" },
        { "hxv_track_index_overflow.hxv", openProject, "tracks: 2147483647 Track 2147483647, added Track 2147483647" },
        { "smf_trackname_invalid_utf8.mid", importMidi, "Imported 3 notes from 2 musical tracks | 2 named tracks" },
        { "smf_trackname_negative_size.mid", importMidi, "Imported 5 notes from 3 musical tracks | 3 named tracks" },
        // Two of its notes carry velocity bytes above 127: they play at velocity 127.
        { "smf_trackname_overread_pretty.mid", importMidi, "Imported 6 notes from 4 musical tracks | 4 named tracks" },
        { "sf2_pdta_chunk_zero_fill_2gb.sf2", loadSoundFont, "error: The SoundFont file is truncated" },
        // Key 0 holds for the longest hold there is instead of skipping it; the decay, held as long,
        // has nothing to fall to at this font's full sustain.
        { "sf2_envelope_time_overflow.sf2", playSoundFont,
          "played 0:" + hold + " 0:" + hold + " 60:" + sustain + " 60:" + sustain + " 127:" + sustain + " 127:" + sustain },
        { "sf2_decay_time_overflow.sf2", playSoundFont, "played 0:" + sustain + " 60:" + sustain + " 127:" + sustain },
        // No region of this font has a pitch that is a number, so no voice starts.
        { "sf2_nan_pitch_ratio_prefetch_cast.sf2", playSoundFont, "played " },
        { "smf_note_velocity_bytes_with_high_bit.mid", importMidiVelocities,
          "Imported 5 notes from 1 musical tracks | velocities 127 127 127 127 127" },
        { "update_manifest_deep_nesting.json", checkForUpdate, "error: Invalid update manifest received from server." },
        { "update_manifest_size_bytes_integer_overflow.json", checkForUpdate, "version 2.0.0, size 0, offered" },
        { "sfz_region_flac_header_claims_2pow31_frames.sfz", playSfz,
          "error: Failed to load any samples (1 failures; the first: the sample's header claims more audio than the file "
          "holds: sfz_region_flac_header_claims_2pow31_frames.flac)" },
        { "sfz_region_wav_header_claims_1gib.sfz", playSfz,
          "error: Failed to load any samples (1 failures; the first: the sample's header claims more audio than the file "
          "holds: sfz_region_wav_header_claims_1gib.wav)" },
        { "sfz_region_pitch_keycenter_int_min.sfz", playSfz, "loaded 1 regions, 3 voices started" },
        { "sfz_region_loop_span_overflow.sfz", playSfz, "loaded 1 regions, 3 voices started" },
        { "sfz_region_tune_3e38_infinite_pitch.sfz", playSfz, "loaded 1 regions, 3 voices started" },
        { "sfz_region_volume_long_exponent.sfz", playSfz, "loaded 1 regions, 3 voices started" },
    };

    for (const auto& c : cases)
    {
        // Adds the file name to any failure inside this pass, as the comparison itself shows just
        // two texts.
        SCOPED_TRACE (c.file);
        const auto file = reproducer (c.file);
        // A missing input ends the test here, because a reader's error about an absent file could
        // be mistaken for a verdict on its content. A wrong outcome below is only recorded, and
        // the remaining rows still run.
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (c.read (file), c.outcome);
    }
}
