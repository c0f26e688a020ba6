// The face of an audio lane: the track's clips with waveform, gain label and fades, and the
// recordings running on the track.

#include "ui/arrangement/TrackLaneContent.h"
#include "ui/arrangement/NeuralStemBadge.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/window/PaintedText.h"

#include <cmath>

namespace UI
{
namespace
{
namespace IDs = Project::IDs;

// ARGB values. The painters set most alphas through withAlpha(), so one colour serves for body,
// header and outline. A muted clip takes mutedClipColour whatever its own colour is.
constexpr juce::uint32 mutedClipColour = 0xff607d8b;
constexpr juce::uint32 defaultClipColour = 0xff2196f3;
constexpr juce::uint32 hintColour = 0xff686874;
constexpr juce::uint32 recordingRed = 0xffe63946;
constexpr juce::uint32 recordingLevel = 0xffff8a80;
constexpr juce::uint32 recordingOutline = 0xffeb606b;

// Turns a clip's gain into a height factor for its waveform, held between 0.15 and 3 so that quiet
// clips keep a readable shape and loud ones do not fill the lane. 0 dB gives 1, +6 dB about 2, +12
// dB would give 3.98 and is cut to 3, and -20 dB would give 0.1 and is raised to 0.15.
float displayGainFor (float gainDb)
{
    // -100 dB and below count as silence, yet the floor on the next line still lifts the result to
    // 0.15.
    const float g = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
    return g < 0.15f ? 0.15f : juce::jmin (g, 3.0f);
}
} // namespace

// The strip is 18 pixels high with 6 pixels free at either side. The width is held at 0 or more
// because a clip, or what a badge leaves of it, can be narrower than those 12 pixels.
void TrackLaneContent::paintClipLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> clip)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    UI::PaintedText::drawFitted (g, text,
                                 juce::roundToInt (clip.getX()) + 6,
                                 juce::roundToInt (clip.getY()),
                                 juce::jmax (juce::roundToInt (clip.getWidth()) - 12, 0),
                                 18,
                                 juce::Justification::centredLeft,
                                 1);
}


juce::String TrackLaneContent::resolveClipPath (const juce::String& storedPath, const juce::String& projectFile)
{
    // Nothing to resolve: an absolute path stands by itself, and without a project file there is
    // no folder to start from.
    if (storedPath.isEmpty() || juce::File::isAbsolutePath (storedPath) || projectFile.isEmpty())
        return storedPath;

    const juce::File project (projectFile);
    // projectFile may name the project's folder itself or a file inside it.
    const auto base = project.isDirectory() ? project : project.getParentDirectory();

    if (!base.isDirectory())
        return storedPath;

    // A project saved on Windows may hold "audio\take1.wav".
    return base.getChildFile (storedPath.replaceCharacter ('\\', '/')).getFullPathName();
}

// A clip without a name at +2.5 dB and muted reads "Audio Clip [MUTE] (+2.5 dB)".
juce::String TrackLaneContent::makeAudioClipLabel (const hxv::AudioClipInfo& clip)
{
    auto label = clip.name.isNotEmpty() ? clip.name : juce::String ("Audio Clip");

    if (clip.clipMuted)
        label << " [MUTE]";

    // One decimal is shown, so a smaller gain would mostly read as zero. The plus is added by
    // hand; a negative number brings its own sign.
    if (std::abs (clip.gainDb) >= 0.1f)
        label << (clip.gainDb > 0.0f ? " (+" : " (") << juce::String (clip.gainDb, 1) << " dB)";

    return label;
}

// Reads the clips from the project tree afresh at each call and keeps nothing, so a caller sees
// the latest edit but holds copies: changing them does not change the project. Without a project,
// an audio track or a clip list the result is empty.
std::vector<hxv::AudioClipInfo> TrackLaneContent::getAudioClips() const
{
    std::vector<hxv::AudioClipInfo> clips;

    if (projectState == nullptr)
        return clips;

    const auto track = projectState->getTracks().getTrack (trackIndex);
    const auto list = track.getChildWithName (IDs::AUDIO_CLIPS);

    if (!Project::isAudioTrack (track) || !list.isValid())
        return clips;

    const auto& projectFile = projectState->getFile().getPath();

    for (const auto& node : list)
    {
        // Children of other types are passed over, so an index in the result need not match the
        // child's index in the tree.
        if (!node.hasType (IDs::AUDIO_CLIP))
            continue;

        hxv::AudioClipInfo clip;
        clip.clipId = node.getProperty (IDs::clipId).toString();
        clip.name = node.getProperty (IDs::name).toString();
        clip.path = resolveClipPath (node.getProperty (IDs::path).toString(), projectFile);
        clip.startBeats = node.getProperty (IDs::startBeats, 0.0);
        clip.recordedBpm = node.getProperty (IDs::recordedBpm, 120.0);
        clip.sourceOffsetSeconds = node.getProperty (IDs::sourceOffsetSeconds, 0.0);
        clip.durationSeconds = node.getProperty (IDs::durationSeconds, 0.0);
        clip.gainDb = (float) (double) node.getProperty (IDs::gainDb, 0.0);
        clip.fadeInSeconds = node.getProperty (IDs::fadeInSeconds, 0.0);
        clip.fadeOutSeconds = node.getProperty (IDs::fadeOutSeconds, 0.0);
        clip.clipMuted = node.getProperty (IDs::clipMuted, false);
        // The mask keeps the low 32 bits, so a colour stored as a negative number still comes out
        // right: -13712202 becomes 0xff2ec4b6. A missing property takes the default here, while a
        // stored 0 stays 0 and is replaced in paintAudioClip().
        clip.colour = (juce::uint32) ((juce::int64) node.getProperty (IDs::colour, (juce::int64) 0xff2ec4b6) & 0xffffffff);
        clips.push_back (clip);
    }

    return clips;
}

// The position follows beats and the width follows seconds, so a tempo change moves a clip but
// leaves its length on screen alone. At 120 BPM and zoom 1, a 3 second clip at beat 4 starts at x
// 200 and is 300 pixels wide.
juce::Rectangle<float> TrackLaneContent::getAudioClipBounds (const hxv::AudioClipInfo& clip) const
{
    const double x = beatToX (clip.startBeats);
    // At least 16 pixels, so a very short clip or a low zoom still leaves something to see. The
    // drawn width can therefore be longer than the clip's real time.
    const double width = juce::jmax (clip.durationSeconds * pixelsPerSecond(), 16.0);
    return { (float) x, (float) clipTop(), (float) width, (float) clipHeight() };
}

juce::Rectangle<float> TrackLaneContent::getAudioClipArea() const
{
    return { 0.0f, (float) clipTop(), (float) getWidth(), (float) clipHeight() };
}

//==============================================================================
void TrackLaneContent::paintAudioLane (juce::Graphics& g)
{
    if (projectState == nullptr)
        return;

    const int audioTrackId = projectState->getTracks().getAudioTrackId (trackIndex);
    auto clips = getAudioClips();

    // While a clip is dragged, its preview takes the place of the stored clip in this local list.
    // The paint shows the drag without touching the project.
    for (auto& clip : clips)
        if (audioDragMode != noDrag && clip.clipId == draggedAudioClipId)
            clip = audioDragPreview;

    std::vector<hxv::LiveRecordingInfo> recordings;

    // A lane without a valid id takes no recordings, even if one carried the same negative id.
    for (auto& recording : engine.getAudioTrackEngine().getLiveRecordings())
        if (audioTrackId >= 0 && recording.trackId == audioTrackId)
            recordings.push_back (std::move (recording));

    if (clips.empty() && recordings.empty())
    {
        g.setColour (juce::Colour (hintColour).withAlpha (0.65f));
        g.setFont (juce::Font (11.5f));
        // Placed from visibleX and not from the lane's start, so the hint stays in view when the
        // arrangement is scrolled.
        UI::PaintedText::draw (g, "Empty Audio lane - drag & drop audio here, right-click to import, or arm [R] & press Rec",
                               juce::Rectangle<int> (visibleX + 12, clipTop(), 560, clipHeight()),
                               juce::Justification::centredLeft,
                               true);
        return;
    }

    // Clips outside the area being repainted are skipped, which also saves their waveform lookup.
    // The 12 pixels of margin keep clips just beyond its edges in the pass.
    const auto visible = g.getClipBounds().toFloat().expanded (12.0f, 0.0f);

    for (const auto& clip : clips)
        if (getAudioClipBounds (clip).intersects (visible))
            paintAudioClip (g, clip, audioTrackId);

    // Drawn after the clips, so a running take lies on top of what it overlaps.
    for (const auto& recording : recordings)
        paintRecording (g, recording);
}

// Paints from back to front: tinted body, header with label, waveform, fades, fade handles,
// outline. The order matters because most layers are translucent and the fades must darken the
// waveform beneath them.
void TrackLaneContent::paintAudioClip (juce::Graphics& g, const hxv::AudioClipInfo& clip, int audioTrackId)
{
    const auto bounds = getAudioClipBounds (clip);
    const bool selected = clip.clipId == selectedAudioClipId;
    const auto base = juce::Colour (clip.clipMuted ? mutedClipColour : (clip.colour != 0 ? clip.colour : defaultClipColour));

    g.setColour (base.withAlpha (clip.clipMuted ? 0.12f : selected ? 0.28f : 0.19f));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (base.withAlpha (clip.clipMuted ? 0.4f : selected ? 0.92f : 0.72f));
    g.fillRoundedRectangle (bounds.withHeight (18.0f), 4.0f);
    // Stems of the neural model carry a badge, so they stand out among recorded takes.
    const auto stored = projectState->getTracks().getTrack (trackIndex);
    // The badge returns the width it took, and the label's area is shortened by that much so the
    // two do not overlap.
    const float badge = isNeuralStem (stored[IDs::name].toString(), clip.path)
                            ? paintNeuralStemBadge (g, bounds.withHeight (18.0f))
                            : 0.0f;
    paintClipLabel (g, makeAudioClipLabel (clip), bounds.withTrimmedRight (badge));

    // The body starts 21 pixels down, below the header, and ends 2 pixels above the clip's bottom:
    // a 70 pixel clip has a body of 47. The inner jmax calls keep tiny clips from giving negative
    // sizes.
    const float bodyHeight = juce::jmax (juce::jmax (bounds.getHeight() - 19.0f, 0.0f) - 4.0f, 0.0f);
    const float bodyWidth = juce::jmax (bounds.getWidth() - 2.0f, 0.0f);
    const float left = bounds.getX() + 1.0f;
    const float top = bounds.getY() + 21.0f;

    // In a smaller clip the waveform, fades and handles are all left out; tint, header and outline
    // remain.
    if (bodyHeight >= 10.0f && bodyWidth >= 4.0f)
    {
        // Limits the drawing to the body until this block ends. The outline comes after it and
        // needs the full clip area back.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::Rectangle<float> (left, top, bodyWidth, bodyHeight).getSmallestIntegerContainer());

        ClipWaveformCache::Lookup waveform;

        // Peaks may not be there yet. When the cache reports a change, waveformsChanged() repaints
        // the lane and this lookup runs again.
        if (waveformCache != nullptr)
            waveform = waveformCache->lookup (audioTrackId, clip.clipId, clip.path, engine);

        const float displayGain = displayGainFor (clip.gainDb);
        const auto waveColour = clip.clipMuted ? juce::Colours::lightgrey.withAlpha (0.45f)
                                               : base.brighter (0.55f).withAlpha (0.92f);
        const auto* peaks = waveform.peaks;

        if (peaks != nullptr && peaks->durationSeconds > 0.0)
        {
            // Two channels need 28 pixels, which gives each a strip of 12. In a lower body a
            // stereo clip shows its first channel alone, over the full height.
            if (peaks->stereo && !peaks->channel2.empty() && bodyHeight >= 28.0f)
            {
                const float half = juce::jmax (bodyHeight / 2.0f - 2.0f, 0.0f);
                drawWaveformPeaks (g, peaks->channel1, { left, top + 1.0f, bodyWidth, half }, peaks->durationSeconds,
                                   clip.sourceOffsetSeconds, displayGain, waveColour);
                drawWaveformPeaks (g, peaks->channel2, { left, top + bodyHeight / 2.0f + 1.0f, bodyWidth, half },
                                   peaks->durationSeconds, clip.sourceOffsetSeconds, displayGain, waveColour);
            }
            else
            {
                drawWaveformPeaks (g, peaks->channel1, { left, top, bodyWidth, bodyHeight }, peaks->durationSeconds,
                                   clip.sourceOffsetSeconds, displayGain, waveColour);
            }
        }
        else
        {
            // Without usable peaks a faint centre line holds the place of the waveform.
            g.setColour (waveColour.withAlpha (0.35f));
            g.drawHorizontalLine (juce::roundToInt (top + bodyHeight / 2.0f), left, left + bodyWidth);

            // Say so, instead of a flat line that looks like silence.
            if (waveform.status == ClipWaveformCache::Status::failed)
            {
                g.setColour (juce::Colours::white.withAlpha (0.7f));
                g.setFont (juce::Font (10.0f));
                UI::PaintedText::draw (g, "Cannot decode audio file",
                                       juce::Rectangle<float> (left + 4.0f, top, juce::jmax (bodyWidth - 8.0f, 0.0f),
                                                    juce::jmin (bodyHeight, 14.0f)),
                                       juce::Justification::centredLeft,
                                       true);
            }
        }

        const auto pps = (float) pixelsPerSecond();
        const float right = left + bodyWidth;

        // Fades of 2 ms or less are not drawn. The triangle shades what lies above the rising
        // line, the part the fade takes away.
        if (clip.fadeInSeconds > 0.002)
        {
            // A fade longer than the clip is cut to the body's width. Each fade is limited
            // separately, so the two can overlap.
            const float f = juce::jmin ((float) clip.fadeInSeconds * pps, bodyWidth);
            juce::Path shade;
            shade.addTriangle (left, top, left + f, top, left, top + bodyHeight);
            g.setColour (juce::Colours::black.withAlpha (0.38f));
            g.fillPath (shade);
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.drawLine (left, top + bodyHeight, left + f, top, 1.5f);
        }

        if (clip.fadeOutSeconds > 0.002)
        {
            const float f = juce::jmin ((float) clip.fadeOutSeconds * pps, bodyWidth);
            juce::Path shade;
            shade.addTriangle (right - f, top, right, top, right, top + bodyHeight);
            g.setColour (juce::Colours::black.withAlpha (0.38f));
            g.fillPath (shade);
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.drawLine (right - f, top, right, top + bodyHeight, 1.5f);
        }

        // Narrower clips get no handles. The 32 pixels also keep the limits below in order, since
        // jlimit needs its lower bound not to exceed the upper one.
        if ((hovered || selected) && bounds.getWidth() >= 32.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (0.9f));
            // Without a fade the handles sit at the body's two edges, where the clip region cuts
            // off their outer halves. A long fade stops its handle 6 pixels short of the opposite
            // edge.
            const float fadeInX = juce::jlimit (left, right - 6.0f, left + (float) clip.fadeInSeconds * pps);
            const float fadeOutX = juce::jlimit (left + 6.0f, right, right - (float) clip.fadeOutSeconds * pps);
            g.fillEllipse (fadeInX - 3.5f, top + 1.0f, 7.0f, 7.0f);
            g.fillEllipse (fadeOutX - 3.5f, top + 1.0f, 7.0f, 7.0f);
        }
    }

    g.setColour (selected ? juce::Colours::white : base.withAlpha (0.65f));
    // Inset by half a pixel at each side, so the stroke is centred just within the clip's edge.
    g.drawRoundedRectangle (bounds.getX() + 0.5f,
                            bounds.getY() + 0.5f,
                            juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 1.0f, 0.0f),
                            5.0f,
                            selected ? 1.8f : 1.0f);
}

// The box grows with the seconds recorded, 100 pixels a second at zoom 1, and starts at 18 pixels
// so that a take is visible at once.
void TrackLaneContent::paintRecording (juce::Graphics& g, const hxv::LiveRecordingInfo& recording)
{
    const juce::Rectangle<float> bounds ((float) beatToX (recording.startBeat),
                                         (float) clipTop(),
                                         (float) juce::jmax (recording.secondsRecorded * pixelsPerSecond(), 18.0),
                                         (float) clipHeight());
    const auto red = juce::Colour (recordingRed);

    g.setColour (red.withAlpha (0.28f));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (red.withAlpha (0.92f));
    g.fillRoundedRectangle (bounds.withHeight (18.0f), 4.0f);
    paintClipLabel (g, "REC " + juce::String (recording.secondsRecorded, 1) + "s", bounds);

    const float width = juce::jmax (bounds.getWidth() - 2.0f, 0.0f);
    const float height = juce::jmax (juce::jmax (bounds.getHeight() - 19.0f, 0.0f) - 4.0f, 0.0f);

    if (!recording.peaks.empty() && width > 4.0f && height > 8.0f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        const float top = bounds.getY() + 21.0f;
        g.reduceClipRegion (juce::Rectangle<float> (bounds.getX() + 1.0f, top, width, height).getSmallestIntegerContainer());
        // The peaks share the whole width evenly, however many there are: 300 peaks over 600
        // pixels give bars of 2 pixels. Bars thinner than a pixel are drawn 1 pixel wide and
        // overlap.
        const float barWidth = width / (float) recording.peaks.size();
        const float amplitude = height * 0.45f;
        const float centre = top + height / 2.0f;
        g.setColour (juce::Colour (recordingLevel));

        for (size_t i = 0; i < recording.peaks.size(); ++i)
        {
            // The floor of 0.03 leaves a thin bar for silence. A full peak reaches 45% of the
            // height to either side of the centre.
            const float a = juce::jlimit (0.03f, 1.0f, recording.peaks[i]) * amplitude;
            g.fillRect (bounds.getX() + 1.0f + (float) i * barWidth, centre - a, juce::jmax (barWidth, 1.0f), 2.0f * a);
        }
    }

    g.setColour (juce::Colour (recordingOutline));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.6f);
}

// Draws one bar per pixel column, spanning the lowest and highest peak in that column's stretch of
// time. Each pair holds the low value first and the high value second, and the peaks cover the
// whole source, not just the part the clip plays.
void TrackLaneContent::drawWaveformPeaks (juce::Graphics& g, const std::vector<std::pair<float, float>>& peaks,
                                          juce::Rectangle<float> area, double sourceDuration, double sourceOffset,
                                          float displayGain, juce::Colour colour) const
{
    const auto pps = pixelsPerSecond();

    // Guards the divisions below, and the index limits, which need at least one peak.
    if (peaks.empty() || sourceDuration <= 0.0 || pps <= 0.0)
        return;

    const float centre = area.getY() + area.getHeight() / 2.0f;
    const float halfHeight = area.getHeight() * 0.46f;
    g.setColour (colour.withAlpha (0.2f));
    g.fillRect (area.getX(), centre, area.getWidth(), 1.0f);
    g.setColour (colour);

    const auto count = (int) peaks.size();
    const double peaksPerSecond = count / sourceDuration;
    const auto clip = g.getClipBounds();
    // Walks the columns that lie both in the area and in the current clip region, so the cost
    // follows what is repainted and not the clip's length.
    const int first = juce::jmax ((int) std::floor (area.getX()), clip.getX());
    const int end = juce::jmin (clip.getRight(), (int) std::ceil (area.getRight()));

    for (int i = first; i < end; ++i)
    {
        // With 500 peaks over 10 seconds there are 50 a second. At 100 pixels a second and an
        // offset of 2 seconds, the column 50 pixels in starts at 2.5 seconds, peak 125, and ends
        // at 2.51 seconds, rounded up to peak 126. Past the source's end the last peak repeats.
        const int from = juce::jlimit (0, count - 1,
                                       (int) std::floor (((i - area.getX()) / pps + sourceOffset) * peaksPerSecond));
        // Rounded up and included, so neighbouring columns share peaks and none is lost between
        // them when zoomed out.
        const int to = juce::jlimit (from, count - 1,
                                     (int) std::ceil (((i + 1 - area.getX()) / pps + sourceOffset) * peaksPerSecond));
        // Starting from 0 makes each bar touch the centre line, even where all its peaks lie on
        // one side.
        float high = 0.0f, low = 0.0f;

        for (int p = from; p <= to; ++p)
        {
            high = juce::jmax (high, peaks[(size_t) p].second);
            low = juce::jmin (low, peaks[(size_t) p].first);
        }

        // The gain is applied before the limit, so a boosted peak flattens at the edge instead of
        // leaving the area: 0.5 at a gain of 3 is drawn as 1. y grows downwards, so high values
        // are subtracted to go up.
        const float columnTop = centre - juce::jlimit (0.0f, 1.0f, displayGain * high) * halfHeight;
        const float columnBottom = centre - juce::jlimit (-1.0f, 0.0f, displayGain * low) * halfHeight;
        // At least 1 pixel high, so silence shows as a line.
        g.fillRect ((float) i, columnTop, 1.0f, juce::jmax (columnBottom - columnTop, 1.0f));
    }
}
} // namespace UI
