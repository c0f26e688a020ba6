/*
 * Walks a pack folder tree in three ways: to list its instruments and samples as catalogue items,
 * to copy it, and to reduce it to a newest time and a file count. The recursive walks share
 * listFolder, which drops skipped names, and a WalkPath that holds the folders from the root down
 * to the current one. The public functions put the root on that path first, and each subfolder is
 * then bracketed by enter and leave. Cancelling is checked on entering a folder, while files are
 * counted one by one. The text helpers turn stems into note numbers and relative paths into
 * repeatable ids.
 */
#include "library/PackFolderScan.h"

#include "library/InstrumentClassification.h"
#include "library/InstrumentNameWords.h"
#include "util/Utf8Text.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace hxv
{
namespace
{
// With times requested, fileTimesMs runs parallel to files; otherwise it stays empty.
struct Listing
{
    std::vector<juce::File> files, folders;
    std::vector<juce::int64> fileTimesMs;
};

/** The modification time in whole milliseconds; the framework's file times keep whole seconds only
    here, so a change within a second would be missed. 0 when it cannot be read. */
juce::int64 modificationTimeMs (const juce::File& file)
{
    struct stat info {};
    // stat follows links, so a linked file or folder reports the time of its target.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

/** One listing per folder gives files, subfolders and the files' times. Skipped names are left out. */
Listing listFolder (const juce::File& folder, bool wantTimes)
{
    Listing listing;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName();

        if (entry.isDirectory())
        {
            if (! isSkippedFolderName (name))
                listing.folders.push_back (file);
        }
        else if (! isSkippedFileName (name))
        {
            listing.files.push_back (file);
            if (wantTimes)
                listing.fileTimesMs.push_back (modificationTimeMs (file));
        }
    }

    return listing;
}

// A directory is listed in no defined order, so the scan sorts by name, ignoring case, before it
// appends items.
void sortByName (std::vector<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareIgnoreCase (b.getFileName()) < 0; });
}

// The error_code overload turns a path that cannot be resolved, such as a dangling link, into an
// empty string instead of an exception.
std::string canonicalText (const juce::File& folder)
{
    std::error_code error;
    const auto path = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? std::string() : path.string();
}

/** The canonical paths of the folders being walked, so that a link back into one of them (or to a
    folder that cannot be resolved) is not followed: two such links would otherwise multiply the
    walk level by level. */
class WalkPath
{
public:
    // Only links are compared with the path, because a real subfolder cannot be its own ancestor;
    // real folders are still pushed so that later links can be recognised. With "a" being walked,
    // a link "a/b/loop" to "a" is refused. Two links side by side to one outside folder are both
    // followed, as the first has been left by the time the second is entered.
    bool enter (const juce::File& folder)
    {
        if (folder.isSymbolicLink())
        {
            const auto target = canonicalText (folder);
            if (target.empty() || std::find (stack.begin(), stack.end(), target) != stack.end())
                return false;
            stack.push_back (target);
        }
        else
        {
            stack.push_back (canonicalText (folder));
        }

        return true;
    }

    // Pairs with an enter that returned true. A refused enter pushed nothing, so a call after it
    // would remove an ancestor and let links back to that folder through.
    void leave() { stack.pop_back(); }

private:
    std::vector<std::string> stack;
};

bool hasExtension (const juce::File& file, std::initializer_list<const char*> extensions)
{
    // The extension comes with its dot, so the wanted ones must be written with theirs.
    const auto ext = file.getFileExtension();
    for (auto* wanted : extensions)
        if (ext.equalsIgnoreCase (wanted))
            return true;
    return false;
}

bool isAsciiLetterNote (juce::juce_wchar c) { return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }

bool isNoteToken (const juce::String& token)
{
    const int length = token.length();

    // A number needs exactly three digits, so a take number such as "12" is no note, and the range
    // turns away "007" and "808".
    if (length == 3 && token.containsOnly ("0123456789"))
    {
        const int value = token.getIntValue();
        return value >= 24 && value <= 108;
    }

    if (length < 2 || length > 3 || ! isAsciiLetterNote (token[0]))
        return false;

    // The octave is a single digit straight after the letter or the accidental, so "C4" and "Bb2"
    // pass while "C10" does not.
    int digitAt = 1;
    if (length == 3)
    {
        if (! juce::String ("#bBsS").containsChar (token[1]))
            return false;
        digitAt = 2;
    }

    return juce::CharacterFunctions::isDigit (token[digitAt]);
}

/** The MIDI note of a token that passes isNoteToken: "C3" is 60, as the engine reads a sample's
    name, "Db3" 61, and "060" 60. */
int noteNumberOfToken (const juce::String& token)
{
    if (token.containsOnly ("0123456789"))
        return token.getIntValue();

    // Indexed by letter minus 'A', which stays inside the table only because isNoteToken has
    // admitted nothing but A to G.
    static constexpr int pitchClasses[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    const auto letter = juce::CharacterFunctions::toUpperCase (token[0]);
    int note = pitchClasses[letter - 'A'];
    int digitAt = 1;

    if (token.length() == 3)
    {
        // The step may leave the octave, and the sum below absorbs it: "Cb3" is 60 - 1 = 59 and
        // "B#2" is 48 + 12 = 60.
        note += juce::String ("#sS").containsChar (token[1]) ? 1 : -1;
        digitAt = 2;
    }

    const int octave = token[digitAt] - '0';
    // Octave n starts at (n + 2) * 12, so "F#2" is 48 + 6 = 54. "G8" is exactly 127, and higher
    // names are clamped to it.
    return juce::jlimit (0, 127, (octave + 2) * 12 + note);
}

// The state one scan shares across its recursion. It is filled by aggregate initialisation in
// scanPackFolder, so the order of the members matters, and control is a reference that must
// outlive the scan.
struct ScanContext
{
    juce::File root;
    juce::String packName;
    const FolderWalkControl& control;
    std::vector<InstrumentCatalogItem> items;
    WalkPath path;
};

void makeScannedItem (ScanContext& context, const juce::File& source, const juce::String& kind,
                      const juce::String& programType)
{
    // The root itself becomes an item when it is a folder of note-named samples; "." then stands
    // for its path.
    const auto relative = source == context.root ? juce::String (".")
                                                 : source.getRelativePathFrom (context.root).replaceCharacter ('\\', '/');
    const auto names = classifySampleSource (source, context.root, programType);

    InstrumentCatalogItem item;
    item.id = makeCatalogItemId (kind, context.packName, relative);
    item.display_name = names.displayName;
    item.family = names.family;
    item.canonical_role = names.canonicalRole;
    item.pack_name = context.packName;
    item.source_type = kind;
    item.path = source.getFullPathName().replaceCharacter ('\\', '/');
    item.tags = names.tags;
    addTag (item.tags, kind);
    context.items.push_back (std::move (item));
}

// parentDefinesInstruments speaks of the folder directly above only: each level passes its own
// finding down, not the one it was given.
void scanFolder (ScanContext& context, const juce::File& folder, int depth, bool parentDefinesInstruments)
{
    if (depth > maxPackFolderDepth || context.control.cancelled() || ! folder.isDirectory())
        return;

    auto listing = listFolder (folder, false);
    sortByName (listing.files);

    std::vector<juce::File> programs, sfzFiles, soundFonts, audio;
    for (const auto& file : listing.files)
    {
        context.control.countFile();

        if (hasExtension (file, { ".xpm" })) programs.push_back (file);
        else if (hasExtension (file, { ".sfz" })) sfzFiles.push_back (file);
        else if (hasExtension (file, { ".sf2" })) soundFonts.push_back (file);
        else if (hasExtension (file, { ".wav", ".flac", ".aif", ".aiff" })) audio.push_back (file);
    }

    for (const auto& file : programs)
        makeScannedItem (context, file, "xpm", readXpmProgramType (file));
    for (const auto& file : sfzFiles)
        makeScannedItem (context, file, "sfz", {});
    for (const auto& file : soundFonts)
        makeScannedItem (context, file, "sf2", {});

    // SoundFonts do not count here, since they carry their samples inside the file; loose audio
    // beside them is still listed.
    const bool definesInstruments = ! programs.empty() || ! sfzFiles.empty();
    const auto name = folder.getFileName();
    // Audio in such a folder is taken as material of the programs or SFZ files one level up, so it
    // gets no items of its own.
    const bool sampleFolderOfParent = parentDefinesInstruments
                                      && (name.equalsIgnoreCase ("samples") || name.equalsIgnoreCase ("wav")
                                          || name.equalsIgnoreCase ("audio"));

    if (! audio.empty() && ! definesInstruments && ! sampleFolderOfParent)
    {
        const auto noteNamed = std::count_if (audio.begin(), audio.end(), [] (const juce::File& file)
                                              { return isNoteNamedStem (file.getFileNameWithoutExtension()); });

        // At least seven files, 60 percent or more of them note-named, become one instrument. Of
        // 10 files, 6 are enough (60 >= 60) and 5 are not. Multiplying both sides avoids a rounded
        // division.
        if (audio.size() >= 7 && noteNamed * 10 >= (long) audio.size() * 6)
            makeScannedItem (context, folder, "multisample_folder", {});
        else
            for (const auto& file : audio)
                makeScannedItem (context, file, "audio", {});
    }

    // The next level would return at once, so stopping here spares the sorting and the resolving
    // of links.
    if (depth == maxPackFolderDepth)
        return;

    sortByName (listing.folders);
    for (const auto& sub : listing.folders)
    {
        if (! context.path.enter (sub))
            continue;
        scanFolder (context, sub, depth + 1, definesInstruments);
        context.path.leave();
    }
}

bool copyFolder (const juce::File& source, const juce::File& destination, int depth, const FolderWalkControl& control,
                 WalkPath& path)
{
    // Too deep a tree or a cancelled walk is a failure here, unlike in the scan, so that the
    // caller does not take part of a tree for the whole. A cancel that arrives later lets the
    // files of the current folder finish first.
    if (depth > maxPackFolderDepth || control.cancelled() || ! source.isDirectory())
        return false;

    if (! destination.isDirectory() && ! destination.createDirectory())
        return false;

    // The names listFolder skips, such as "._Kick.wav" or "_Archive", are therefore missing from
    // the copy without making it fail.
    const auto listing = listFolder (source, false);

    for (const auto& file : listing.files)
    {
        control.countFile();
        if (! file.copyFileTo (destination.getChildFile (file.getFileName())))
            return false;
    }

    for (const auto& sub : listing.folders)
    {
        // A refused link is passed over and does not fail the copy.
        if (! path.enter (sub))
            continue;
        const bool copied = copyFolder (sub, destination.getChildFile (sub.getFileName()), depth + 1, control, path);
        // Leaving comes before the result is looked at, so the path stays balanced on failure too.
        path.leave();
        if (! copied)
            return false;
    }

    return true;
}

void fingerprintFolder (const juce::File& folder, int depth, FolderFingerprint& print, const FolderWalkControl& control,
                        WalkPath& path)
{
    if (depth > maxPackFolderDepth || control.cancelled() || ! folder.isDirectory())
        return;

    // The product fits 64 bits: a present-day time of about 1.7e12 ms becomes 1.7e18 ns, below the
    // limit of 9.2e18. An unreadable time is 0 and cannot replace a later one.
    const auto takeTime = [&print] (juce::int64 ms)
    { print.newestModificationNs = std::max (print.newestModificationNs, ms * 1000000); };

    // Renaming a file changes neither the count nor the file's own time, but it normally updates
    // its folder's, so the folder's time is taken as well.
    takeTime (modificationTimeMs (folder));
    // No sorting is needed, as a maximum and a count do not depend on order.
    const auto listing = listFolder (folder, true);

    for (const auto ms : listing.fileTimesMs)
    {
        control.countFile();
        ++print.fileCount;
        takeTime (ms);
    }

    if (depth == maxPackFolderDepth)
        return;

    for (const auto& sub : listing.folders)
    {
        if (! path.enter (sub))
            continue;
        fingerprintFolder (sub, depth + 1, print, control, path);
        path.leave();
    }
}
} // namespace

bool isSkippedFolderName (const juce::String& name)
{
    return name.isEmpty() || name.startsWithChar ('.') || name.startsWithChar ('_') || name.equalsIgnoreCase ("__MACOSX")
           || name.equalsIgnoreCase (".git");
}

bool isSkippedFileName (const juce::String& name) { return name.startsWithChar ('.'); }

// Tokens are tried from the left, so "Piano_C4 soft" gives 72 and "A1_C4" gives 45. The result -1
// cannot be confused with a note, which lies between 0 and 127.
int noteNumberOfStem (const juce::String& stem)
{
    auto tokens = juce::StringArray::fromTokens (stem, "_- ", {});
    tokens.trim();
    tokens.removeEmptyStrings();

    for (const auto& token : tokens)
        if (isNoteToken (token))
            return noteNumberOfToken (token);

    return -1;
}

bool isNoteNamedStem (const juce::String& stem) { return noteNumberOfStem (stem) >= 0; }

juce::String readXpmProgramType (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    juce::MemoryBlock head;
    stream.readIntoMemoryBlock (head, 2048);
    if (head.getSize() == 0)
        return {};

    // The first 2048 bytes may end inside a character: read such a head byte by byte.
    const auto text = util::textFromBytes (head.getData(), head.getSize(), util::BadUtf8::readAsLatin1).value_or (juce::String());

    // The head may stop in the middle of the document and then would not parse as XML, so the text
    // is searched instead. A Program element with type="Drum" gives Drum; one whose closing
    // bracket lies beyond the head gives an empty string.
    const int programAt = text.indexOfIgnoreCase ("<Program");
    if (programAt < 0)
        return {};
    const int endAt = text.indexOfChar (programAt, '>');
    if (endAt < 0)
        return {};

    const auto element = text.substring (programAt, endAt + 1);
    const int typeAt = element.indexOfIgnoreCase ("type=");
    if (typeAt < 0)
        return {};
    const int open = element.indexOfChar (typeAt, '"');
    const int close = open < 0 ? -1 : element.indexOfChar (open + 1, '"');
    if (close < 0)
        return {};

    return element.substring (open + 1, close).trim();
}

// "Lo-Fi Keys (2)" becomes "lo_fi_keys_2". Runs of separators are not merged, so "A - B" becomes
// "a___b".
juce::String makeIdSlug (const juce::String& text)
{
    juce::String slug;
    for (auto c : text.toLowerCase())
    {
        if (c == ' ' || c == '-' || c == '/')
            c = '_';
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
            slug += juce::String::charToString (c);
    }
    return slug;
}

juce::String hashHex8 (const juce::String& text)
{
    juce::uint32 hash = 2166136261u;
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended
        // and flip the upper 24 bits too. The multiplication relies on unsigned wrap-around.
        hash ^= (juce::uint8) *p;
        hash *= 16777619u;
    }
    // Widening the unsigned value keeps it positive, so at most eight digits come out; the padding
    // restores leading zeros.
    return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 8);
}

// Kind "sfz", pack "Soul Keys" and path "Pianos/Grand.sfz" give "sfz:soul_keys:grand:" and eight
// hex digits. The path is lower-cased and its slashes unified first, so neither difference changes
// the id.
juce::String makeCatalogItemId (const juce::String& kind, const juce::String& packName, const juce::String& relativePath)
{
    const auto packPart = makeIdSlug (packName).substring (0, 24);
    const auto rel = relativePath.replaceCharacter ('\\', '/').toLowerCase();
    const auto last = rel.fromLastOccurrenceOf ("/", false, false);
    const int dot = last.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? last.substring (0, dot) : last;
    const auto namePart = makeIdSlug (stem).substring (0, 24);

    auto id = kind + ":" + packPart;
    // The path "." has an empty slug, so the id of a root folder is kind:pack:hash.
    if (namePart.isNotEmpty())
        id << ":" << namePart;
    // The hash covers the whole relative path, which tells apart files of the same stem in
    // different folders or with different extensions.
    return id + ":" + hashHex8 (kind + ":" + packPart + ":" + rel);
}

std::vector<InstrumentCatalogItem> scanPackFolder (const juce::File& root, const juce::String& packName,
                                                   const FolderWalkControl& control)
{
    ScanContext context { root, packName, control, {}, {} };
    // The root goes on the path first, so that a link further down pointing back to it is refused.
    if (root.isDirectory() && context.path.enter (root))
        scanFolder (context, root, 0, false);
    // A member is not moved implicitly on return, so without std::move the whole list would be
    // copied.
    return std::move (context.items);
}

bool copyPackFolder (const juce::File& source, const juce::File& destination, const FolderWalkControl& control)
{
    WalkPath path;
    return source.isDirectory() && path.enter (source) && copyFolder (source, destination, 0, control, path);
}

// A missing folder gives the default print, time 0 and no files. A cancelled walk gives a partial
// one, so a difference from an earlier print then proves no change.
FolderFingerprint computeFolderFingerprint (const juce::File& folder, const FolderWalkControl& control)
{
    FolderFingerprint print;
    WalkPath path;
    if (folder.isDirectory() && path.enter (folder))
        fingerprintFolder (folder, 0, print, control, path);
    return print;
}
} // namespace hxv
