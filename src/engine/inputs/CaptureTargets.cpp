/*
 * Works out which applications can be captured on their own. Readers take raw facts from procfs
 * and the X display, and buildTargets turns a ListingInput of sessions, windows and processes into
 * one sorted entry per application without touching the system itself, apart from the imageName
 * callback it is given. Each process is first climbed to its root, then named, then given a title.
 * Sessions are handled before windows, so a window adds an entry only for an application that no
 * session has brought in already.
 */
#include "engine/inputs/CaptureTargets.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <set>

namespace Audio::CaptureTargets
{
namespace
{
struct FriendlyName
{
    const char* executable;
    const char* name;
};

constexpr FriendlyName friendlyNames[] = {
    { "chrome.exe", "Google Chrome" },     { "msedge.exe", "Microsoft Edge" },
    { "firefox.exe", "Firefox" },          { "brave.exe", "Brave Browser" },
    { "opera.exe", "Opera" },              { "vivaldi.exe", "Vivaldi" },
    { "arc.exe", "Arc Browser" },          { "zen.exe", "Zen Browser" },
    { "spotify.exe", "Spotify" },          { "applemusic.exe", "Apple Music" },
    { "itunes.exe", "iTunes" },            { "tidal.exe", "TIDAL" },
    { "vlc.exe", "VLC Media Player" },     { "foobar2000.exe", "foobar2000" },
    { "musicbee.exe", "MusicBee" },        { "mpv.exe", "mpv" },
    { "soundcloud.exe", "SoundCloud" },    { "deezer.exe", "Deezer" },
    { "music.ui.exe", "Windows Media Player" }, { "microsoft.media.player.exe", "Windows Media Player" },
    { "discord.exe", "Discord" },          { "youtube music.exe", "YouTube Music" },
    { "qobuz.exe", "Qobuz" },              { "amazon music.exe", "Amazon Music" },
};

// An app may have a friendly name and be missing here; it is then listed only through an audio
// session, never for a window alone.
constexpr const char* knownMediaApps[] = {
    "chrome.exe",     "msedge.exe",     "firefox.exe",       "brave.exe",      "opera.exe",
    "vivaldi.exe",    "arc.exe",        "zen.exe",           "spotify.exe",    "applemusic.exe",
    "itunes.exe",     "tidal.exe",      "youtube music.exe", "soundcloud.exe", "deezer.exe",
    "vlc.exe",        "foobar2000.exe", "musicbee.exe",      "mpv.exe",        "qobuz.exe",
    "amazon music.exe", "music.ui.exe", "microsoft.media.player.exe",
};

// The tables are keyed by Windows executable names; a Linux binary matches as given or with ".exe".
juce::StringArray lookupKeys (const juce::String& executableName)
{
    // "Player" yields "player" and "player.exe", while "Player.EXE" yields "player.exe" alone.
    const auto lower = executableName.toLowerCase();
    juce::StringArray keys { lower };
    if (! lower.endsWith (".exe"))
        keys.add (lower + ".exe");
    return keys;
}

juce::String readFileText (const juce::String& path)
{
    return juce::File (path).loadFileAsString();
}

juce::String titleOf (const std::map<int, juce::String>& titles, int processId)
{
    const auto it = titles.find (processId);
    return it != titles.end() ? it->second : juce::String();
}

juce::String editTitle (const juce::String& title, const juce::String& friendly)
{
    auto edited = title;
    const auto suffix = " - " + friendly;
    // The app's own name at the end says nothing new beside the friendly name: with friendly
    // "Player", "Song - Player" becomes "Song".
    if (edited.endsWithIgnoreCase (suffix))
        edited = edited.dropLastCharacters (suffix.length());
    edited = edited.trim();
    // Titles up to 38 characters stay whole. One of 39 or more is cut to 35 plus three dots, so
    // the result is again 38 at most.
    if (edited.length() > 38)
        edited = edited.substring (0, 35) + "...";
    return edited;
}
} // namespace

ProcessSnapshot readProcessSnapshot()
{
    ProcessSnapshot snapshot;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.containsOnly ("0123456789"))
            continue;
        const int pid = name.getIntValue();
        // "pid (comm) state ppid ...": the name may hold spaces and brackets, so read after the last ')'.
        const auto stat = readFileText ("/proc/" + name + "/stat");
        const int close = stat.lastIndexOfChar (')');
        // A process can exit between the directory listing and this read; its text is then empty,
        // no bracket is found, and it is left out.
        if (close < 0)
            continue;
        // The text after the ')' starts with a blank, which would make an empty first field.
        const auto fields = juce::StringArray::fromTokens (stat.substring (close + 1).trimStart(), " ", "");
        // For "812 (my (app)) S 400 7" the fields start at "S", so index 1 is the parent, 400.
        ProcessEntry process;
        process.parentId = fields.size() > 1 ? fields[1].getIntValue() : 0;
        process.executableName = imageFileName (pid);
        // The exe link is unreadable for kernel threads and often for other users' processes, so
        // the name between the first '(' and the last ')' stands in.
        if (process.executableName.isEmpty())
            process.executableName = stat.substring (stat.indexOfChar ('(') + 1, close);
        snapshot[pid] = process;
    }
    return snapshot;
}

juce::String imageFileName (int processId)
{
    if (processId <= 0)
        return {};
    const auto link = juce::File ("/proc/" + juce::String (processId) + "/exe");
    char target[4096] = {};
    // readlink adds no terminator and returns the number of bytes, which is why the length is
    // passed on below. Zero or less means no link could be read.
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
    if (length <= 0)
        return {};
    auto path = juce::String::fromUTF8 (target, static_cast<int> (length));
    // Linux appends this mark once the running binary has been removed or replaced on disk.
    // "/opt/player (deleted)" thus still gives "player".
    path = path.upToLastOccurrenceOf (" (deleted)", false, false);
    return path.fromLastOccurrenceOf ("/", false, false);
}

std::vector<WindowTitle> readWindowTitles()
{
    std::vector<WindowTitle> titles;
    // A connection of its own, once per scan the user asks for: the engine's listing needs no window
    // of ours and may run on any thread, where the framework's connection is not to be used.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return titles;

    // True asks for existing atoms only: if no client has ever created one, the result is None,
    // and readProperty() refuses a property of None.
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    const Atom nameAtom = XInternAtom (display, "_NET_WM_NAME", True);
    const Atom utf8Atom = XInternAtom (display, "UTF8_STRING", True);
    std::set<int> seen;

    auto readProperty = [display] (Window window, Atom property, Atom type, juce::MemoryBlock& out) {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (property == None
            || XGetWindowProperty (display, window, property, 0, 4096, False, type, &actualType, &format, &count,
                                   &remaining, &data) != Success
            || data == nullptr)
            return false;
        // Xlib returns 32-bit items as an array of long, eight bytes each on 64-bit Linux, so the
        // size follows sizeof (long) and not the format.
        const auto bytes = format == 32 ? count * sizeof (long) : count * static_cast<unsigned long> (format / 8);
        out.replaceAll (data, bytes);
        XFree (data);
        return count > 0;
    };

    Window rootReturn = 0, parentReturn = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parentReturn, &children, &childCount) != 0)
    {
        for (unsigned int i = 0; i < childCount; ++i)
        {
            const auto window = children[i];
            XWindowAttributes attributes {};
            Window owner = 0;
            // A window that names an owner is a dialog or the like and is passed over, as is one
            // that is not mapped.
            if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable
                || XGetTransientForHint (display, window, &owner) != 0)
                continue;

            juce::MemoryBlock pidData, nameData;
            if (! readProperty (window, pidAtom, XA_CARDINAL, pidData) || pidData.getSize() < sizeof (long))
                continue;
            const int pid = static_cast<int> (*static_cast<const long*> (pidData.getData()));
            if (pid == 0 || seen.count (pid) != 0)
                continue;

            juce::String title;
            if (readProperty (window, nameAtom, utf8Atom, nameData))
                title = juce::String::fromUTF8 (static_cast<const char*> (nameData.getData()),
                                                static_cast<int> (nameData.getSize()));
            else if (readProperty (window, XA_WM_NAME, XA_STRING, nameData))
                title = juce::String (static_cast<const char*> (nameData.getData()), nameData.getSize());
            title = title.trim();
            if (title.isEmpty())
                continue;
            // The process is marked only after a usable title was found, so an untitled window
            // does not shut out a later titled one of the same process.
            seen.insert (pid);
            titles.push_back ({ pid, title });
        }
        if (children != nullptr)
            XFree (children);
    }
    XCloseDisplay (display);
    return titles;
}

int findRootProcess (int processId, const ProcessSnapshot& snapshot)
{
    auto current = snapshot.find (processId);
    if (current == snapshot.end())
        return processId;
    // The step limit ends the climb even if the parent links form a loop. With 20, 21 and 22 all
    // running "player" under shell 10, a start at 22 stops at 20, because the shell has another
    // name.
    for (int step = 0; step < 12; ++step)
    {
        const int parentId = current->second.parentId;
        if (parentId == 0 || parentId == current->first)
            break;
        const auto parent = snapshot.find (parentId);
        if (parent == snapshot.end()
            || parent->second.executableName.toLowerCase() != current->second.executableName.toLowerCase())
            break;
        current = parent;
    }
    return current->first;
}

juce::String friendlyAppName (const juce::String& executableName)
{
    for (const auto& key : lookupKeys (executableName))
        for (const auto& entry : friendlyNames)
            if (key == entry.executable)
                return entry.name;

    // Unknown programs get the text before the first dot with a capital: "my.tool" gives "My". A
    // name that begins with a dot has an empty stem and is returned unchanged.
    const auto stem = executableName.upToFirstOccurrenceOf (".", false, false);
    if (stem.isEmpty())
        return executableName;
    return stem.substring (0, 1).toUpperCase() + stem.substring (1);
}

bool isKnownMediaAppExecutable (const juce::String& executableName)
{
    for (const auto& key : lookupKeys (executableName))
        for (const auto* known : knownMediaApps)
            if (key == known)
                return true;
    return false;
}

juce::String makeDisplayName (const juce::String& executableName, const juce::String& title, bool compareRawTitle)
{
    const auto friendly = friendlyAppName (executableName);
    const auto edited = editTitle (title, friendly);
    // The two choices differ when the suffix is all that sets the title apart. For friendly
    // "Player" and title "Player - Player", the raw test gives "Player — Player" and the edited
    // test gives plain "Player".
    const auto& compared = compareRawTitle ? title : edited;
    if (compared.isNotEmpty() && ! compared.equalsIgnoreCase (friendly))
        return friendly + juce::String::fromUTF8 (" \xe2\x80\x94 ") + edited;
    return friendly;
}

std::vector<LoopbackCaptureTarget> buildTargets (const ListingInput& input)
{
    std::vector<LoopbackCaptureTarget> targets;
    const auto imageName = [&input] (int pid) { return input.imageName ? input.imageName (pid) : juce::String(); };
    const auto snapshotName = [&input] (int pid) {
        const auto it = input.processes.find (pid);
        return it != input.processes.end() ? it->second.executableName : juce::String();
    };
    const auto listed = [&targets] (int root) {
        return std::find_if (targets.begin(), targets.end(), [root] (const auto& t) { return t.processId == root; });
    };

    std::map<int, juce::String> titles;
    for (const auto& window : input.windows)
        if (window.processId != 0 && window.title.trim().isNotEmpty())
            titles.emplace (window.processId, window.title.trim());

    // Comparing roots as well as ids keeps out this program's helper processes that share its
    // executable.
    const int ownRoot = findRootProcess (input.ownProcessId, input.processes);

    for (const auto& session : input.sessions)
    {
        if (session.processId == 0 || session.processId == input.ownProcessId)
            continue;
        const int root = findRootProcess (session.processId, input.processes);
        if (root == input.ownProcessId || root == ownRoot)
            continue;

        // The sources are tried in turn: root in the snapshot, root by callback, the session's own
        // process, then the server's word for the binary. A session that stays nameless is
        // dropped.
        auto name = snapshotName (root);
        if (name.isEmpty())
            name = imageName (root);
        if (name.isEmpty())
            name = imageName (session.processId);
        if (name.isEmpty())
            name = session.binary;
        if (name.isEmpty() || name.equalsIgnoreCase (input.ownExecutableName) || name.equalsIgnoreCase ("svchost.exe"))
            continue;

        // Several streams of one app fold into one entry, which is active if any of them is. Name
        // and title stay those of the first stream.
        if (auto existing = listed (root); existing != targets.end())
        {
            existing->active = existing->active || session.active;
            continue;
        }

        // A window title of the root wins over one of the stream's own process, and the session's
        // title is the last resort.
        auto title = titleOf (titles, root);
        if (title.isEmpty())
            title = titleOf (titles, session.processId);
        if (title.isEmpty())
            title = session.title.trim();

        LoopbackCaptureTarget target;
        target.processId = root;
        target.executableName = name;
        target.active = session.active;
        target.displayName = makeDisplayName (name, title, true);
        targets.push_back (std::move (target));
    }

    for (const auto& window : input.windows)
    {
        if (window.processId == 0 || window.processId == input.ownProcessId)
            continue;
        const int root = findRootProcess (window.processId, input.processes);
        if (root == input.ownProcessId || root == ownRoot || listed (root) != targets.end())
            continue;
        auto name = snapshotName (root);
        if (name.isEmpty())
            name = imageName (root);
        if (! isKnownMediaAppExecutable (name))
            continue;
        LoopbackCaptureTarget target;
        target.processId = root;
        target.executableName = name;
        target.displayName = makeDisplayName (name, window.title.trim(), false);
        targets.push_back (std::move (target));
    }

    // Entries with equal activity and name keep the order in which they were added, so repeated
    // listings of the same input come out alike.
    std::stable_sort (targets.begin(), targets.end(), [] (const auto& a, const auto& b) {
        if (a.active != b.active)
            return a.active;
        return a.displayName.compareIgnoreCase (b.displayName) < 0;
    });
    return targets;
}
} // namespace Audio::CaptureTargets
