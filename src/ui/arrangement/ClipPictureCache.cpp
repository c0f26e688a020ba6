/*
 * Decides whether a clip can be copied from a stored picture or has to be painted, and prepares
 * and prunes those pictures. Each entry moves from seen to wanted to pictured: entryToPicture()
 * makes the first two steps, and buildWanted() the last, using preparePicture() for the image. A
 * changed key sends the entry back to seen.
 */
#include "ui/arrangement/ClipPictureCache.h"

#include "util/ThreadChecks.h"

namespace UI
{
// Floats are compared exactly, since a tiny move can change pixels. A field added to Key must be
// compared here too, or a clip would keep showing a picture drawn from the old value.
bool ClipPictureCache::Key::operator== (const Key& o) const noexcept
{
    return bounds == o.bounds && background == o.background && base == o.base && bodyAlpha == o.bodyAlpha
           && selected == o.selected && trackSelected == o.trackSelected
           && muted == o.muted && pixelsPerBeat == o.pixelsPerBeat && notesVersion == o.notesVersion
           && gridPixelsPerSecond == o.gridPixelsPerSecond && gridBeatSeconds == o.gridBeatSeconds && label == o.label;
}

ClipPictureCache::Entry* ClipPictureCache::entryToPicture (const juce::String& clipId, const Key& key)
{
    const auto area = pictureArea (key.bounds);

    if (area.getWidth() > maximumSide || area.getHeight() > maximumSide || area.isEmpty())
        return nullptr;

    auto& entry = entries[clipId];

    if (! entry.seen || entry.key != key)
    {
        entry.key = key;
        entry.seen = true;
        // Clearing both flags keeps the outdated picture from being copied.
        entry.wanted = entry.pictured = false;
        return nullptr;
    }

    if (! entry.pictured)
    {
        entry.wanted = anyWanted = true;
        return nullptr;
    }

    entry.area = area;
    return &entry;
}

juce::Image& ClipPictureCache::preparePicture (Entry& entry)
{
    // Over an opaque background the picture has no alpha, and is copied rather than blended.
    const auto format = juce::Colour (entry.key.background).isOpaque() ? juce::Image::RGB : juce::Image::ARGB;

    if (entry.picture.getWidth() != entry.area.getWidth() || entry.picture.getHeight() != entry.area.getHeight()
        || entry.picture.getFormat() != format)
        entry.picture = juce::Image (format, entry.area.getWidth(), entry.area.getHeight(), false);

    // What lies under a clip in the lane: its background, and no other clip.
    juce::Graphics (entry.picture).fillAll (juce::Colour (entry.key.background));
    return entry.picture;
}

// Erasing a wanted entry leaves anyWanted set; the next buildWanted() then finds nothing to draw
// for it and resets the flag.
void ClipPictureCache::keepOnly (const std::function<bool (const juce::String& clipId)>& stillThere)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    for (auto it = entries.begin(); it != entries.end();)
        it = stillThere (it->first) ? std::next (it) : entries.erase (it);
}

int ClipPictureCache::getNumPictures() const noexcept
{
    int count = 0;

    for (const auto& entry : entries)
        count += entry.second.pictured ? 1 : 0;

    return count;
}
} // namespace UI
