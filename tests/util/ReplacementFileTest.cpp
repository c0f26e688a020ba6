#include "util/ReplacementFile.h"

#include "dsp/ReferenceProfile.h"
#include "dsp/ReferenceProfileFiles.h"
#include "instruments/PluginHostManager.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace
{
/** A disk that takes only so many bytes: the write that meets the end takes what fits and the
    next one fails as the system would. Each write may also take only a few bytes at a time. */
class FaultyFile final : public util::ReplacementFile
{
public:
    FaultyFile (const juce::File& target, size_t room, size_t mostPerWrite, int syncErrno)
        : util::ReplacementFile (target, 64), roomLeft (room), perWrite (mostPerWrite), syncError (syncErrno)
    {
    }

protected:
    ssize_t writeSome (int fd, const void* data, size_t numBytes) override
    {
        if (roomLeft == 0)
        {
            errno = ENOSPC;
            return -1;
        }

        const auto taken = ::write (fd, data, std::min ({ numBytes, roomLeft, perWrite }));

        if (taken > 0)
            roomLeft -= (size_t) taken;

        return taken;
    }

    int syncData (int fd) override
    {
        if (syncError == 0)
            return ::fsync (fd);

        errno = syncError;
        return -1;
    }

private:
    size_t roomLeft, perWrite;
    int syncError;
};

juce::String someText (int length)
{
    juce::String text;

    for (int i = 0; i < length; ++i)
        text << juce::String::charToString ((juce::juce_wchar) ('a' + i % 26));

    return text;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (file.getFileName());

    names.sort (false);
    return names;
}
} // namespace

// A write that falls short anywhere leaves the old file whole and says what the system said; one
// taken a few bytes at a time is still written whole.
TEST (ReplacementFile, AShortWriteKeepsTheOldFileAndSaysWhy)
{
    const auto text = someText (1000);
    const struct
    {
        const char* name;
        size_t room, perWrite;
        int syncErrno;
        const char* reason; // empty: the new file is in place
    } cases[] = {
        { "the disk fills in the last buffer", 990, 4096, 0, "No space left on device" },
        { "the disk fills at once", 0, 4096, 0, "No space left on device" },
        { "a few bytes per write", 100000, 7, 0, "" },
        { "the data never reaches the disk", 100000, 4096, EIO, "Input/output error" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TempFolder temp;
        const auto target = temp.getChildFile ("song.hxv");
        ASSERT_TRUE (target.replaceWithText ("the old song"));

        juce::Result result = juce::Result::ok();
        {
            FaultyFile out (target, c.room, c.perWrite, c.syncErrno);
            ASSERT_TRUE (out.openedOk());
            out.writeText (text, false, false, nullptr);
            result = out.commit();
        }

        if (juce::String (c.reason).isEmpty())
        {
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (target.loadFileAsString(), text);
        }
        else
        {
            EXPECT_EQ (result.getErrorMessage(), c.reason);
            EXPECT_EQ (target.loadFileAsString(), "the old song");
        }

        EXPECT_EQ (namesIn (temp.getFolder()), juce::StringArray ("song.hxv")) << "the temporary file stays behind";
    }
}

// A save that is cut off midway leaves its temporary file under a hidden name that no list of
// projects shows; the next start removes it, and what earlier versions left beside a project.
TEST (ReplacementFile, TemporaryFilesAreHiddenAndLeftoversGo)
{
    testsupport::TempFolder temp;
    const auto target = temp.getChildFile ("song.hxv");
    {
        util::ReplacementFile cut (target);
        ASSERT_TRUE (cut.openedOk());
        const auto name = cut.getTemporaryFile().getFileName();
        EXPECT_TRUE (name.startsWith (".song.hxv.")) << name;
        EXPECT_FALSE (name.endsWithIgnoreCase (".hxv")) << name;
        EXPECT_TRUE (util::ReplacementFile::isTemporaryName (name)) << name;
    }
    EXPECT_EQ (namesIn (temp.getFolder()), juce::StringArray()) << "a write never committed leaves nothing";

    // As a process killed mid-save leaves them.
    for (const auto* name : { "song.hxv", ".song.hxv.0badf00d.tmp", "song_temp1a2b3c4d.hxv", "lone_temp1a2b3c4d.hxv",
                              "song_tempo.hxv", ".hidden.tmp", "notes.txt" })
        ASSERT_TRUE (temp.getChildFile (name).replaceWithText ("x"));

    EXPECT_EQ (util::removeLeftoverReplacementFiles (temp.getFolder()), 2);
    // A "_temp" name without its project beside it may be the user's own file, and stays.
    EXPECT_EQ (namesIn (temp.getFolder()),
               juce::StringArray ({ ".hidden.tmp", "lone_temp1a2b3c4d.hxv", "notes.txt", "song.hxv", "song_tempo.hxv" }));
}

// On a real disk that fills, every writer built on the replacement file keeps the old file and
// says the system's reason, not a probe's.
TEST (ReplacementFile, ADiskThatFillsKeepsTheOldFile)
{
    testsupport::TempFolder temp;
    testsupport::SmallFileSystem disk (temp.getChildFile ("disk"), 256 * 1024);

    if (! disk.isMounted())
        GTEST_SKIP() << "a small file system of the test's own needs root";

    const auto target = disk.getFolder().getChildFile ("song.hxv");
    ASSERT_TRUE (target.replaceWithText ("the old song"));
    ASSERT_TRUE (disk.fillLeaving (16 * 1024));

    const auto result = util::replaceFileWithText (target, someText (200 * 1024));
    EXPECT_EQ (result.getErrorMessage(), "No space left on device");
    EXPECT_EQ (target.loadFileAsString(), "the old song");
    EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ({ "filler.bin", "song.hxv" }));
    EXPECT_EQ (util::failedWriteText ("save", target, result.getErrorMessage()),
               "Failed to save song.hxv in " + disk.getFolder().getFullPathName() + ": No space left on device");
    // A writer that gives no reason of its own (the WAV render) is told it by the probe.
    EXPECT_EQ (util::whyCannotWrite (target), "No space left on device");
    EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ({ "filler.bin", "song.hxv" }));
}

// The writers of the plug-in list and the tonal targets keep their old file on a full disk too.
TEST (ReplacementFile, OtherWritersOnADiskThatFillsKeepTheOldFile)
{
    testsupport::TempFolder temp;
    testsupport::SmallFileSystem disk (temp.getChildFile ("disk"), 256 * 1024);

    if (! disk.isMounted())
        GTEST_SKIP() << "a small file system of the test's own needs root";

    struct Case
    {
        const char* fileName;
        std::function<bool (const juce::File&)> write;
    };
    const Case cases[] = {
        { "plugins.txt", [] (const juce::File& file)
          { return hxv::PluginHostManager::writeTextFileReplacing (file, someText (64 * 1024)); } },
        { "my_curve.json", [] (const juce::File& file)
          {
              auto profile = hxv::builtInProfiles().front();
              profile.name = "My Curve";
              return hxv::saveToJsonFile (profile, file.getParentDirectory());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto target = disk.getFolder().getChildFile (c.fileName);
        ASSERT_TRUE (target.replaceWithText ("the old file"));
        ASSERT_TRUE (disk.fillLeaving (512));

        EXPECT_FALSE (c.write (target));
        EXPECT_EQ (target.loadFileAsString(), "the old file");
        EXPECT_EQ (namesIn (disk.getFolder()), juce::StringArray ({ "filler.bin", c.fileName }));
        disk.getFolder().getChildFile ("filler.bin").deleteFile();
        target.deleteFile();
    }
}
