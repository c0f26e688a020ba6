/*
 * Lists the regular files below a folder and tests whether a single file lies inside it, both by
 * comparing resolved paths. The walk keeps a stack of folders still to read and a set of real
 * folders already queued, so links cannot make it loop. Each folder carries two paths: the walked
 * one is reported to the caller, the real one is used for checks. Limits either end the walk at
 * once or, for depth, skip a branch and are reported at the end.
 */
#include "ui/browser/StudioFolderWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
struct CloseDir
{
    void operator() (DIR* d) const noexcept { ::closedir (d); }
};

/** The path with every link resolved, or empty when some part of it does not exist. */
std::string realPathOf (const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, so it has to be released
    // with free.
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (path.c_str(), nullptr), &std::free);
    return resolved != nullptr ? std::string (resolved.get()) : std::string();
}

bool isWithin (const std::string& root, const std::string& real)
{
    if (root.empty() || real.empty())
        return false;

    // The test below needs a "/" right after the root's text, which a root of "/" would not find:
    // in /home that place holds "h".
    if (root == "/")
        return true;

    // The separator check keeps siblings out: /a/studio2/x begins with /a/studio but is not within
    // it.
    return real == root || (real.size() > root.size() && real.compare (0, root.size(), root) == 0 && real[root.size()] == '/');
}

struct Folder
{
    std::string path; // as walked
    std::string real;
    int depth = 0;
};
} // namespace

StudioFolderWalk::Stop StudioFolderWalk::walk (const juce::File& studioFolder, const StudioWalkLimits& limits,
                                               const std::function<bool()>& shouldStop,
                                               const std::function<void (const Found&)>& found)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto rootPath = studioFolder.getFullPathName().toStdString();
    const auto root = realPathOf (rootPath);

    // A studio folder that does not exist counts as finished, with no file reported.
    if (root.empty())
        return Stop::finished;

    std::vector<Folder> pending { { rootPath, root, 0 } };
    // Holds the root from the start, so a link back to it is not walked again.
    std::set<std::string> walked { root };
    auto stop = Stop::finished;
    int entries = 0;

    while (! pending.empty())
    {
        const auto folder = std::move (pending.back());
        pending.pop_back();

        std::unique_ptr<DIR, CloseDir> dir (::opendir (folder.path.c_str()));

        // A folder that cannot be opened is skipped and leaves the stop reason unchanged.
        if (dir == nullptr)
            continue;

        while (const auto* entry = ::readdir (dir.get()))
        {
            const std::string name (entry->d_name);

            if (name == "." || name == "..")
                continue;

            if (shouldStop != nullptr && shouldStop())
                return Stop::cancelled;

            // Counted before the entry is examined, so skipped links and special files use up the
            // limit too.
            if (++entries > limits.maxEntries)
                return Stop::count;

            if (juce::Time::getMillisecondCounterHiRes() - started > limits.maxMilliseconds)
                return Stop::time;

            const auto path = folder.path + "/" + name;
            struct stat info {};

            // lstat describes the link itself; stat would follow it and the link check below would
            // never see one.
            if (::lstat (path.c_str(), &info) != 0)
                continue;

            // The parent is already resolved, so adding the name of an entry that is not a link
            // gives a real path without another realpath call.
            std::string real = folder.real + "/" + name;

            if (S_ISLNK (info.st_mode))
            {
                // Only what the link leads to counts, and only inside the studio folder.
                real = realPathOf (path);

                // The stat call also refills info with the target's data, which the folder and
                // file tests below rely on.
                if (! isWithin (root, real) || ::stat (real.c_str(), &info) != 0)
                    continue;
            }

            if (S_ISDIR (info.st_mode))
            {
                if (walked.count (real) > 0)
                    continue;

                // With a limit of 24, files in a folder at depth 24 are still found, but its
                // subfolders are not entered. The walk goes on elsewhere, and a later count, time
                // or cancel stop replaces this reason.
                if (folder.depth + 1 > limits.maxDepth)
                {
                    stop = Stop::depth;
                    continue;
                }

                // Marked when queued, not when read, so a second route to the same folder cannot
                // queue it again meanwhile.
                walked.insert (real);
                pending.push_back ({ path, real, folder.depth + 1 });
            }
            else if (S_ISREG (info.st_mode))
            {
                Found file;
                file.file = juce::File (juce::String::fromUTF8 (path.c_str()));
                // Seconds become milliseconds; times before 1970 are negative and become 0.
                file.modifiedMs = juce::jmax ((juce::int64) 0, (juce::int64) info.st_mtime * 1000);
                file.sizeBytes = juce::jmax ((juce::int64) 0, (juce::int64) info.st_size);
                found (file);
            }
        }
    }

    return stop;
}

juce::String StudioFolderWalk::describe (Stop stop, const StudioWalkLimits& limits)
{
    switch (stop)
    {
        case Stop::depth:
            return "Folders more than " + juce::String (limits.maxDepth) + " levels deep were not searched.";
        case Stop::count:
            return "The search stopped after " + juce::String (limits.maxEntries)
                   + " files and folders; some files are not listed.";
        case Stop::time:
            // Whole seconds: 15000 gives "15 s".
            return "The search stopped after " + juce::String (limits.maxMilliseconds / 1000)
                   + " s; some files are not listed.";
        // A cancelled walk gives no message either.
        case Stop::cancelled:
        case Stop::finished:
            break;
    }

    return {};
}

bool StudioFolderWalk::isInside (const juce::File& studioFolder, const juce::File& file)
{
    const auto root = realPathOf (studioFolder.getFullPathName().toStdString());
    auto real = realPathOf (file.getFullPathName().toStdString());

    // A path that no longer resolves is rebuilt from its resolved parent. If the parent is gone
    // too, real stays empty and isWithin answers false.
    if (real.empty())
    {
        const auto parent = realPathOf (file.getParentDirectory().getFullPathName().toStdString());
        real = parent.empty() ? std::string() : parent + "/" + file.getFileName().toStdString();
    }

    // The studio folder itself is no file in it.
    return real != root && isWithin (root, real);
}
