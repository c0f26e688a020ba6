#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

namespace UI
{
/**
    Pictures of a collapsed lane's MIDI clips, each over the lane's background exactly as it was
    drawn, with what it was drawn from. A frame that changes nothing about a clip copies its picture
    instead of drawing its body, name and every note again. A clip is wanted for a picture once it
    has been drawn twice alike, so a run of zoom steps, where nothing repeats, draws the clips
    directly and pays nothing for pictures it would throw away. The pictures are drawn later, by
    buildWanted() on a message of their own, so no frame pays for drawing them on top of its own
    paint. Message thread only.
*/
class ClipPictureCache
{
public:
    /** Everything a clip's pixels depend on. */
    struct Key
    {
        juce::Rectangle<float> bounds;
        juce::uint32 background = 0, base = 0;
        float bodyAlpha = 0.0f;
        bool selected = false, trackSelected = false, muted = false;
        juce::String label;
        double pixelsPerBeat = 0.0;
        juce::uint64 notesVersion = 0;
        double gridPixelsPerSecond = 0.0, gridBeatSeconds = 0.0; // 0: no grid lines over the clip

        bool operator== (const Key&) const noexcept;
        bool operator!= (const Key& other) const noexcept { return ! operator== (other); }
    };

    /** The pixels a clip of these bounds may touch: its outline's stroke reaches less than half a
        pixel past them. */
    static juce::Rectangle<int> pictureArea (juce::Rectangle<float> bounds)
    {
        return bounds.expanded (0.5f).getSmallestIntegerContainer();
    }

    /** Pictures wider or taller than this are not kept: a clip this long is seen only in part. */
    static constexpr int maximumSide = 4096;

    /** Draws the clip into g: from its picture when it has one for this key, else through
        paintClip (juce::Graphics&), given a context in lane coordinates; the second frame alike
        also wants a picture of it. True when it came from its picture, which then covered the
        whole of pictureArea. */
    template <typename PaintClip>
    bool draw (juce::Graphics& g, const juce::String& clipId, const Key& key, PaintClip&& paintClip)
    {
        auto* entry = entryToPicture (clipId, key);

        if (entry == nullptr)
        {
            paintClip (g);
            return false;
        }

        g.drawImageAt (entry->picture, entry->area.getX(), entry->area.getY());
        return true;
    }

    /** True when a frame wanted pictures that buildWanted() has not drawn yet. */
    bool hasWanted() const noexcept { return anyWanted; }

    /** Draws the wanted pictures: keyNow (clipId) gives the clip's key as it would be drawn now
        (false when it is gone or not to be pictured), and paintWhole (clipId, juce::Graphics&)
        draws it whole in lane coordinates. A clip whose key changed since it was wanted is left
        for its next frames to want again. */
    template <typename KeyNow, typename PaintWhole>
    void buildWanted (KeyNow&& keyNow, PaintWhole&& paintWhole)
    {
        anyWanted = false;

        for (auto& [clipId, entry] : entries)
        {
            if (! entry.wanted)
                continue;

            entry.wanted = false;
            Key now;

            if (! keyNow (clipId, now) || now != entry.key)
                continue;

            entry.area = pictureArea (entry.key.bounds);
            juce::Graphics picture (preparePicture (entry));
            picture.setOrigin (-entry.area.getPosition());
            paintWhole (clipId, picture);
            entry.pictured = true;
        }
    }

    /** Forgets the pictures of clips the lane no longer has. */
    void keepOnly (const std::function<bool (const juce::String& clipId)>& stillThere);
    void clear()
    {
        entries.clear();
        anyWanted = false;
    }
    int getNumPictures() const noexcept;

private:
    struct Entry
    {
        Key key;
        bool seen = false, wanted = false, pictured = false;
        juce::Image picture; // kept when the key changes, so a picture of the same size reuses it
        juce::Rectangle<int> area;
    };

    /** The clip's entry when it is drawn from its picture, or null to draw it directly. */
    Entry* entryToPicture (const juce::String& clipId, const Key& key);
    /** The entry's picture at its size, filled with the lane's background. */
    juce::Image& preparePicture (Entry&);

    std::map<juce::String, Entry> entries;
    bool anyWanted = false;
};
} // namespace UI
