/*
 * Checks where the backend's output folder is looked for, what a generation request adds to the
 * log file, and how the state of a generation is shown as one line of text. The file tests work in
 * temporary folders, and the times are fixed local times, so whole strings can be compared.
 */
#include "main/common/GenerationLog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (GenerationLog, OutputFolderPrefersFourUpThenBesideTheExecutableFolder)
{
    struct Case
    {
        const char* name;
        bool fourUpExists, besideExists;
        const char* expected;   // relative to the temporary root
    };

    // Counted from the executable's own folder, a/b/c/d/bin, four levels up is a, and beside it
    // means a/b/c/d.
    const Case cases[] = {
        { "both exist", true, true, "a/output" },
        { "only beside", false, true, "a/b/c/d/output" },
        { "neither: the folder beside, not created", false, false, "a/b/c/d/output" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new folder for each case, so that an output folder made for one row cannot be found by
        // the next.
        testsupport::TempFolder temp;
        const auto executable = temp.getChildFile ("a/b/c/d/bin/Orvane");
        executable.getParentDirectory().createDirectory();

        if (c.fourUpExists)
            temp.getChildFile ("a/output").createDirectory();

        if (c.besideExists)
            temp.getChildFile ("a/b/c/d/output").createDirectory();

        const auto found = findBackendOutputFolderFor (executable);
        EXPECT_EQ (found.getFullPathName(), temp.getChildFile (c.expected).getFullPathName());
        // When neither folder exists the path is still returned, but looking for it must not
        // create it.
        EXPECT_EQ (found.isDirectory(), c.fourUpExists || c.besideExists);
    }
}

TEST (GenerationLog, EachRequestAppendsOneCrLfLine)
{
    testsupport::TempFolder temp;
    const juce::Time afternoon (2026, 2, 5, 15, 7, 9, 250, true);   // month is 0-based: March
    const juce::Time morning (2026, 0, 15, 9, 30, 0, 0, true);

    appendGenerateLogLine (temp.getFolder(), "3f9a0c1d", "lofi 85 BPM chill", afternoon);
    appendGenerateLogLine (temp.getFolder(), "77aa", "two\nlines\r\nkept", morning);

    const auto log = temp.getChildFile ("juce_generate.log").loadFileAsString();
    // The second entry follows the first, though its time is earlier, because lines are only
    // appended. A bare \n in a prompt is written as \r\n, while one that is already \r\n is not
    // doubled.
    EXPECT_EQ (log, "5 Mar 2026 3:07:09pm | request_id=3f9a0c1d | prompt=lofi 85 BPM chill\r\n"
                    "15 Jan 2026 9:30:00am | request_id=77aa | prompt=two\r\nlines\r\nkept\r\n");
}

TEST (GenerationLog, AMissingFolderIsLeftAloneSilently)
{
    testsupport::TempFolder temp;
    const auto missing = temp.getChildFile ("not/there");
    // The call must neither create the folder nor fail, so logging cannot hold up a request.
    appendGenerateLogLine (missing, "id", "prompt");
    EXPECT_FALSE (missing.exists());
}

TEST (GenerationLog, TraceShowsStateIdAndTheTimeOfItsEvent)
{
    // Three different times, so the text shows which of them a state picked.
    const juce::Time sent (2026, 2, 5, 15, 7, 1, 0, true);
    const juce::Time ack (2026, 2, 5, 15, 7, 9, 0, true);
    const juce::Time done (2026, 2, 5, 15, 8, 0, 0, true);
    const juce::String longId = "3f9a0c1d00112233445566778899aabb";

    struct Case
    {
        GenerationState state;
        juce::String id;
        const char* expected;
    };

    // Ids are cut to their first eight characters, and an empty one drops the brackets as well.
    // Only requested, acknowledged and completed carry a time. A value outside the named states
    // reads as idle.
    const Case cases[] = {
        { GenerationState::none, {}, "Gen: Idle" },
        { GenerationState::none, longId, "Gen: Idle (3f9a0c1d)" },
        { GenerationState::requested, longId, "Gen: Request sent (3f9a0c1d) @ 5 Mar 2026 3:07:01pm" },
        { GenerationState::acknowledged, "abcdefgh", "Gen: Ack received (abcdefgh) @ 5 Mar 2026 3:07:09pm" },
        { GenerationState::completed, longId, "Gen: Complete (3f9a0c1d) @ 5 Mar 2026 3:08:00pm" },
        { GenerationState::cancelled, longId, "Gen: Cancelled (3f9a0c1d)" },
        { GenerationState::failed, longId, "Gen: Error (3f9a0c1d)" },
        { static_cast<GenerationState> (9), {}, "Gen: Idle" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.state));
        EXPECT_EQ (formatGenerationTrace (c.state, c.id, sent, ack, done), c.expected);
    }
}
