/*
 * Checks how processes, audio sessions and window titles turn into the list of applications
 * offered for capture. The naming and root-finding steps are tested alone first, then together
 * through buildTargets, on snapshots written by hand. Only the last test reads the live process
 * table.
 */
#include "engine/inputs/CaptureTargets.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Audio::CaptureTargets;

namespace
{
// Built with fromUTF8 because juce::String takes a plain char pointer as ASCII.
const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

ListingInput listingOf (ProcessSnapshot processes, std::vector<AudioSession> sessions, std::vector<WindowTitle> windows = {})
{
    ListingInput input;
    input.processes = std::move (processes);
    input.sessions = std::move (sessions);
    input.windows = std::move (windows);
    // Process 100 stands for the program itself in these listings, so a test can add rows for it
    // and its children and expect them to be left out.
    input.ownProcessId = 100;
    input.ownExecutableName = "Orvane";
    return input;
}

// Joins name and playing state into one string, so a single comparison covers the order, the text
// and the active flag.
std::vector<juce::String> namesOf (const std::vector<Audio::LoopbackCaptureTarget>& targets)
{
    std::vector<juce::String> names;
    for (const auto& target : targets)
        names.push_back (target.displayName + (target.active ? " [on]" : ""));
    return names;
}
} // namespace

TEST (CaptureTargets, NamesApplicationsByTheirExecutable)
{
    // An unknown name is cut at its first dot and capitalised, so "my.player.bin" gives "My". With
    // nothing before the dot, as in ".hidden", the name stays whole. A friendly name does not make
    // an application a media one, as the fifth row shows.
    const struct
    {
        const char* executable;
        const char* friendly;
        bool knownMedia;
    } cases[] = {
        { "spotify", "Spotify", true },         { "Spotify.exe", "Spotify", true },
        { "firefox", "Firefox", true },         { "vlc", "VLC Media Player", true },
        { "discord", "Discord", false },        { "paplay", "Paplay", false },
        { "my.player.bin", "My", false },       { ".hidden", ".hidden", false },
        { "music.ui.exe", "Windows Media Player", true },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (friendlyAppName (c.executable), juce::String (c.friendly)) << c.executable;
        EXPECT_EQ (isKnownMediaAppExecutable (c.executable), c.knownMedia) << c.executable;
    }
}

TEST (CaptureTargets, DisplayNamesDropTheAppSuffixAndCutLongTitles)
{
    EXPECT_EQ (makeDisplayName ("spotify", "Blue Monday - Spotify", true), "Spotify" + dash + "Blue Monday");
    // A title that is only the application's name adds nothing, so no separator follows.
    EXPECT_EQ (makeDisplayName ("spotify", "Spotify", true), "Spotify");
    EXPECT_EQ (makeDisplayName ("spotify", "", true), "Spotify");
    // The 50 characters are cut to 35 plus three dots, 38 in all; a title of exactly 38 stays
    // whole.
    const juce::String fifty = juce::String::repeatedString ("abcde", 10);
    EXPECT_EQ (makeDisplayName ("vlc", fifty, false), "VLC Media Player" + dash + fifty.substring (0, 35) + "...");
    const juce::String thirtyEight = juce::String::repeatedString ("x", 38);
    EXPECT_EQ (makeDisplayName ("vlc", thirtyEight, false), "VLC Media Player" + dash + thirtyEight);
}

TEST (CaptureTargets, RootsClimbOnlyThroughTheSameExecutable)
{
    // Each row is a process ID with its parent and executable. 502 climbs over 501 to 500,
    // ignoring case, and stops there because 1 runs something else. 600 stays put for the same
    // reason, 700 is its own parent and must not loop, and 999 is not in the snapshot.
    const ProcessSnapshot processes {
        { 1, { 0, "systemd" } },   { 500, { 1, "firefox" } }, { 501, { 500, "firefox" } },
        { 502, { 501, "Firefox" } }, { 600, { 500, "bash" } }, { 700, { 700, "loop" } },
    };
    EXPECT_EQ (findRootProcess (502, processes), 500);
    EXPECT_EQ (findRootProcess (600, processes), 600);
    EXPECT_EQ (findRootProcess (700, processes), 700);
    EXPECT_EQ (findRootProcess (999, processes), 999);

    ProcessSnapshot chain;
    // From 30, twelve steps up end at 18, although the same executable goes on to 1.
    for (int pid = 1; pid <= 30; ++pid)
        chain[pid] = { pid - 1, "deep" };
    EXPECT_EQ (findRootProcess (30, chain), 18) << "at most 12 steps up";
}

TEST (CaptureTargets, ListsEachApplicationOncePlayingOnesFirst)
{
    const ProcessSnapshot processes {
        { 1, { 0, "systemd" } },       { 100, { 1, "Orvane" } },       { 101, { 100, "Orvane" } },
        { 500, { 1, "firefox" } },     { 501, { 500, "firefox" } },   { 502, { 500, "firefox" } },
        { 600, { 1, "spotify" } },     { 700, { 1, "vlc" } },         { 800, { 1, "discord" } },
        { 810, { 1, "discord" } },     { 900, { 1, "zplayer.bin" } }, { 950, { 1, "svchost.exe" } },
    };
    // Sessions 501 and 502 share the root 500, so they become one entry, playing because one of
    // them is, with the root's window title in place of the session's. 800 and 810 have separate
    // roots but the same executable and still give one entry. 700 has a window and no session, so
    // it is listed as not playing. The program's own rows, the system service host and process 0
    // are dropped.
    const auto targets = buildTargets (listingOf (
        processes,
        {
            { 501, "firefox", "Video", false },
            { 502, "firefox", "Video", true },
            { 100, "Orvane", "Own output", true },
            { 101, "Orvane", "Own child", true },
            { 600, "spotify", "Blue Monday - Spotify", true },
            { 800, "discord", "", true },
            { 900, "zplayer.bin", "", true },
            { 950, "svchost.exe", "", true },
            { 0, "ghost", "", true },
        },
        {
            { 700, "Film.mkv - VLC media player" },
            { 810, "Discord Window" },
            { 500, "Browser window" },
        }));

    // Stops here on a wrong count, since targets[1] is read below. "Zplayer" before "VLC" shows
    // that playing comes before the alphabet.
    ASSERT_EQ (targets.size(), 5u);
    EXPECT_EQ (namesOf (targets),
               (std::vector<juce::String> { "Discord [on]", "Firefox" + dash + "Browser window [on]",
                                    "Spotify" + dash + "Blue Monday [on]", "Zplayer [on]",
                                    "VLC Media Player" + dash + "Film.mkv" }));
    EXPECT_EQ (targets[1].processId, 500) << "browser children listed under the main process";
    EXPECT_EQ (targets[1].executableName, "firefox");
}

// The snapshot knows each process's parent, so a process tree can be followed up to its root.
TEST (CaptureTargets, TheProcessSnapshotKnowsEachParent)
{
    const auto snapshot = readProcessSnapshot();
    const auto self = snapshot.find (static_cast<int> (::getpid()));
    ASSERT_NE (self, snapshot.end());
    EXPECT_EQ (self->second.parentId, static_cast<int> (::getppid()));
    // Both ways of naming an executable must agree for the same process.
    EXPECT_EQ (self->second.executableName, imageFileName (static_cast<int> (::getpid())));
}
