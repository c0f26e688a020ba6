#include "StandInRig.h"

#include "project/Identifiers.h"
#include "project/ProjectState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

using testsupport::runUntil;

namespace
{
// The beat limits in the first test derive from this: in 4/4, 8 bars are 32 beats, and the last
// bar starts at beat 28.
constexpr int bars = 8;
constexpr int generationTimeoutMs = 30000;

GenerationRequest makeRequest (const juce::File& outputDir)
{
    GenerationRequest request;
    // The prompt deliberately ends in a non-ASCII character. It is written as escaped bytes and
    // needs fromUTF8, since the plain constructor of juce::String expects ASCII.
    request.prompt = juce::String::fromUTF8 ("dusty lofi study beat with warm keys \xe2\x99\xaa");
    request.genre = "lofi";
    request.bars = bars;
    request.outputDir = outputDir.getFullPathName();
    return request;
}

/** What a Standard MIDI File holds, read with the framework's own reader. */
struct MidiSummary
{
    // Set only once the file has been parsed; until then the other fields hold their defaults and
    // say nothing about the file.
    bool readOk = false;
    double tempoBpm = 0.0;
    int numerator = 0, denominator = 0;
    bool hasKeySignature = false;
    // Tracks of the same name collapse into one entry here, which is why their number is counted
    // separately.
    std::set<juce::String> trackNames;   // tracks with notes
    int tracksWithNotes = 0;
    int noteCount = 0;
    int drumNotesOnChannel10 = 0;
    // The huge start value lets the first note replace it through jmin. If there are no notes it
    // stays, and a check that the song starts early fails as it should.
    double firstNoteBeat = 1.0e9, lastNoteStartBeat = 0.0, lastNoteEndBeat = 0.0;
};

MidiSummary readMidi (const juce::File& file)
{
    MidiSummary summary;
    juce::MidiFile midi;
    juce::FileInputStream in (file);

    // A positive time format is the number of ticks per quarter note; a negative one means SMPTE
    // frames, which can't be turned into beats by a division. The track count is checked because
    // the first track is dereferenced below.
    if (! in.openedOk() || ! midi.readFrom (in) || midi.getTimeFormat() <= 0 || midi.getNumTracks() == 0)
        return summary;

    summary.readOk = true;
    const double ticksPerBeat = midi.getTimeFormat();

    // Tempo, time signature and key are taken from the first track only. If an event repeats, the
    // last one wins.
    for (const auto* holder : *midi.getTrack (0))
    {
        const auto& m = holder->message;

        if (m.isTempoMetaEvent())
            summary.tempoBpm = 60.0 / m.getTempoSecondsPerQuarterNote();
        else if (m.isTimeSignatureMetaEvent())
            m.getTimeSignatureInfo (summary.numerator, summary.denominator);
        else if (m.isKeySignatureMetaEvent())
            summary.hasKeySignature = true;
    }

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        // Works on a copy, since updateMatchedPairs changes the sequence to set the note-off links
        // that are read below.
        juce::MidiMessageSequence track (*midi.getTrack (t));
        track.updateMatchedPairs();
        juce::String name;
        int notes = 0;

        for (const auto* holder : track)
        {
            const auto& m = holder->message;

            // The first name event counts; later ones in the same track are ignored.
            if (m.isTrackNameEvent() && name.isEmpty())
                name = m.getTextFromTextMetaEvent();

            // By default isNoteOn is false for velocity 0, so note-offs written that way are not
            // counted as notes.
            if (! m.isNoteOn())
                continue;

            ++notes;
            const double start = m.getTimeStamp() / ticksPerBeat;
            // A note without a matching note-off is given no length. With 480 ticks per beat, a
            // start at tick 1920 is beat 4.
            const double end = holder->noteOffObject != nullptr
                                   ? holder->noteOffObject->message.getTimeStamp() / ticksPerBeat
                                   : start;
            summary.firstNoteBeat = juce::jmin (summary.firstNoteBeat, start);
            summary.lastNoteStartBeat = juce::jmax (summary.lastNoteStartBeat, start);
            summary.lastNoteEndBeat = juce::jmax (summary.lastNoteEndBeat, end);

            // Depends on the name event coming before the notes, since the name is still empty
            // until then. Channels are numbered from 1 here, and 10 is the General MIDI percussion
            // channel.
            if (name == "Drums" && m.getChannel() == 10)
                ++summary.drumNotesOnChannel10;
        }

        // Leaves out tracks that hold only tempo or other meta events, so the count can be
        // compared with the tracks an import creates.
        if (notes > 0)
        {
            ++summary.tracksWithNotes;
            summary.noteCount += notes;
            summary.trackNames.insert (name);
        }
    }

    return summary;
}

struct WavSummary
{
    bool readOk = false;
    double sampleRate = 0.0;
    int channels = 0;
    double seconds = 0.0;
    // Levels are in decibels relative to full scale, with -200 standing for silence.
    float peakDb = -200.0f;
    float quietestChannelRmsDb = -200.0f;
};

WavSummary readWav (const juce::File& file)
{
    WavSummary summary;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // The caller owns the reader, and it is null when no registered format can open the file.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0)
        return summary;

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, length);

    if (! reader->read (&audio, 0, length, 0, true, true))
        return summary;

    summary.readOk = true;
    summary.sampleRate = reader->sampleRate;
    summary.channels = (int) reader->numChannels;
    summary.seconds = length / reader->sampleRate;
    summary.peakDb = juce::Decibels::gainToDecibels (audio.getMagnitude (0, length), -200.0f);
    // Starts at full scale because jmin can only lower it; left at -200, the default would win
    // over every channel. Channels at -18 and -60 dB give -60, so one silent side can't hide
    // behind the other.
    summary.quietestChannelRmsDb = 0.0f;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const auto rmsDb = juce::Decibels::gainToDecibels (audio.getRMSLevel (c, 0, length), -200.0f);
        summary.quietestChannelRmsDb = juce::jmin (summary.quietestChannelRmsDb, rmsDb);
    }
    return summary;
}

// A note's identity for comparing two files: where it starts, its pitch and its velocity, without
// its length. Start beats are compared exactly, with no tolerance.
struct FileNote
{
    double startBeat;
    int pitch;
    int velocity;
    bool operator< (const FileNote& o) const
    {
        // Compares the start first, then pitch, then velocity, which gives the strict ordering
        // that std::multiset requires.
        return std::tie (startBeat, pitch, velocity) < std::tie (o.startBeat, o.pitch, o.velocity);
    }
    // Built from the ordering, so that equality and order can't disagree when two multisets are
    // compared.
    bool operator== (const FileNote& o) const { return ! (*this < o) && ! (o < *this); }
};

/** The note starts of each named track; lengths are left out, as a re-roll may shorten held notes. */
std::map<juce::String, std::multiset<FileNote>> notesByTrack (const juce::File& file)
{
    std::map<juce::String, std::multiset<FileNote>> tracks;
    juce::MidiFile midi;
    juce::FileInputStream in (file);

    if (! in.openedOk() || ! midi.readFrom (in) || midi.getTimeFormat() <= 0)
        return tracks;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        juce::String name;
        // A multiset keeps doubled notes apart, so losing one of two identical notes still shows
        // as a difference.
        std::multiset<FileNote> notes;

        for (const auto* holder : *midi.getTrack (t))
        {
            const auto& m = holder->message;

            if (m.isTrackNameEvent() && name.isEmpty())
                name = m.getTextFromTextMetaEvent();
            else if (m.isNoteOn())
                notes.insert ({ m.getTimeStamp() / midi.getTimeFormat(), m.getNoteNumber(), m.getVelocity() });
        }

        // Tracks without notes get no entry. The name is the key, so of two tracks with the same
        // name only the later one is kept.
        if (! notes.empty())
            tracks[name] = notes;
    }

    return tracks;
}

// The start is included and the end is not, so adjoining ranges never share a note: one at beat 32
// belongs to the range from 32 on, not to 16 to 32.
std::multiset<FileNote> notesBetween (const std::multiset<FileNote>& notes, double fromBeat, double toBeat)
{
    std::multiset<FileNote> inside;

    for (const auto& n : notes)
        if (n.startBeat >= fromBeat && n.startBeat < toBeat)
            inside.insert (n);

    return inside;
}

juce::var taskParams (const juce::String& taskId)
{
    // The var takes shared ownership of the new object, so nothing has to delete it.
    auto params = juce::var (new juce::DynamicObject());
    params.getDynamicObject()->setProperty ("task_id", taskId);
    return params;
}

// Looks only at the folder itself, not at its subfolders. A folder that does not exist gives an
// empty list.
juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern)
{
    return folder.findChildFiles (juce::File::findFiles, false, pattern);
}
} // namespace

TEST (IntegrationGeneration, PromptGivesPlayableSongThatImportsAsTracks)
{
    testsupport::StandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    testsupport::TempFolder temp;
    const auto outputDir = temp.getChildFile ("songs");
    ASSERT_TRUE (rig.bridge->sendGenerate (makeRequest (outputDir)));
    // Read right after the send, while the request is still pending; the id is cleared once the
    // result is in.
    const auto requestId = rig.bridge->getPendingRequestId();
    EXPECT_EQ (requestId.length(), 32);
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Generating);

    ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.results.empty(); }, generationTimeoutMs))
        << rig.backend.getLog();
    const auto& recorder = rig.recorder;

    // Acknowledged with a task id, then progress, then the completion.
    ASSERT_EQ (recorder.acknowledgements.size(), 1u);
    EXPECT_EQ (recorder.acknowledgements[0].first, requestId);
    const auto taskId = recorder.acknowledgements[0].second;
    EXPECT_TRUE (taskId.isNotEmpty());
    ASSERT_FALSE (recorder.progress.empty());
    // indexOf gives the first occurrence, so these compare the first event of each kind; progress
    // messages may repeat.
    EXPECT_LT (recorder.order.indexOf ("ack"), recorder.order.indexOf ("progress"));
    EXPECT_LT (recorder.order.indexOf ("progress"), recorder.order.indexOf ("complete"));

    // Progress is a fraction from 0 to 1 that may stand still but not fall: 0.4, 0.4, 0.7 passes,
    // while 0.7 followed by 0.6 does not.
    float lastPercent = 0.0f;
    for (const auto& p : recorder.progress)
    {
        SCOPED_TRACE (p.step + " " + p.message);
        EXPECT_GE (p.percent, lastPercent);
        EXPECT_LE (p.percent, 1.0f);
        EXPECT_TRUE (p.step.isNotEmpty());
        lastPercent = p.percent;
    }

    ASSERT_EQ (recorder.results.size(), 1u);
    const auto result = recorder.results[0];
    EXPECT_TRUE (recorder.errors.empty());
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);
    EXPECT_TRUE (rig.bridge->getPendingRequestId().isEmpty());

    EXPECT_TRUE (result.success);
    EXPECT_EQ (result.requestId, requestId);
    EXPECT_EQ (result.taskId, taskId);
    EXPECT_EQ (result.errorCode, 0);
    EXPECT_GT (result.bpm, 0);
    EXPECT_TRUE (result.key.isNotEmpty());
    EXPECT_EQ (result.genre, "lofi");
    EXPECT_TRUE (result.rendererPath.isNotEmpty());
    EXPECT_TRUE (result.hasVerifierDiagnostic);
    ASSERT_FALSE (result.sections.empty());
    // Section bars count from 1 and include the end, so a song of 8 bars runs from 1 to 8.
    EXPECT_EQ (result.sections.front().startBar, 1);
    EXPECT_EQ (result.sections.back().endBar, bars);

    const juce::File midiFile (result.midiPath), audioFile (result.audioPath);
    ASSERT_TRUE (midiFile.existsAsFile()) << result.midiPath;
    ASSERT_TRUE (audioFile.existsAsFile()) << result.audioPath;
    EXPECT_TRUE (midiFile.isAChildOf (outputDir));
    EXPECT_TRUE (audioFile.isAChildOf (outputDir));
    EXPECT_TRUE (juce::File (result.renderReportPath).existsAsFile()) << result.renderReportPath;

    // The task poll reports the same result, which reads with the same parser.
    JsonRpcClient client (rig.backend.getEndpoint());
    const auto status = testsupport::callAndWait (client, "get_status", taskParams (taskId)).response;
    ASSERT_TRUE (status.has_value());
    ASSERT_TRUE (status->ok) << status->getErrorText();
    EXPECT_TRUE ((bool) status->result["found"]);
    EXPECT_EQ (status->result["status"].toString(), "completed");
    GenerationResult polled;
    // The parser takes JSON text, so the part already parsed from the reply is written out as text
    // again first.
    parseGenerationResult (juce::JSON::toString (status->result["result"]), polled);
    EXPECT_TRUE (polled.success);
    EXPECT_EQ (polled.midiPath, result.midiPath);
    EXPECT_EQ (polled.audioPath, result.audioPath);
    EXPECT_EQ (polled.bpm, result.bpm);

    const auto midi = readMidi (midiFile);
    ASSERT_TRUE (midi.readOk);
    // MIDI stores the tempo as whole microseconds per quarter note, so it seldom reads back
    // exactly: 85 BPM is stored as 705882 and returns as about 85.00004.
    EXPECT_NEAR (midi.tempoBpm, result.bpm, 0.5);
    EXPECT_EQ (midi.numerator, 4);
    EXPECT_EQ (midi.denominator, 4);
    EXPECT_TRUE (midi.hasKeySignature);
    EXPECT_GE (midi.tracksWithNotes, 3);
    EXPECT_EQ (midi.trackNames.count ("Drums"), 1u);
    EXPECT_EQ (midi.trackNames.count ("Bass"), 1u);
    EXPECT_GT (midi.drumNotesOnChannel10, 0);
    // The song fills the bars asked for, and no more.
    EXPECT_LT (midi.firstNoteBeat, 1.0);
    // The last note must start within the final bar, at beat 28 or later, and no note may sound
    // past beat 32. The tiny margin only absorbs rounding in the division by ticks.
    EXPECT_GE (midi.lastNoteStartBeat, (bars - 1) * 4.0);
    EXPECT_LE (midi.lastNoteEndBeat, bars * 4.0 + 1.0e-6);

    const auto wav = readWav (audioFile);
    ASSERT_TRUE (wav.readOk);
    EXPECT_EQ (wav.sampleRate, 44100.0);
    EXPECT_EQ (wav.channels, 2);
    // At 85 BPM, 32 beats take about 22.59 seconds. The audio may run up to 5 seconds longer than
    // that, but not shorter.
    const double songSeconds = bars * 4 * 60.0 / result.bpm;
    EXPECT_NEAR (result.duration, songSeconds, 0.01);
    EXPECT_GE (wav.seconds, songSeconds);
    EXPECT_LE (wav.seconds, songSeconds + 5.0);
    // The peak must lie between -1.5 and -0.5 dB, which neither a clipped nor a very quiet render
    // would meet.
    EXPECT_NEAR (wav.peakDb, -1.0f, 0.5f);
    EXPECT_GT (wav.quietestChannelRmsDb, -40.0f);

    // A prompt gives tracks: the file becomes the project's MIDI content.
    Project::ProjectState project;
    project.importMidiFile (midiFile);
    // The expected text is built from this test's own reading of the file, so the importer has to
    // arrive at the same note and track counts.
    EXPECT_EQ (project.statusText, "Imported " + juce::String (midi.noteCount) + " notes from "
                                       + juce::String (midi.tracksWithNotes) + " musical tracks");
    EXPECT_NEAR (project.getGeneration().getBpm (0.0), result.bpm, 0.5);

    std::set<juce::String> importedNames;
    // The imported tracks must occupy the first indexes without a gap. Their names are then
    // compared as sets, so their order does not matter.
    for (int i = 0; i < midi.tracksWithNotes; ++i)
    {
        const auto track = project.getTracks().getTrack (i);
        ASSERT_TRUE (track.isValid()) << i;
        importedNames.insert (track.getProperty (Project::IDs::name).toString());
    }
    EXPECT_EQ (importedNames, midi.trackNames);

    const auto notes = project.getTree().getChildWithName (Project::IDs::NOTES);
    EXPECT_EQ (notes.getNumChildren(), midi.noteCount);
    std::set<int> tracksWithNotes;
    for (const auto& note : notes)
        tracksWithNotes.insert ((int) note.getProperty (Project::IDs::c));
    EXPECT_EQ ((int) tracksWithNotes.size(), midi.tracksWithNotes);
}

TEST (IntegrationGeneration, CancelledGenerationNeverCompletes)
{
    // A stretched job, so that the cancel lands while it runs.
    testsupport::StandInRig rig ({ "--delay", "1", "--no-fluidsynth" });
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    testsupport::TempFolder temp;
    const auto cancelledDir = temp.getChildFile ("cancelled");
    ASSERT_TRUE (rig.bridge->sendGenerate (makeRequest (cancelledDir)));
    const auto cancelledId = rig.bridge->getPendingRequestId();
    // The acknowledgement supplies the task id, which is needed at the end to ask the backend
    // about the cancelled task.
    ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.acknowledgements.empty(); }));
    const auto cancelledTask = rig.recorder.acknowledgements[0].second;

    ASSERT_TRUE (rig.bridge->cancelGeneration ({}));
    // Cancelling only asks: the request stays pending, with its id, until the backend confirms.
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Cancelling);
    EXPECT_EQ (rig.bridge->getPendingRequestId(), cancelledId);

    // Only a "cancelled" status naming the pending request brings the link back.
    ASSERT_TRUE (rig.waitForState (OSCBridge::Connected, 5000)) << rig.backend.getLog();
    EXPECT_TRUE (rig.bridge->getPendingRequestId().isEmpty());
    EXPECT_TRUE (rig.recorder.errors.empty());

    // A second job of the same length runs to the end; had the first gone on, it would have
    // finished before this one and left its files.
    const auto secondDir = temp.getChildFile ("second");
    ASSERT_TRUE (rig.bridge->sendGenerate (makeRequest (secondDir)));
    const auto secondId = rig.bridge->getPendingRequestId();
    ASSERT_TRUE (runUntil ([&] { return ! rig.recorder.results.empty(); }, generationTimeoutMs))
        << rig.backend.getLog();

    // The results cover both jobs, so a single entry with the second id shows that the cancelled
    // one delivered nothing.
    ASSERT_EQ (rig.recorder.results.size(), 1u);
    EXPECT_EQ (rig.recorder.results[0].requestId, secondId);
    EXPECT_TRUE (rig.recorder.errors.empty());
    EXPECT_TRUE (filesIn (cancelledDir, "*.mid").isEmpty());
    EXPECT_TRUE (filesIn (cancelledDir, "*.wav").isEmpty());
    // Finding the second song with the same pattern shows that the empty lists above are not due
    // to a search that finds nothing.
    EXPECT_EQ (filesIn (secondDir, "*.mid").size(), 1);

    JsonRpcClient client (rig.backend.getEndpoint());
    // Asks the backend for its own record of the task, which must be cancelled and carry no
    // result, independently of what the bridge reported.
    const auto status = testsupport::callAndWait (client, "get_status", taskParams (cancelledTask)).response;
    ASSERT_TRUE (status.has_value());
    ASSERT_TRUE (status->ok) << status->getErrorText();
    EXPECT_EQ (status->result["status"].toString(), "cancelled");
    EXPECT_FALSE (status->result.hasProperty ("result"));
}

TEST (IntegrationGeneration, RegenerationRerollsOnlyTheBarRangeIntoNewFiles)
{
    testsupport::StandInRig rig;
    ASSERT_TRUE (rig.start()) << rig.backend.getLog();
    ASSERT_TRUE (rig.connect()) << rig.backend.getLog();

    testsupport::TempFolder temp;
    const auto outputDir = temp.getChildFile ("songs");
    const auto original = rig.generate (makeRequest (outputDir));
    ASSERT_TRUE (original.has_value()) << rig.backend.getLog();
    const juce::File originalMidi (original->midiPath);
    const auto originalBytes = originalMidi.loadFileAsString();

    // Bars 5 to 8 of the bass, sent as a 0-based start and an exclusive end.
    RegenerationRequest request;
    request.startBar = 4;
    request.endBar = 8;
    request.tracks = { "Bass" };
    request.prompt = "dusty lofi study beat | Critique repair: busier bass";
    // The options must hold an object before properties can be set, because getDynamicObject
    // returns null for an empty var.
    request.options = juce::var (new juce::DynamicObject());
    request.options.getDynamicObject()->setProperty ("source_midi", original->midiPath);
    request.options.getDynamicObject()->setProperty ("output_dir", outputDir.getFullPathName());
    ASSERT_TRUE (rig.bridge->sendRegenerate (request));
    const auto requestId = rig.bridge->getPendingRequestId();
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Generating);

    // Waits for two results, because the original song's result is already in the recorder; the
    // regeneration is the entry at index 1.
    ASSERT_TRUE (runUntil ([&] { return rig.recorder.results.size() == 2; }, generationTimeoutMs))
        << rig.backend.getLog();
    ASSERT_EQ (rig.recorder.acknowledgements.size(), 2u);
    EXPECT_EQ (rig.recorder.acknowledgements[1].first, requestId);
    EXPECT_TRUE (rig.recorder.errors.empty());
    EXPECT_EQ (rig.bridge->getConnectionState(), OSCBridge::Connected);

    const auto result = rig.recorder.results[1];
    EXPECT_TRUE (result.success);
    EXPECT_EQ (result.requestId, requestId);
    EXPECT_TRUE (result.isRegeneration);
    // The reply counts bars from 1 and includes the end: the start sent as 4 comes back as 5,
    // while the exclusive end 8 is also the number of the last bar included.
    EXPECT_EQ (result.regeneratedStartBar, 5);
    EXPECT_EQ (result.regeneratedEndBar, 8);
    EXPECT_EQ (result.regeneratedTracks, juce::StringArray ("Bass"));
    EXPECT_GT (result.changedNoteCount, 0);
    EXPECT_EQ (result.bpm, original->bpm);

    // New files; the original is left as it was, so a revert still finds it.
    EXPECT_NE (result.midiPath, original->midiPath);
    EXPECT_NE (result.audioPath, original->audioPath);
    ASSERT_TRUE (juce::File (result.midiPath).existsAsFile()) << result.midiPath;
    EXPECT_TRUE (juce::File (result.audioPath).existsAsFile()) << result.audioPath;
    EXPECT_EQ (originalMidi.loadFileAsString(), originalBytes);

    const auto before = notesByTrack (originalMidi);
    const auto after = notesByTrack (juce::File (result.midiPath));
    ASSERT_EQ (before.size(), after.size());
    // Without a track of this name the loop below would only compare untouched tracks and never
    // check the regenerated range.
    ASSERT_EQ (before.count ("Bass"), 1u);

    for (const auto& [name, notes] : before)
    {
        SCOPED_TRACE (name);
        // Checked before at(), which throws if the name is missing.
        ASSERT_EQ (after.count (name), 1u);
        const auto& regenerated = after.at (name);

        if (name != "Bass")
        {
            // A track that was not asked for must keep each note's start, pitch and velocity over
            // the whole song.
            EXPECT_TRUE (regenerated == notes);
            continue;
        }

        // Bars 4 to 8 become beats 16 to 32. Before beat 16 the bass must be unchanged, within the
        // range it must differ somewhere, and from beat 32 on there must be nothing, with 1.0e9
        // serving as an open end.
        const double from = request.startBar * 4.0, to = request.endBar * 4.0;
        EXPECT_TRUE (notesBetween (regenerated, 0.0, from) == notesBetween (notes, 0.0, from));
        EXPECT_FALSE (notesBetween (regenerated, from, to) == notesBetween (notes, from, to));
        EXPECT_TRUE (notesBetween (regenerated, to, 1.0e9).empty());
    }
}
