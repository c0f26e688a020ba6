/*
 * Hands named pipes that nobody writes to first to the path checks and then to the readers of
 * text, projects, MIDI, SoundFonts, SFZ files, samples and audio clips. The first test compares
 * notARegularFile with openRegularFileToRead over several kinds of path. The second runs each
 * reader through readWithin, on another thread and with a time limit, so that a blocked open turns
 * into a failed check. Every reader's outcome is reduced to one string, which lets a single loop
 * judge them all.
 */
#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "instruments/SfzDefinition.h"
#include "instruments/SfzInstrument.h"
#include "instruments/SfzParser.h"
#include "instruments/SoundFontSynth.h"
#include "project/ProjectState.h"
#include "util/MidiFileReader.h"
#include "util/RegularFile.h"
#include "util/Utf8Text.h"
#include "util/XmlText.h"

#include "dsp/AudioFileChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

// Opening a named pipe to read waits until something writes to it. Every reader of a file the user names
// must refuse one at once, with a reason, instead of holding its thread for good.
namespace
{
// Gives the owner write access too, because readWithin has to open the pipe for writing to free a
// stuck reader.
juce::File makePipe (const juce::File& file)
{
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    return file;
}

/** Runs the read on a thread of its own. A read stuck in the open is let go by opening the pipe's other
    end, so a failing run still ends. */
juce::String readWithin (const juce::File& pipe, const std::function<juce::String()>& read)
{
    // The async policy is needed: with the default one the read could be deferred, and then
    // wait_for would never report it as ready.
    auto pending = std::async (std::launch::async, read);
    if (pending.wait_for (std::chrono::seconds (30)) == std::future_status::ready)
        return pending.get();

    // O_NONBLOCK keeps this open from waiting in its turn: with no reader at the other end it
    // fails at once. When a reader is stuck, the open succeeds and lets it go, and the close then
    // gives it an end of file.
    const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close (writer);
    // The read refers to locals of the calling test, so its thread must be finished before this
    // returns.
    pending.wait();
    return "still waiting in the open after 30 s";
}
} // namespace

TEST (NamedPipeReaders, NotARegularFileNamesWhatAPathIs)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("song.mid");
    file.replaceWithText ("MThd");
    const auto pipe = makePipe (temp.getChildFile ("pipe"));
    const auto linkToPipe = temp.getChildFile ("link");
    // The row for the link expects the pipe's reason, so the checks have to look at what a link
    // leads to and not at the link itself.
    ASSERT_TRUE (pipe.createSymbolicLink (linkToPipe, true));

    struct Case
    {
        juce::File path;
        // Empty for a regular file, the one case in which a descriptor is expected; otherwise the
        // exact text both functions must give.
        const char* reason;
    };
    const Case cases[] = {
        { file, "" },
        { temp.getFolder(), "a folder, not a file" },
        { pipe, "a named pipe, not a file" },
        { linkToPipe, "a named pipe, not a file" },
        { juce::File ("/dev/null"), "a device, not a file" },
        { temp.getChildFile ("gone.mid"), "file not found" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path.getFullPathName());
        EXPECT_EQ (util::notARegularFile (c.path), c.reason);

        juce::String error;
        const int fd = util::openRegularFileToRead (c.path, error);
        EXPECT_EQ (error, c.reason);
        EXPECT_EQ (fd >= 0, juce::String (c.reason).isEmpty());
        if (fd >= 0)
        {
            char head[4] {};
            EXPECT_EQ (::read (fd, head, 4), 4) << "the descriptor reads as a blocking one";
            // The length is passed because head holds four characters and no terminating zero.
            EXPECT_EQ (std::string (head, 4), "MThd");
            ::close (fd);
        }
    }
}

TEST (NamedPipeReaders, EveryReaderRefusesANamedPipeAtOnceWithItsReason)
{
    testsupport::TempFolder temp;
    const auto pipe = makePipe (temp.getChildFile ("pipe.wav"));
    const auto sfzPipe = makePipe (temp.getChildFile ("pipe.sfz"));
    const auto sfz = temp.getChildFile ("Pipe Sample.sfz");
    // The SFZ itself is an ordinary file that can be opened. Only its sample, named relative to
    // the SFZ's folder, is the pipe, so the refusal has to come from loading the sample.
    sfz.replaceWithText ("<region> sample=pipe.wav\n");

    struct Case
    {
        const char* reader;
        // The pipe that readWithin opens to free a stuck read, and the file whose name the error
        // must contain. For the SFZ's sample that is the pipe, not the SFZ.
        juce::File file;
        std::function<juce::String()> read;
    };
    const Case cases[] = {
        { "text (projects, settings, catalogues)", pipe, [&]
          {
              juce::String error;
              return util::readTextFile (pipe, util::BadUtf8::replace, &error).has_value() ? juce::String ("read") : error;
          } },
        { "project", pipe, [&]
          {
              juce::String error;
              return Project::ProjectFile::readProjectFile (pipe, error).isValid() ? juce::String ("read") : error;
          } },
        { "MIDI", pipe, [&]
          {
              juce::MidiFile midi;
              // This reader returns its error text directly. If it accepted the pipe and returned
              // an empty text, the check for the reason would still fail.
              return util::readMidiFile (pipe, midi);
          } },
        { "SoundFont", pipe, [&]
          {
              juce::String error;
              return hxv::loadSoundFontFile (pipe, &error) != nullptr ? juce::String ("read") : error;
          } },
        { "SFZ", sfzPipe, [&]
          {
              juce::String error;
              hxv::SfzDefinition definition;
              return hxv::SfzParser::parseFile (error, sfzPipe, definition) ? juce::String ("read") : error;
          } },
        { "an SFZ's sample", pipe, [&]
          {
              hxv::SfzInstrument instrument;
              return instrument.loadFromFile (sfz.getFullPathName()) ? juce::String ("read") : instrument.getLastError();
          } },
        { "a track's sample", pipe, [&]
          {
              juce::AudioFormatManager formats;
              dsp::registerCheckedFormats (formats);
              hxv::TrackInstrumentSlot slot (0, "Track", formats);
              return slot.loadSampleFile (pipe.getFullPathName(), formats, {}) ? juce::String ("read") : slot.getLastLoadError();
          } },
        { "an audio clip", pipe, [&]
          {
              hxv::AudioTrackEngine engine;
              juce::String error;
              return engine.decodeAudioFile (pipe.getFullPathName(), nullptr, &error) != nullptr ? juce::String ("read") : error;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reader);
        const auto outcome = readWithin (c.file, c.read);
        // Both "read" and the time-out text lack this reason, so a reader that accepts the pipe
        // fails here just as one that hangs does.
        EXPECT_TRUE (outcome.contains ("a named pipe, not a file")) << outcome;
        // The MIDI reader gives the reason alone; its callers name the file.
        if (juce::String (c.reader) != "MIDI")
        {
            EXPECT_TRUE (outcome.contains (c.file.getFileName())) << outcome;
        }
    }
}
