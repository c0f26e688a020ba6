// Editing audio clips in a lane: hit zones, drags that end in one project edit, keys and menus.

#include "ui/arrangement/TrackLaneContent.h"

#include "engine/AudioEngine.h"
#include "engine/tracks/AudioTrackEngine.h"
#include "project/ProjectState.h"
#include "ui/window/BoxShowing.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace UI
{
namespace
{
// Shortest length a trim can leave, in seconds. The split test in the clip menu uses the same
// floor, so neither action is offered a shorter piece.
constexpr double minimumClipSeconds = 0.05;
// Applied to beats and seconds alike. A drag that ends where it began differs by less than this
// and makes no project edit.
constexpr double editTolerance = 1.0e-6;

// Ids start at 1 because a JUCE popup menu reports 0 when it is dismissed without a choice.
enum AudioLaneMenuItem
{
    importItem = 1,
    expandItem,
    deleteTrackItem
};

// The gain presets take consecutive ids from firstGainItem, here 100 to 106. They must stay below
// customGainItem, or the range test in performAudioClipMenuItem would swallow the custom entry.
enum AudioClipMenuItem
{
    splitItem = 1,
    resetFadesItem,
    muteItem,
    duplicateItem,
    deleteClipItem,
    firstGainItem = 100,
    customGainItem = 199
};

// The position in this array is the link between menu and action: entry i gets id firstGainItem +
// i, and the same subtraction finds the value again. Reordering is harmless as long as both sides
// read this array.
constexpr float gainPresets[] = { 12.0f, 6.0f, 3.0f, 0.0f, -3.0f, -6.0f, -12.0f };

/** Keeps both fades inside the duration; where they overlap, the one not being changed gives way. */
void clampFades (hxv::AudioClipInfo& clip, bool fadeInWins)
{
    // Each fade is first limited on its own, then the pair. With a 4 s clip, a 3 s fade-in and a 2
    // s fade-out, fadeInWins leaves the fade-in at 3 s and cuts the fade-out to 1 s.
    const double duration = clip.durationSeconds;
    clip.fadeInSeconds = juce::jlimit (0.0, duration, clip.fadeInSeconds);
    clip.fadeOutSeconds = juce::jlimit (0.0, duration, clip.fadeOutSeconds);

    if (clip.fadeInSeconds + clip.fadeOutSeconds > duration)
    {
        if (fadeInWins)
            clip.fadeOutSeconds = juce::jmax (duration - clip.fadeInSeconds, 0.0);
        else
            clip.fadeInSeconds = juce::jmax (duration - clip.fadeOutSeconds, 0.0);
    }
}

bool differs (double a, double b) { return std::abs (a - b) > editTolerance; }
} // namespace

//==============================================================================
TrackLaneContent::AudioHit TrackLaneContent::hitTestAudioClip (juce::Point<float> point) const
{
    // A default result stands for "nothing hit"; callers test its mode against noDrag.
    AudioHit result;

    if (projectState == nullptr || laneKind != audioLane)
        return result;

    auto clips = getAudioClips();
    const auto pps = (float) pixelsPerSecond();

    // Walks the list backwards, so where clips overlap the one later in the list is hit.
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
    {
        // The clip being dragged is tested where its preview shows it, not where the project still
        // has it.
        const auto& clip = audioDragMode != noDrag && it->clipId == draggedAudioClipId ? audioDragPreview : *it;
        const auto r = getAudioClipBounds (clip);
        const float x = r.getX(), right = r.getRight();
        const float px = point.x, py = point.y;

        // The zone reaches 4 px past both ends, which lets an edge be grabbed from just outside
        // the clip. Top and bottom get no such margin.
        if (!(x - 4.0f <= px && px < right + 4.0f && r.getY() <= py && py < r.getBottom()))
            continue;

        const bool topZone = py <= r.getY() + 30.0f;
        // The handle sits where the fade ends. With x at 100, 50 px per second and a 0.5 s fade,
        // it is at 125 and reacts from 117 to 133. A clip with practically no fade gets a wider
        // zone inwards from its corner, since its handle coincides with the edge.
        const bool nearFadeIn = topZone
                                && (std::abs (px - (x + (float) clip.fadeInSeconds * pps)) <= 8.0f
                                    || (clip.fadeInSeconds <= 0.01 && x - 2.0f <= px && px <= x + 12.0f));
        const bool nearFadeOut = topZone
                                 && (std::abs (px - (right - (float) clip.fadeOutSeconds * pps)) <= 8.0f
                                     || (clip.fadeOutSeconds <= 0.01 && right - 12.0f <= px && px <= right + 2.0f));

        // The order decides overlaps. Fade handles go first, so an upper corner without a fade
        // starts a fade and the edge has to be trimmed from lower down. Clips narrower than 28 px
        // offer no fade zones, which leaves their few pixels to trimming and moving.
        if (nearFadeIn && r.getWidth() >= 28.0f)
            result.mode = fadeInDrag;
        else if (nearFadeOut && r.getWidth() >= 28.0f)
            result.mode = fadeOutDrag;
        else if (std::abs (px - x) <= 7.0f)
            result.mode = leftEdgeDrag;
        else if (std::abs (px - right) <= 7.0f)
            result.mode = rightEdgeDrag;
        else
            result.mode = moveDrag;

        result.clipId = clip.clipId;
        result.clip = clip;
        result.bounds = r;
        return result;
    }

    return result;
}

// Returns the length of the source in seconds, which limits how far a trim may open the clip.
// Without usable peaks the source is taken to end where the clip ends: offset 2 s and duration 3 s
// give 5 s, so the right edge can shrink the clip but not extend it.
double TrackLaneContent::getClipSourceLength (const hxv::AudioClipInfo& clip) const
{
    if (waveformCache != nullptr && projectState != nullptr)
    {
        const auto* peaks = waveformCache
                                ->lookup (projectState->getTracks().getAudioTrackId (trackIndex),
                                          clip.clipId,
                                          clip.path,
                                          engine)
                                .peaks;

        if (peaks != nullptr && peaks->durationSeconds > 0.0)
            return peaks->durationSeconds;
    }

    return clip.durationSeconds + clip.sourceOffsetSeconds;
}

// An empty id means that no clip is selected. The lane's own selection is set before the callback,
// so a listener that asks the lane sees the new state.
void TrackLaneContent::selectAudioClipAndNotify (const juce::String& clipId)
{
    setSelectedAudioClip (clipId);

    if (onAudioClipSelected != nullptr)
        onAudioClipSelected (trackIndex, clipId);
}

//==============================================================================
void TrackLaneContent::audioMouseDown (const juce::MouseEvent& e)
{
    // Focus is taken on every press, so that the delete keys reach this lane afterwards.
    grabKeyboardFocus();
    const auto hit = hitTestAudioClip (e.position);

    // A popup click returns before the drag fields are touched, so it cannot start a drag.
    if (e.mods.isPopupMenu())
    {
        if (hit.mode != noDrag)
        {
            selectAudioClipAndNotify (hit.clipId);
            showAudioClipMenu (hit.clip);
        }
        else
        {
            // The beat is fixed here from the click position; by the time an item is chosen the
            // mouse is over the menu.
            showAudioLaneMenu (snapBeat (xToBeats (e.position.x)));
        }
        return;
    }

    if (hit.mode == noDrag)
    {
        selectAudioClipAndNotify ({});
        return;
    }

    // The clip is stored twice: audioDragStart stays as it was at the press, audioDragPreview is
    // recomputed on every move. The source length is looked up once here, so the limit cannot
    // change in the middle of a drag.
    selectAudioClipAndNotify (hit.clipId);
    audioDragMode = hit.mode;
    draggedAudioClipId = hit.clipId;
    audioDragStart = hit.clip;
    audioDragPreview = hit.clip;
    audioDragMouseDownX = e.position.x;
    draggedClipSourceLength = getClipSourceLength (hit.clip);
    audioDragMoved = false;
}

void TrackLaneContent::audioMouseDrag (const juce::MouseEvent& e)
{
    const auto pps = pixelsPerSecond();

    if (audioDragMode == noDrag || pps <= 0.0)
        return;

    // Holding Alt turns snapping off, and may be pressed or released during the drag because it is
    // read on each event.
    const bool snap = !e.mods.isAltDown();
    // Travel is measured from the press. At 50 px per second and 120 BPM, 100 px are 2 s, or 4
    // beats.
    const double dt = (e.position.x - audioDragMouseDownX) / pps;
    const double tempo = juce::jmax (bpm, 40);
    const double db = dt * tempo / 60.0;
    const auto& start = audioDragStart;
    auto& clip = audioDragPreview;
    // Each event starts again from the untouched clip. Rounding and clamping therefore do not add
    // up, and moving the mouse back undoes what a limit had cut off.
    clip = start;

    switch (audioDragMode)
    {
        case moveDrag:
        {
            const double moved = juce::jmax (start.startBeats + db, 0.0);
            clip.startBeats = snap ? snapBeat (moved) : moved;
            break;
        }
        case leftEdgeDrag:
        {
            // Moves the front while the end stays put: start, source offset and duration all
            // change by the same amount of time.
            double target = juce::jmax (start.startBeats + db, 0.0);

            if (snap && snapDivision > 0)
                target = snapToGrid (target, snapDivision);

            const double s = 60.0 / juce::jlimit (20.0, 320.0, tempo);
            const double longest = juce::jmax (start.durationSeconds, minimumClipSeconds);
            // The change is in seconds, positive when trimming inwards. It may not reach before
            // the start of the source or before beat 0, and must leave the minimum length. At 120
            // BPM, a 3 s clip at beat 4 with 1 s offset, pulled to beat 1, asks for -1.5 s but
            // gets -1 s: it then starts at beat 2, lasts 4 s and has offset 0.
            const double change = juce::jlimit (-juce::jmin (juce::jmax (start.sourceOffsetSeconds, 0.0), s * start.startBeats),
                                                juce::jmax (longest - minimumClipSeconds, 0.0),
                                                (target - start.startBeats) * s);
            clip.durationSeconds = juce::jmax (longest - change, minimumClipSeconds);
            clip.sourceOffsetSeconds = juce::jmax (start.sourceOffsetSeconds + change, 0.0);

            if (draggedClipSourceLength > 0.0)
            {
                // Offset plus duration stays the same in a left trim, so this cap mainly shortens
                // a clip that already ran past the end of its source.
                const double available = juce::jmax (draggedClipSourceLength - clip.sourceOffsetSeconds, minimumClipSeconds);
                clip.durationSeconds = juce::jmin (clip.durationSeconds, available);
            }

            // Derived from the limited change, not from target; otherwise the start could move on
            // while the offset had already stopped, and the audio would slide in time.
            clip.startBeats = juce::jmax (change / s + start.startBeats, 0.0);
            clampFades (clip, true);
            break;
        }
        case rightEdgeDrag:
        {
            // Works on the end of the clip, so only the duration changes here.
            double duration = juce::jmax (start.durationSeconds + dt, minimumClipSeconds);

            if (snap && snapDivision > 0)
            {
                // The end is snapped, not the length. At 120 BPM a clip from beat 1.5 lasting 1.1
                // s ends at beat 3.7; on a one-beat grid the end goes to 4 and the duration
                // becomes 1.25 s.
                const double endBeat = snapToGrid (duration * tempo / 60.0 + start.startBeats, snapDivision);

                // When the nearest grid line is at or before the start, the unsnapped duration is
                // kept instead of a zero or negative one.
                if (endBeat > start.startBeats)
                    duration = (endBeat - start.startBeats) * 60.0 / tempo;
            }

            // Needed again after snapping: from beat 1.98 to a grid line at 2 is only 0.01 s at
            // 120 BPM.
            duration = juce::jmax (duration, minimumClipSeconds);

            if (draggedClipSourceLength > 0.0)
                duration = juce::jmin (duration,
                                       juce::jmax (draggedClipSourceLength - juce::jmax (start.sourceOffsetSeconds, 0.0),
                                                   minimumClipSeconds));

            clip.durationSeconds = duration;
            // When the clip gets too short for both fades, the one at the dragged edge is kept. A
            // left trim passes true for the same reason.
            clampFades (clip, false);
            break;
        }
        case fadeInDrag:
            clip.fadeInSeconds = juce::jlimit (0.0, clip.durationSeconds, juce::jmax (start.fadeInSeconds + dt, 0.0));
            clampFades (clip, true);
            break;
        case fadeOutDrag:
            // The sign is reversed because dragging left, away from the clip's end, lengthens a
            // fade-out.
            clip.fadeOutSeconds = juce::jlimit (0.0, clip.durationSeconds, juce::jmax (start.fadeOutSeconds - dt, 0.0));
            clampFades (clip, false);
            break;
        default: break;
    }

    // Set by any drag event, however small; audioMouseUp compares the values to find out whether
    // something really changed.
    audioDragMoved = true;
    repaint();
}

void TrackLaneContent::audioMouseUp()
{
    if (audioDragMode == noDrag)
        return;

    // The drag state is copied and cleared before the project is edited. Anything that hit-tests
    // the lane during the edit then sees the stored clips and not a leftover preview.
    const auto preview = audioDragPreview;
    const auto mode = audioDragMode;
    const auto clipId = draggedAudioClipId;
    const bool moved = audioDragMoved;
    audioDragMode = noDrag;
    draggedAudioClipId.clear();
    audioDragMoved = false;

    if (moved && projectState != nullptr && clipId.isNotEmpty())
    {
        const auto& start = audioDragStart;

        switch (mode)
        {
            case moveDrag:
                if (differs (preview.startBeats, start.startBeats))
                    projectState->getAudioClips().moveAudioClip (clipId, preview.startBeats);
                break;
            // Both edges share one call, since a trim is described by start, offset and duration
            // together.
            case leftEdgeDrag:
            case rightEdgeDrag:
                if (differs (preview.startBeats, start.startBeats)
                    || differs (preview.sourceOffsetSeconds, start.sourceOffsetSeconds)
                    || differs (preview.durationSeconds, start.durationSeconds))
                    projectState->getAudioClips().trimAudioClip (clipId, preview.startBeats, preview.sourceOffsetSeconds,
                                                 preview.durationSeconds);
                break;
            // Both fades are sent even though one was dragged, because lengthening one may have
            // shortened the other.
            case fadeInDrag:
            case fadeOutDrag:
                if (differs (preview.fadeInSeconds, start.fadeInSeconds)
                    || differs (preview.fadeOutSeconds, start.fadeOutSeconds))
                    projectState->getAudioClips().setAudioClipFades (clipId, preview.fadeInSeconds, preview.fadeOutSeconds);
                break;
            default: break;
        }
    }

    repaint();
}

bool TrackLaneContent::audioKeyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components.
    if (selectedAudioClipId.isEmpty() || projectState == nullptr)
        return false;

    if (!key.isKeyCode (juce::KeyPress::deleteKey) && !key.isKeyCode (juce::KeyPress::backspaceKey))
        return false;

    // The id is copied because the selection is cleared before the clip is deleted, and the delete
    // still needs it.
    const auto clipId = selectedAudioClipId;
    selectAudioClipAndNotify ({});
    projectState->getAudioClips().deleteAudioClip (clipId);
    repaint();
    return true;
}

//==============================================================================
juce::PopupMenu TrackLaneContent::buildAudioLaneMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (importItem, "Import Audio File...");
    menu.addItem (expandItem, expanded ? "Collapse Audio Controls" : "Expand Audio Controls (Trim / HPF / Phase)");
    menu.addSeparator();
    menu.addItem (deleteTrackItem, "Delete Audio Track");
    return menu;
}

void TrackLaneContent::showAudioLaneMenu (double beat)
{
    // The menu is shown asynchronously and the lane may be gone when it closes, so the callback
    // holds a SafePointer instead of a bare this.
    juce::Component::SafePointer<TrackLaneContent> safeThis (this);
    const auto at = juce::Desktop::getMousePosition();
    buildAudioLaneMenu().showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                        [safeThis, beat] (int item)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->performAudioLaneMenuItem (item, beat);
                                        });
}

void TrackLaneContent::performAudioLaneMenuItem (int item, double beat)
{
    // The beat matters for an import alone. A dismissed menu arrives as 0 and matches no branch.
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Each request may make the arrangement rebuild its lanes and delete this one, so the
    // callback runs from a copy and nothing of the lane is touched after it.
    const int index = trackIndex;

    if (item == importItem && onImportAudioRequested != nullptr)
    {
        const auto request = onImportAudioRequested;
        request (index, beat);
    }
    else if (item == expandItem && onExpandToggleRequested != nullptr)
    {
        const auto request = onExpandToggleRequested;
        request (index);
    }
    else if (item == deleteTrackItem && onDeleteTrackRequested != nullptr)
    {
        const auto request = onDeleteTrackRequested;
        request (index);
    }
}

juce::PopupMenu TrackLaneContent::buildAudioClipMenu (const hxv::AudioClipInfo& clip) const
{
    const double tempo = juce::jmax (bpm, 40);
    // Asks the engine's own split function with the current playhead and uses only its ok flag, so
    // the item is greyed out by the same rule that decides the split there.
    const bool canSplit = hxv::AudioTrackEngine::splitClip (clip, playheadBeat(), tempo, minimumClipSeconds).ok;

    juce::PopupMenu gain;

    for (int i = 0; i < (int) std::size (gainPresets); ++i)
    {
        const auto value = gainPresets[i];
        const auto text = value == 0.0f ? juce::String ("0 dB (Unity)")
                                        : (value > 0.0f ? "+" : "") + juce::String ((int) value) + " dB";
        // Ticks the preset within 0.25 dB of the clip's gain: 2.8 dB ticks "+3 dB", while 4 dB
        // ticks none and shows only in the custom entry.
        gain.addItem (firstGainItem + i, text, true, std::abs (clip.gainDb - value) < 0.25f);
    }

    gain.addSeparator();
    gain.addItem (customGainItem, "Custom Gain (" + juce::String (clip.gainDb, 1) + " dB)...");

    juce::PopupMenu menu;
    menu.addItem (splitItem, "Split at Playhead", canSplit);
    menu.addSubMenu ("Clip Gain (-12..+12 dB)", gain);
    menu.addItem (resetFadesItem, "Reset Fades", clip.fadeInSeconds > 0.001 || clip.fadeOutSeconds > 0.001);
    menu.addItem (muteItem, clip.clipMuted ? "Unmute Clip" : "Mute Clip");
    menu.addItem (duplicateItem, "Duplicate Clip");
    menu.addSeparator();
    menu.addItem (deleteClipItem, "Delete Clip");
    return menu;
}

void TrackLaneContent::showAudioClipMenu (const hxv::AudioClipInfo& clip)
{
    if (projectState == nullptr)
        return;

    // Tempo and playhead are taken when the menu opens and travel with a copy of the clip. A split
    // thus lands where the playhead was at that moment, even if playback goes on behind the menu.
    const double tempo = juce::jmax (bpm, 40);
    const double beat = playheadBeat();
    juce::Component::SafePointer<TrackLaneContent> safeThis (this);
    const auto at = juce::Desktop::getMousePosition();
    buildAudioClipMenu (clip).showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                                             [safeThis, clip, beat, tempo] (int item)
                                             {
                                                 if (safeThis != nullptr)
                                                     safeThis->performAudioClipMenuItem (clip, item, beat, tempo);
                                             });
}

void TrackLaneContent::performAudioClipMenuItem (const hxv::AudioClipInfo& clip, int item, double beat, double tempo)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (item <= 0 || projectState == nullptr)
        return;

    // The presets have no enum names of their own, so their range is tested ahead of the switch.
    // Id 103 gives index 3, which is 0 dB.
    if (item >= firstGainItem && item < firstGainItem + (int) std::size (gainPresets))
    {
        projectState->getAudioClips().setAudioClipGain (clip.clipId, gainPresets[item - firstGainItem]);
    }
    else
    {
        switch (item)
        {
            case splitItem: projectState->getAudioClips().splitAudioClip (clip.clipId, beat, tempo); break;
            case resetFadesItem: projectState->getAudioClips().setAudioClipFades (clip.clipId, 0.0, 0.0); break;
            // Flips the state the clip had when the menu opened, matching the label that was
            // shown.
            case muteItem: projectState->getAudioClips().setAudioClipMuted (clip.clipId, !clip.clipMuted); break;
            case duplicateItem:
                // The copy is placed where the clip ends, without snapping. A 3 s clip at beat 4
                // and 120 BPM gets its copy at beat 10.
                projectState->getAudioClips().duplicateAudioClip (clip.clipId, clip.startBeats + clip.durationSeconds * tempo / 60.0);
                break;
            case deleteClipItem:
                projectState->getAudioClips().deleteAudioClip (clip.clipId);

                // Compared at this point because the selection can have moved to another clip
                // while the menu was open.
                if (clip.clipId == selectedAudioClipId)
                    selectAudioClipAndNotify ({});
                break;
            case customGainItem: showClipGainDialog (clip); break;
            default: break;
        }
    }

    repaint();
}

void TrackLaneContent::showClipGainDialog (const hxv::AudioClipInfo& clip)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* window = UI::makeBox ("Clip Gain", "Enter clip gain in dB (-12.0 to +12.0):",
                                          juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("gain", juce::String (clip.gainDb, 1), "Gain (dB):");
    window->addButton ("Apply", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<TrackLaneContent> safeThis (this);
    // Only the id is kept for the callback; the clip reference belongs to the caller and may not
    // outlive this method.
    const auto clipId = clip.clipId;
    UI::showBox (*window,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, window, clipId] (int result)
                                 {
                                     // Result 1 is the Apply button. The lane and its project are
                                     // both checked again, as either can have gone while the box
                                     // was open.
                                     if (result != 1 || safeThis == nullptr || safeThis->projectState == nullptr)
                                         return;

                                     // Text that is no number reads as 0.
                                     const auto value = juce::jlimit (
                                         -12.0f, 12.0f, window->getTextEditorContents ("gain").trim().getFloatValue());
                                     // The limit was applied above, so an entry of 20 is stored as
                                     // 12 dB.
                                     safeThis->projectState->getAudioClips().setAudioClipGain (clipId, value);
                                     safeThis->repaint();
                                 }),
                             true);
}
} // namespace UI
