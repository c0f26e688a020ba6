/*
 * Keeps each track's clips as a list that is replaced rather than changed in place, and turns
 * audio files into two-channel float buffers for them. An add or update first cleans the caller's
 * values, then decodes if the path calls for it, and only then enters updateClipList, which copies
 * the list under a lock, edits the copy and publishes it. Lists and audio that drop out go to
 * retireAudio. Gain is the exception: it sits in an atomic cell shared by successive copies of a
 * list, so it changes without a new one.
 */
#include "engine/tracks/AudioTrackEngine.h"

#include "dsp/AudioFileChecks.h"
#include "engine/tracks/AudioClipPlayback.h"
#include "engine/tracks/AudioTrackNode.h"
#include "util/RegularFile.h"

#include <cmath>
#include <new>

// Clip lists of the tracks and the decoding of their files into shared assets.
namespace hxv
{
namespace
{
// Longer files are cut to their first 30 minutes, not refused; at 48000 Hz that is 86,400,000
// frames.
constexpr double maxDecodedSeconds = 1800.0;
constexpr int decodeBlockFrames = 1 << 16;

double nonNegative (double v) noexcept
{
    // NaN and infinity become 0 as well, since a clamp alone would not settle a NaN.
    return std::isfinite (v) && v > 0.0 ? v : 0.0;
}

float safeGainDb (float db) noexcept
{
    return std::isfinite (db) ? juce::jlimit (-60.0f, 24.0f, db) : 0.0f;
}

/** The clamps that an added or updated clip gets; recordedBpm and the duration only on add. */
void sanitise (AudioClipInfo& info, bool adding)
{
    // Written as a negated comparison so that NaN also falls back to 120.
    if (adding && ! (info.recordedBpm > 0.0))
        info.recordedBpm = 120.0;
    info.sourceOffsetSeconds = nonNegative (info.sourceOffsetSeconds);
    info.startBeats = nonNegative (info.startBeats);
    info.fadeInSeconds = nonNegative (info.fadeInSeconds);
    info.fadeOutSeconds = nonNegative (info.fadeOutSeconds);
    info.gainDb = safeGainDb (info.gainDb);

    sanitizeLoopRange (info.loopStartFrac, info.loopEndFrac);
    // A loop of at most 0.5 % of the range is taken as no loop: 0.500 to 0.504 becomes the full 0
    // to 1. This runs after sanitizeLoopRange, on the values it leaves.
    if (info.loopEndFrac <= info.loopStartFrac + 0.005f)
    {
        info.loopStartFrac = 0.0f;
        info.loopEndFrac = 1.0f;
    }
}

/** The file name without its extension, for either kind of separator. */
juce::String nameFromPath (const juce::String& path)
{
    // Without a separator both searches give -1, and the substring from 0 is the whole text.
    const int slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    auto name = path.substring (slash + 1);
    const int dot = name.lastIndexOfChar ('.');
    // Only the last extension goes, so "kick.v2.wav" gives "kick.v2". A dot in first place is
    // kept, because cutting there would leave an empty name.
    return dot > 0 ? name.substring (0, dot) : name;
}

bool isDecodable (const juce::String& path)
{
    // Looks at the text of the path alone; whether the file exists and can be read is found out in
    // decodeAudioFile.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path);
}

std::shared_ptr<std::atomic<float>> newGainCell (float db)
{
    return std::make_shared<std::atomic<float>> (db);
}

bool holdsSamples (const std::shared_ptr<AudioTrackEngine::DecodedAudioAsset>& asset)
{
    return asset != nullptr && asset->buffer != nullptr && asset->lengthSamples > 0;
}
} // namespace

//==============================================================================
std::shared_ptr<AudioTrackEngine::DecodedAudioAsset> AudioTrackEngine::decodeAudioFile (
    const juce::String& path, juce::AudioFormatManager* formats, juce::String* error)
{
    // Each refusal goes through here: the reason is written only if the caller asked for it, and
    // the empty pointer is the sign of failure.
    const auto fail = [error] (const juce::String& why) -> std::shared_ptr<DecodedAudioAsset>
    {
        if (error != nullptr)
            *error = why;
        return {};
    };

    if (! isDecodable (path))
        return fail ("Not an absolute file path: " + path);
    const juce::File file (path);
    if (file.isDirectory())
        return fail ("A folder is not an audio file: " + path);
    // The reason only counts for a file that exists; a missing one goes on and is refused when no
    // reader can be made for it.
    if (const auto reason = util::notARegularFile (file); file.exists() && reason.isNotEmpty())
        return fail ("Not an audio file (" + reason + "): " + path);

    // The engine's own format manager is shared, so it is used under decodeLock, held until the
    // function returns. A caller that passes its own manager takes no lock here and so does not
    // wait for other decodes. The pointer makes the lock optional, and being declared before the
    // reader it is released after the reader is gone.
    std::unique_ptr<juce::ScopedLock> engineFormats;
    if (formats == nullptr)
    {
        engineFormats = std::make_unique<juce::ScopedLock> (decodeLock);
        formats = &formatManager;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats->createReaderFor (file));
    if (reader == nullptr)
        return fail ("Not a readable audio file: " + path);
    if (reader->lengthInSamples <= 0 || ! (reader->sampleRate > 0.0) || reader->numChannels < 1)
        return fail ("The audio file holds no samples: " + path);

    // A crafted header may claim gigabytes that a file of its size cannot hold.
    if (! dsp::declaredLengthFitsFile (*reader, file.getSize()))
        return fail ("The audio file's header claims more audio than the file holds: " + path);

    // The frame count must also fit an int, because buffer sizes and positions are ints from here
    // on.
    const auto frames = juce::jmin (reader->lengthInSamples, (juce::int64) std::floor (reader->sampleRate * maxDecodedSeconds));
    if (frames <= 0 || frames > std::numeric_limits<int>::max())
        return fail ("The audio file is too long: " + path);

    // Decoded a block at a time into a buffer that grows with what was decoded, so memory follows
    // the audio the file really holds rather than what its header claims.
    auto asset = std::make_shared<DecodedAudioAsset>();
    const bool mono = reader->numChannels == 1;
    int decoded = 0;
    try
    {
        asset->buffer = std::make_shared<juce::AudioBuffer<float>> (2, (int) juce::jmin (frames, (juce::int64) decodeBlockFrames));

        while (decoded < (int) frames)
        {
            const auto block = (int) juce::jmin ((juce::int64) decodeBlockFrames, frames - decoded);

            // Doubling keeps the number of copies low, and the frame count caps it. For 150000
            // frames the buffer goes from 65536 to 131072 and then to 150000. The first true keeps
            // what is already decoded.
            if (decoded + block > asset->buffer->getNumSamples())
                asset->buffer->setSize (2, (int) juce::jmin (frames, (juce::int64) asset->buffer->getNumSamples() * 2),
                                        true, false, true);

            // A mono file is read as left only; of a file with more than two channels, the first
            // two are used.
            if (! reader->read (asset->buffer.get(), decoded, block, decoded, true, ! mono))
                return fail ("The audio file could not be read: " + path);

            decoded += block;
        }
    }
    catch (const std::bad_alloc&)
    {
        return fail ("Not enough memory to decode " + path);
    }

    // The buffer has two channels whatever the source, so the left is copied to the right;
    // numChannels still reports 1 for such a file.
    if (mono)
        asset->buffer->copyFrom (1, 0, *asset->buffer, 0, 0, (int) frames);

    asset->sampleRate = reader->sampleRate;
    asset->lengthSamples = (int) frames;
    asset->numChannels = mono ? 1 : 2;
    return asset;
}

//==============================================================================
void AudioTrackEngine::updateClipList (TrackNode& track, const std::function<bool (std::vector<ClipEntry>&)>& edit)
{
    // The lock spans copy, edit and publish. Two edits that copied the same list would otherwise
    // each publish, and the later one would undo the earlier. Readers go on using the list they
    // fetched.
    const juce::ScopedLock sl (clipEditLock);
    auto copy = std::make_shared<TrackNode::ClipList> (*track.getClipList());
    // An edit that returns false changes nothing: the copy is dropped and the current list stays.
    if (edit (*copy))
        retireAudio (track.setClipList (std::move (copy)));
}

// Adds a clip, or replaces the one that already has this id. Returns the id, made here if the
// caller gave none, or an empty string if the track does not exist. A file that fails to decode
// does not stop the add; a new clip is then listed without audio.
juce::String AudioTrackEngine::addClip (int trackId, const AudioClipInfo& in, juce::AudioFormatManager* formats)
{
    auto track = findTrack (trackId);
    if (track == nullptr)
        return {};

    AudioClipInfo info = in;
    if (info.clipId.isEmpty())
        info.clipId = makeClipId();
    sanitise (info, true);

    std::shared_ptr<DecodedAudioAsset> asset;
    for (const auto& entry : *track->getClipList())
        if (entry.info.clipId == info.clipId && entry.asset != nullptr)
        {
            // An empty or unchanged path means the same audio, so the asset is shared and the file
            // is not decoded again.
            if (info.path.isEmpty() || isSamePath (entry.info.path, info.path))
                asset = entry.asset;
            break;
        }

    // Decoded before updateClipList is entered, so that a long file does not hold up other clip
    // edits.
    if (asset == nullptr && isDecodable (info.path))
        asset = decodeAudioFile (info.path, formats);

    // Fills in a missing duration with what is left after the offset: 480000 samples at 48000 Hz
    // with an offset of 2 s give 8 s.
    if (holdsSamples (asset) && info.durationSeconds <= 0.0)
        info.durationSeconds = juce::jmax (asset->lengthSamples / asset->sampleRate - info.sourceOffsetSeconds, 0.0);
    if (info.name.isEmpty() && info.path.isNotEmpty())
        info.name = nameFromPath (info.path);

    updateClipList (*track, [&] (std::vector<ClipEntry>& list)
    {
        auto found = std::find_if (list.begin(), list.end(), [&] (const ClipEntry& e) { return e.info.clipId == info.clipId; });
        if (found == list.end())
        {
            ClipEntry entry;
            entry.info = info;
            entry.asset = asset;
            entry.gainCell = newGainCell (info.gainDb);
            list.push_back (std::move (entry));
            return true;
        }

        const auto oldPath = found->info.path;
        found->info = info;
        if (asset != nullptr)
        {
            // Only audio that is really replaced is retired; a reused asset is still in use by
            // this entry.
            if (found->asset != asset)
                retireAudio (found->asset);
            found->asset = asset;
        }
        else if (found->asset != nullptr && oldPath.isNotEmpty() && ! juce::File::isAbsolutePath (info.path))
        {
            // The entry still holds its old audio, so it keeps the path that audio came from.
            found->info.path = oldPath;
        }

        if (found->gainCell == nullptr)
            found->gainCell = newGainCell (info.gainDb);
        else
            found->gainCell->store (info.gainDb);
        return true;
    });

    return info.clipId;
}

// Changes an existing clip and never adds one: false means the track or the id was not found. The
// file is decoded again only when the new path is absolute and differs from the clip's present
// one.
bool AudioTrackEngine::updateClip (int trackId, const AudioClipInfo& in)
{
    auto track = findTrack (trackId);
    if (track == nullptr || in.clipId.isEmpty())
        return false;

    AudioClipInfo info = in;
    sanitise (info, false);

    std::shared_ptr<DecodedAudioAsset> decoded;
    bool needDecode = false;
    for (const auto& entry : *track->getClipList())
        if (entry.info.clipId == info.clipId)
        {
            needDecode = isDecodable (info.path) && ! isSamePath (entry.info.path, info.path);
            break;
        }
    if (needDecode)
        decoded = decodeAudioFile (info.path);

    bool found = false;
    updateClipList (*track, [&] (std::vector<ClipEntry>& list)
    {
        auto entry = std::find_if (list.begin(), list.end(), [&] (const ClipEntry& e) { return e.info.clipId == info.clipId; });
        if (entry == list.end())
            return false;

        // Set inside the edit, because the clip may have been removed while the file was being
        // decoded.
        found = true;
        const auto oldPath = entry->info.path;
        entry->info = info;
        if (entry->gainCell == nullptr)
            entry->gainCell = newGainCell (info.gainDb);
        else
            entry->gainCell->store (info.gainDb);

        if (decoded != nullptr)
        {
            retireAudio (entry->asset);
            entry->asset = decoded;
        }
        else if (entry->asset != nullptr && oldPath.isNotEmpty() && (needDecode || ! isDecodable (info.path)))
        {
            // A file that does not decode, or a path that names none, keeps the audio the clip has.
            entry->info.path = oldPath;
        }
        return true;
    });
    return found;
}

bool AudioTrackEngine::removeClip (int trackId, const juce::String& clipId)
{
    auto track = findTrack (trackId);
    if (track == nullptr || clipId.isEmpty())
        return false;

    bool removed = false;
    updateClipList (*track, [&] (std::vector<ClipEntry>& list)
    {
        // Goes through the whole list, so duplicates of the id are removed too. If none matches,
        // the edit returns false and no new list is published.
        for (auto it = list.begin(); it != list.end();)
        {
            if (it->info.clipId != clipId)
            {
                ++it;
                continue;
            }
            retireAudio (it->asset);
            it = list.erase (it);
            removed = true;
        }
        return removed;
    });
    return removed;
}

bool AudioTrackEngine::setClipGainDb (int trackId, const juce::String& clipId, float gainDb)
{
    auto track = findTrack (trackId);
    if (track == nullptr)
        return false;
    for (const auto& entry : *track->getClipList())
        if (entry.info.clipId == clipId && entry.gainCell != nullptr)
        {
            // Writes to the shared cell only; info.gainDb in the list keeps its old value, which
            // is why getClips reads the cell.
            entry.gainCell->store (safeGainDb (gainDb));
            return true;
        }
    return false;
}

// The index is tried as a numeric clip id first and as a list position second. With the ids "7"
// and "3", index 3 picks the second clip by id, and index 1 picks it by position.
bool AudioTrackEngine::setClipGainDbAt (int trackId, int index, float gainDb)
{
    auto track = findTrack (trackId);
    if (track == nullptr || index < 0)
        return false;

    // Kept in a local because chosen points into this list, which another edit may replace
    // meanwhile.
    const auto clips = track->getClipList();
    const ClipEntry* chosen = nullptr;
    for (const auto& entry : *clips)
    {
        const auto& id = entry.info.clipId;
        // Ten digits are enough for the largest int and keep the 64-bit parse from overflowing.
        if (id.isNotEmpty() && id.containsOnly ("0123456789") && id.length() <= 10
            && id.getLargeIntValue() <= std::numeric_limits<int>::max() && id.getLargeIntValue() == index)
        {
            chosen = &entry;
            break;
        }
    }
    if ((chosen == nullptr || chosen->gainCell == nullptr) && index < (int) clips->size())
        chosen = &(*clips)[(size_t) index];

    if (chosen == nullptr || chosen->gainCell == nullptr)
        return false;
    chosen->gainCell->store (safeGainDb (gainDb));
    return true;
}

std::vector<AudioClipInfo> AudioTrackEngine::getClips (int trackId) const
{
    std::vector<AudioClipInfo> result;
    if (auto track = findTrack (trackId))
        for (const auto& entry : *track->getClipList())
        {
            result.push_back (entry.info);
            if (entry.gainCell != nullptr)
                result.back().gainDb = entry.gainCell->load();
        }
    return result;
}

bool AudioTrackEngine::getClipAsset (int trackId, const juce::String& clipId, DecodedAudioAsset& out) const
{
    if (auto track = findTrack (trackId))
        for (const auto& entry : *track->getClipList())
            if (entry.info.clipId == clipId && holdsSamples (entry.asset))
            {
                // Copies the small struct; the samples stay shared through its buffer pointer, so
                // the caller must not alter them.
                out = *entry.asset;
                return true;
            }
    return false;
}

// Works on values alone and touches no track, so the caller has to apply both halves. With a start
// at beat 4, a split at beat 8 and 120 BPM, the cut is 2 s in: a 5 s clip gives 2 s and 3 s, and
// the right half reads its file from 2 s further on.
ClipSplitResult AudioTrackEngine::splitClip (const AudioClipInfo& info, double splitBeat, double bpm, double minLength)
{
    bpm = bpm <= 0.0 || ! std::isfinite (bpm) ? 120.0 : juce::jlimit (20.0, 320.0, bpm);
    minLength = juce::jmax (minLength, 0.005);
    const double at = (splitBeat - info.startBeats) * 60.0 / bpm;
    const double rest = info.durationSeconds - at;

    ClipSplitResult result;
    // The negated comparisons also refuse a NaN position or duration; ok then keeps its default.
    if (! (at >= minLength) || ! (rest >= minLength))
        return result;

    result.left = info;
    result.left.durationSeconds = at;
    result.left.fadeInSeconds = juce::jlimit (0.0, at, info.fadeInSeconds);
    // No fades at the cut, so that the halves join without a dip. The left half keeps the clip id
    // and the right one has a new id.
    result.left.fadeOutSeconds = 0.0;

    result.right = info;
    result.right.clipId = makeClipId();
    result.right.startBeats = splitBeat;
    result.right.sourceOffsetSeconds = juce::jmax (info.sourceOffsetSeconds, 0.0) + at;
    result.right.durationSeconds = rest;
    result.right.fadeInSeconds = 0.0;
    result.right.fadeOutSeconds = juce::jlimit (0.0, rest, info.fadeOutSeconds);
    result.ok = true;
    return result;
}
} // namespace hxv
