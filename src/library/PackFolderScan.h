#pragma once

#include "library/InstrumentCatalogItem.h"

#include <atomic>
#include <vector>

namespace hxv
{
/** Newest modification time and file count of a pack folder tree. */
struct FolderFingerprint
{
    /** Nanoseconds since 1970 at millisecond resolution; 0 when nothing could be read. */
    juce::int64 newestModificationNs = 0;
    int fileCount = 0;

    bool operator== (const FolderFingerprint& other) const noexcept
    {
        return newestModificationNs == other.newestModificationNs && fileCount == other.fileCount;
    }
    bool operator!= (const FolderFingerprint& other) const noexcept { return ! operator== (other); }
};

/** What a walk running on another thread watches and reports: it stops early once cancel is set,
    and counts the files it has looked at. Either pointer may be null. */
struct FolderWalkControl
{
    const std::atomic<bool>* cancel = nullptr;
    std::atomic<int>* filesSeen = nullptr;

    bool cancelled() const noexcept { return cancel != nullptr && cancel->load (std::memory_order_relaxed); }
    void countFile() const noexcept
    {
        if (filesSeen != nullptr)
            filesSeen->fetch_add (1, std::memory_order_relaxed);
    }
};

/** Folders below this depth are never visited by the walks. */
constexpr int maxPackFolderDepth = 16;

/** Empty names and names beginning with '.' or '_' (".git", "__MACOSX", "_Archive"). */
bool isSkippedFolderName (const juce::String& name);
/** Names beginning with '.' ("._Kick.wav"). */
bool isSkippedFileName (const juce::String& name);

/** A token such as "C4", "F#2", "Db3" or "060" (24 to 108) among the stem's '_', '-' and ' '
    separated tokens. */
bool isNoteNamedStem (const juce::String& stem);

/** The MIDI note of the stem's first such token, C3 being 60 as for a single sample; -1 when there
    is none. */
int noteNumberOfStem (const juce::String& stem);

/** The type attribute of the Program element within the file's first 2048 bytes, else empty. */
juce::String readXpmProgramType (const juce::File& file);

/** Lower case, ' ', '-' and '/' turned into '_', every character but a-z, 0-9 and '_' dropped. */
juce::String makeIdSlug (const juce::String& text);
/** 32-bit FNV-1a of the UTF-8 bytes as eight lower-case hex digits. */
juce::String hashHex8 (const juce::String& text);
/** kind:pack[:name]:hash, from the kind, the pack name and the path relative to the pack root. */
juce::String makeCatalogItemId (const juce::String& kind, const juce::String& packName, const juce::String& relativePath);

/** The items of one pack, depth first: per folder its MPC programs, SFZ and SoundFont files, then
    its audio files (or one item for a folder of note-named samples), then its subfolders in name
    order. Links that lead back to a folder being walked are not followed. A cancelled walk returns
    what it found so far. Any thread. */
std::vector<InstrumentCatalogItem> scanPackFolder (const juce::File& root, const juce::String& packName,
                                                   const FolderWalkControl& control = {});

/** Copies the tree file by file, replacing files of the same name and keeping others; false at the
    first failure (what was copied stays) and for a folder more than 16 levels below the source. */
bool copyPackFolder (const juce::File& source, const juce::File& destination, const FolderWalkControl& control = {});

FolderFingerprint computeFolderFingerprint (const juce::File& folder, const FolderWalkControl& control = {});
} // namespace hxv
