/*
 * Runs real SingleInstance objects on temporary folders and checks who may listen and send through
 * the Unix socket instance.sock inside them. One object listens and its handler collects lines in
 * a Received, other objects on the same folder send to it, and runUntil waits until the lines
 * arrive. Further tests first spoil the folder or the socket path and check whether listening and
 * sending are refused. startListening answers with an empty string on success and with some other
 * text on refusal.
 */
#include "app/SingleInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
juce::File makePrivateFolder (const juce::File& folder)
{
    // mkdir makes one level only, so the parent has to exist first. Mode 0700 matters because a
    // folder open to others is refused, which would make the other tests fail for the wrong
    // reason.
    folder.getParentDirectory().createDirectory();
    ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

/** Leaves a socket file with nobody listening, as a crashed instance does. */
void leaveStaleSocket (const juce::File& socketFile)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = socketFile.getFullPathName().toStdString();
    // The copy adds no terminating zero; that comes from the zeroed address. The path must
    // therefore be shorter than sun_path, which has no bounds check here.
    std::copy (path.begin(), path.end(), address.sun_path);

    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    // bind creates the socket file, and closing the descriptor does not remove it. As listen is
    // not called, a later connect finds the file but is refused.
    ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::close (fd);
}

struct Received
{
    juce::StringArray lines;
    // The returned function keeps a pointer to this object, so a Received must outlive the
    // SingleInstance that calls it and must stay where it is.
    SingleInstance::Handler handler()
    {
        return [this] (const juce::String& line) { lines.add (line); };
    }
};
} // namespace

TEST (SingleInstanceTest, SecondStartReachesTheFirstInstance)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("runtime/orvane");
    Received received;

    {
        SingleInstance first (folder);
        EXPECT_FALSE (first.sendToRunningInstance ("--nobody-listens"));
        ASSERT_EQ (first.startListening (received.handler()), juce::String());

        struct stat info
        {
        };
        // The test never creates this folder itself, so the mode shows what SingleInstance gave
        // it. Masking with 0777 drops the file type bits.
        ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u);

        // The empty line stands for a start without arguments. It has to arrive as a message too,
        // which is why two lines are awaited below.
        for (const juce::String line : { "--open /tmp/song.hxv", "" })
        {
            SingleInstance second (folder);
            EXPECT_TRUE (second.sendToRunningInstance (line));
        }

        EXPECT_TRUE (testsupport::runUntil ([&] { return received.lines.size() == 2; }));
        EXPECT_TRUE (received.lines.contains ("--open /tmp/song.hxv"));

        // While one listens, a second listener is refused and the first keeps working.
        SingleInstance rival (folder);
        EXPECT_NE (rival.startListening ({}), juce::String());
    }

    // The first instance removed its socket when it ended.
    EXPECT_FALSE (folder.getChildFile ("instance.sock").exists());
    SingleInstance later (folder);
    EXPECT_FALSE (later.sendToRunningInstance ("x"));
}

TEST (SingleInstanceTest, StaleSocketIsReplaced)
{
    testsupport::TempFolder temp;
    const auto folder = makePrivateFolder (temp.getChildFile ("orvane"));
    leaveStaleSocket (folder.getChildFile ("instance.sock"));

    SingleInstance sender (folder);
    EXPECT_FALSE (sender.sendToRunningInstance ("x"));

    Received received;
    SingleInstance instance (folder);
    ASSERT_EQ (instance.startListening (received.handler()), juce::String());
    EXPECT_TRUE (SingleInstance (folder).sendToRunningInstance ("again"));
    EXPECT_TRUE (testsupport::runUntil ([&] { return received.lines == juce::StringArray ("again"); }));
}

TEST (SingleInstanceTest, ForeignPathsAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& folder, const juce::File& elsewhere)> arrange;
    };

    const std::vector<Case> cases = {
        { "folder open to others",
          [] (const juce::File& folder, const juce::File&)
          { ::chmod (folder.getFullPathName().toRawUTF8(), 0755); } },
        { "folder is a symbolic link",
          [] (const juce::File& folder, const juce::File& elsewhere)
          {
              // symlink fails if its target name exists, so the real folder has to go first.
              folder.deleteRecursively();
              ASSERT_EQ (
                  ::symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()),
                  0);
          } },
        { "socket path is a plain file",
          [] (const juce::File& folder, const juce::File&)
          { folder.getChildFile ("instance.sock").replaceWithText ("keep me"); } },
        { "socket path links to another listener's socket",
          [] (const juce::File& folder, const juce::File& elsewhere)
          {
              ASSERT_EQ (::symlink (elsewhere.getChildFile ("instance.sock").getFullPathName().toRawUTF8(),
                                    folder.getChildFile ("instance.sock").getFullPathName().toRawUTF8()),
                         0);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::TempFolder temp;
        const auto folder = makePrivateFolder (temp.getChildFile ("orvane"));
        const auto elsewhere = makePrivateFolder (temp.getChildFile ("elsewhere"));

        Received elsewhereReceived;
        SingleInstance other (elsewhere);
        ASSERT_EQ (other.startListening (elsewhereReceived.handler()), juce::String());

        // The other listener is already running here, so a link into its folder leads to a live
        // socket. Without that, sending would fail anyway and the link cases would prove nothing.
        c.arrange (folder, elsewhere);

        Received received;
        SingleInstance instance (folder);
        EXPECT_FALSE (instance.sendToRunningInstance ("--leak"));
        EXPECT_NE (instance.startListening (received.handler()), juce::String());
        EXPECT_FALSE (instance.isListening());

        // A start after it that does reach the other listener: had the first leaked there, it came first.
        EXPECT_TRUE (SingleInstance (elsewhere).sendToRunningInstance ("--after"));
        EXPECT_TRUE (testsupport::runUntil ([&] { return elsewhereReceived.lines.contains ("--after"); }));
        EXPECT_EQ (elsewhereReceived.lines, juce::StringArray ("--after"));

        const auto socketPath = folder.getChildFile ("instance.sock");
        // Only the plain file case gets in here: its file must survive the refused start with its
        // text unchanged.
        if (socketPath.existsAsFile() && !socketPath.isSymbolicLink())
        {
            EXPECT_EQ (socketPath.loadFileAsString(), "keep me");
        }
    }
}

TEST (SingleInstanceTest, FolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";

    testsupport::TempFolder temp;
    const auto folder = makePrivateFolder (temp.getChildFile ("orvane"));
    ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 65534, 65534), 0);

    SingleInstance instance (folder);
    EXPECT_NE (instance.startListening ([] (const juce::String&) {}), juce::String());
    EXPECT_FALSE (instance.sendToRunningInstance ("x"));
}

TEST (SingleInstanceTest, DefaultFolderIsInTheRuntimeFolder)
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    ASSERT_TRUE (runtime.isNotEmpty());
    EXPECT_EQ (SingleInstance::getDefaultFolder(), juce::File (runtime).getChildFile ("orvane"));
}
