// The MIDI side of a collapsed track lane as it is drawn: clip blocks with their note miniature.

#include "ui/arrangement/TrackLaneContent.h"

#include "project/ProjectState.h"
#include "ui/arrangement/RoundedFillOverColour.h"
#include "ui/window/PaintedText.h"

#include <algorithm>

namespace UI
{
namespace
{
constexpr juce::uint32 mutedClipColour = 0xff607d8b;
constexpr juce::uint32 hintColour = 0xff686874;
// More clips than this in view and the lane is drawn without pictures: checking each against the
// others for overlaps would cost more than it saves.
constexpr int maximumPicturedClips = 96;
} // namespace

juce::Colour TrackLaneContent::midiClipBase (const Project::MidiClipInfo& clip) const noexcept
{
    return juce::Colour (clip.muted ? mutedClipColour : (clip.colour != 0 ? clip.colour : trackColour));
}

bool TrackLaneContent::findMidiClipsInView (const juce::Graphics& g)
{
    clipsInView.clear();
    visibleClipAreas.clear();

    if (projectState == nullptr || midiListsPending())
        return false;

    const auto& clips = getShownClips();
    const auto clipArea = g.getClipBounds().toFloat().expanded (12.0f, 0.0f);

    for (size_t i = 0; i < clips.size(); ++i)
    {
        const double offset = midiDragMoved && clips[i].clipId == draggedMidiClipId ? midiDragOffset : 0.0;
        const auto bounds = getMidiClipBounds (clips[i], offset);

        if (bounds.intersects (clipArea))
        {
            clipsInView.push_back ({ i, bounds, offset, false });
            // The pixels each clip in view may touch.
            visibleClipAreas.push_back (ClipPictureCache::pictureArea (bounds));
        }
    }

    // Checking each clip against the others costs more than it saves past a number of them.
    if ((int) clipsInView.size() <= maximumPicturedClips)
        for (auto& clip : clipsInView)
        {
            const auto area = ClipPictureCache::pictureArea (clip.bounds);
            // Its own area is among them once.
            clip.alone = std::count_if (visibleClipAreas.begin(), visibleClipAreas.end(),
                                        [&area] (const juce::Rectangle<int>& other) { return other.intersects (area); })
                         <= 1;
        }

    return ! clipsInView.empty();
}

juce::RectangleList<int> TrackLaneContent::midiClipsCovering (const juce::Graphics& g, juce::Colour background) const
{
    juce::RectangleList<int> covered;

    for (const auto& clip : clipsInView)
        if (clip.alone)
            covered.add (solidPixelsOf (g, clip.bounds, midiClipCorner, background,
                                        ClipPictureCache::pictureArea (clip.bounds)));

    return covered;
}

void TrackLaneContent::paintMidiLane (juce::Graphics& g, juce::Colour background, const LaneGridLines& gridLines)
{
    // Lists still to be built show as the bare lane; prepareMidiListsSome() repaints.
    if (projectState == nullptr || midiListsPending())
        return;

    const auto& clips = getShownClips();

    if (clips.empty())
    {
        g.setColour (juce::Colour (hintColour).withAlpha ((juce::uint8) 0x99));
        g.setFont (juce::Font (11.5f));
        UI::PaintedText::draw (g, "Empty MIDI lane - double-click to open Piano Roll",
                               juce::Rectangle<int> (12, 0, 320, getHeight()),
                               juce::Justification::centredLeft,
                               true);
        return;
    }

    // A narrow repaint (the playhead's strip) often meets no clip; then the notes are not read.
    if (clipsInView.empty())
        return;

    refreshShownMiniature();

    const auto clipArea = g.getClipBounds().toFloat().expanded (12.0f, 0.0f);
    // On a scaled display a picture drawn at one pixel a unit would be stretched.
    const bool mayPicture = (int) clipsInView.size() <= maximumPicturedClips
                            && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;

    for (const auto& inView : clipsInView)
    {
        const auto& clip = clips[inView.index];
        const auto bounds = inView.bounds;
        // A clip alone is drawn over nothing but the background.
        const auto under = inView.alone ? background : juce::Colours::transparentBlack;

        // A picture holds the clip over the bare lane, so a clip that meets another, or is being
        // dragged, is drawn as it goes.
        if (inView.offsetBeats != 0.0 || ! mayPicture || ! inView.alone)
        {
            paintMidiClip (g, clip, bounds, inView.offsetBeats, clipArea, under);
            continue;
        }

        const bool pictured = clipPictures.draw (g, clip.clipId, midiClipPictureKey (clip, bounds, background, gridLines),
                                                 [&] (juce::Graphics& target)
                                                 { paintMidiClip (target, clip, bounds, 0.0, clipArea, background); });

        if (pictured)
            picturedAreas.addWithoutMerging (ClipPictureCache::pictureArea (bounds));
    }

    if (clipPictures.hasWanted())
        triggerAsyncUpdate();
}

ClipPictureCache::Key TrackLaneContent::midiClipPictureKey (const Project::MidiClipInfo& clip, juce::Rectangle<float> bounds,
                                                            juce::Colour background, const LaneGridLines& gridLines) const
{
    ClipPictureCache::Key key;
    key.bounds = bounds;
    key.background = background.getARGB();
    key.base = midiClipBase (clip).getARGB();
    key.selected = clip.clipId == selectedMidiClipId;
    key.trackSelected = trackSelected;
    key.muted = clip.muted;
    key.bodyAlpha = midiClipBodyAlpha (clip);
    key.label = midiClipLabel (clip);
    key.pixelsPerBeat = secondsPerBeat() * pixelsPerSecond();
    key.notesVersion = noteWatcher.miniatureVersion;

    if (gridLines.inLanes)
    {
        key.gridPixelsPerSecond = gridLines.pixelsPerSecond;
        key.gridBeatSeconds = gridLines.beatSeconds;
    }

    return key;
}

void TrackLaneContent::paintWholeMidiClip (juce::Graphics& g, const Project::MidiClipInfo& clip, juce::Rectangle<float> bounds,
                                           juce::Colour background, const LaneGridLines& gridLines)
{
    paintMidiClip (g, clip, bounds, 0.0, bounds.expanded (2.0f), background);

    if (gridLines.inLanes)
        paintLaneGridLines (g, gridLines);
}

void TrackLaneContent::handleAsyncUpdate()
{
    if (projectState == nullptr || laneKind == audioLane || expanded)
    {
        clipPictures.clear();
        return;
    }

    if (midiListsPending())
        return;

    // Everything as the next paint would see it, so a picture matches the frame that uses it.
    refreshShownMiniature();
    const auto background = laneBackground();
    const auto gridLines = gridLinesFrom != nullptr ? gridLinesFrom() : LaneGridLines {};
    const auto& clips = getShownClips();
    const auto findClip = [&clips] (const juce::String& clipId)
    {
        return std::find_if (clips.begin(), clips.end(), [&clipId] (const auto& c) { return c.clipId == clipId; });
    };

    clipPictures.buildWanted (
        [&] (const juce::String& clipId, ClipPictureCache::Key& now)
        {
            const auto clip = findClip (clipId);

            if (clip == clips.end() || (midiDragMoved && clipId == draggedMidiClipId))
                return false;

            now = midiClipPictureKey (*clip, getMidiClipBounds (*clip, 0.0), background, gridLines);
            return true;
        },
        [&] (const juce::String& clipId, juce::Graphics& target)
        {
            const auto clip = findClip (clipId);
            paintWholeMidiClip (target, *clip, getMidiClipBounds (*clip, 0.0), background, gridLines);
        });
}

float TrackLaneContent::midiClipBodyAlpha (const Project::MidiClipInfo& clip) const noexcept
{
    const bool selected = clip.clipId == selectedMidiClipId;
    return clip.muted ? 0.12f : selected ? 0.28f : trackSelected ? 0.22f : hovered ? 0.19f : 0.15f;
}

juce::String TrackLaneContent::midiClipLabel (const Project::MidiClipInfo& clip) const
{
    auto label = clip.name.isNotEmpty() ? clip.name : trackName.isNotEmpty() ? trackName : juce::String ("MIDI Clip");

    if (clip.muted)
        label << " [MUTE]";

    return label;
}

void TrackLaneContent::paintMidiClip (juce::Graphics& g, const Project::MidiClipInfo& clip,
                                      juce::Rectangle<float> bounds, double offset, juce::Rectangle<float> noteArea,
                                      juce::Colour under)
{
    const auto& notesByClip = noteWatcher.notesByClip;
    const int lowest = noteWatcher.lowest;
    const double span = juce::jmax (noteWatcher.highest - lowest + 4, 12);
    const double factor = secondsPerBeat() * pixelsPerSecond();
    const bool selected = clip.clipId == selectedMidiClipId;
    const auto base = midiClipBase (clip);

    // Over the bare background the body and header are solid colours inside their rims.
    juce::RectangleList<int> uniform;

    if (under.isOpaque())
        uniform.add (ClipPictureCache::pictureArea (bounds));

    // The header's solid part replaces the body's pixels beneath it, which are then not filled first.
    const auto header = bounds.withHeight (18.0f);
    constexpr float headerCorner = 4.0f;
    const auto headerSolid = solidPixelsOf (g, header, headerCorner, juce::Colours::black,
                                            solidPixelsOf (g, bounds, midiClipCorner, under, uniform));
    const auto body = fillRoundedOverColour (g, bounds, midiClipCorner, base.withAlpha (midiClipBodyAlpha (clip)), under,
                                             uniform, headerSolid);

    const float headerAlpha = clip.muted ? 0.4f : selected ? 0.92f : trackSelected ? 0.85f : 0.68f;
    fillRoundedOverColour (g, header, headerCorner, base.withAlpha (headerAlpha), body, uniform);

    paintClipLabel (g, midiClipLabel (clip), bounds);

    const auto found = notesByClip.find (clip.clipId);
    const double free = juce::jmax (juce::jmax (bounds.getHeight() - 21.0, 0.0) - 6.0, 0.0);

    if (free >= 8.0 && found != notesByClip.end() && ! found->second.notes.empty())
    {
        const auto& clipNotes = found->second;
        g.setColour (clip.muted ? juce::Colours::lightgrey.withAlpha (0.38f) : base.brighter (0.45f).withAlpha (0.92f));
        const double barHeight = juce::jlimit (2.0, 5.5, free / juce::jmin (span, 18.0));
        const double left = bounds.getX() + 3.0;
        const double right = left + juce::jmax (bounds.getWidth() - 6.0, 0.0);
        const double top = bounds.getY() + 24.0;

        // Each pitch's row once a clip rather than once a note.
        barTops.resize ((size_t) juce::jmax (noteWatcher.highest - lowest + 1, 1));

        for (size_t row = 0; row < barTops.size(); ++row)
            barTops[row] = (float) (top + free - barHeight - (int) row / span * (free - barHeight));

        auto first = clipNotes.notes.begin();
        const double areaLeft = noteArea.getX() - 3.0;

        // With rising starts, the notes that end well left of the area are passed over at once,
        // and the first past its right ends the walk.
        if (clipNotes.startsRise && factor > 0.0 && left < areaLeft && clipNotes.longest * factor < areaLeft)
            first = std::partition_point (first, clipNotes.notes.end(),
                                          [&] (const NoteWatcher::MiniNote& note)
                                          { return note.start + offset + clipNotes.longest < areaLeft / factor; });

        noteBars.begin (g);

        for (auto note = first; note != clipNotes.notes.end(); ++note)
        {
            const double start = juce::jmax (note->start + offset, 0.0);
            const double nx = juce::jmax (start * factor, left);

            if (nx >= right || nx > noteArea.getRight())
            {
                if (clipNotes.startsRise)
                    break;

                continue;
            }

            const double width = juce::jmax (juce::jmin ((start + note->length) * factor, right) - nx, 2.5);

            if (nx + width < noteArea.getX())
                continue;

            noteBars.add ({ (float) nx, barTops[(size_t) (note->pitch - lowest)], (float) width, (float) barHeight });
        }

        noteBars.finish();
    }

    const auto outline = selected ? juce::Colours::white
                         : trackSelected ? base.brighter (0.2f)
                                         : base.withAlpha ((juce::uint8) 140);
    const float thickness = selected ? 1.8f : trackSelected ? 1.4f : 1.0f;
    drawRoundedOutline (g,
                        { bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                          juce::jmax (bounds.getHeight() - 1.0f, 0.0f) },
                        5.0f, thickness, outline);
}
} // namespace UI
