/*
 * Builds and lays out the arrangement toolbar, carries out its buttons' actions, and measures the
 * song for zooming and for the ruler. Button handlers change the view's state, then pass it on to
 * the engine, the lanes, the track list or the listeners. Programmatic updates of the controls use
 * dontSendNotification so that they don't run those handlers again. The song length is cached in
 * songLength, where a negative bar count means it must be counted before use; zoomToFit and
 * computeSongLengthBars both fill it through countSongLength.
 */
#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementColours.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace UI
{
namespace
{
namespace IDs = Project::IDs;

constexpr juce::uint32 buttonColour = Palette::trackBackground;
constexpr juce::uint32 rangeColour = 0xff1e90ff;

const juce::String masterTooltip = "Master WAV reference active - MIDI track faders & Aux sends are bypassed. Click to "
                                   "switch to Live Mix or move any MIDI fader/send.";
const juce::String liveMixTooltip = "Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master. "
                                    "Click to A/B Master WAV reference.";

// The two "on" colours show only while a button is toggled on, so buttons that never toggle pass
// the same colours twice.
void styleButton (juce::TextButton& button, juce::uint32 background, juce::uint32 on, juce::uint32 text,
                  juce::uint32 textOn, const juce::String& tooltip)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (background));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (text));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
    button.setTooltip (tooltip);
}

/** The snap box's item ids and the divisions they stand for; any other id gives 4. */
int divisionForItem (int itemId)
{
    switch (itemId)
    {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        case 5: return 8;
        case 6: return 16;
        default: return 4;
    }
}

// Switching between the master file and the live mix needs both: a loaded audio file and playable
// content.
bool hasBothSources (hxv::AudioEngine& engine)
{
    return engine.getPlayback().isAudioFileLoaded() && engine.getPlayback().hasPlayableContent();
}
} // namespace

void ArrangementView::setupToolbar()
{
    using namespace ArrangementColours;

    snapLabel.setText ("Snap", juce::dontSendNotification);
    snapLabel.setFont (juce::Font (11.5f, juce::Font::bold));
    snapLabel.setColour (juce::Label::textColourId, juce::Colour (dimText));
    snapLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (snapLabel);

    snapBox.addItem ("Off", 1);
    snapBox.addItem ("1 Bar", 2);
    snapBox.addItem ("1/2", 3);
    snapBox.addItem ("1/4", 4);
    snapBox.addItem ("1/8", 5);
    snapBox.addItem ("1/16", 6);
    // Selected silently and before onChange is set, so building the toolbar does not call
    // setSnapDivision. Item 4 reaches division 4 through the default case of divisionForItem.
    snapBox.setSelectedId (4, juce::dontSendNotification);
    snapBox.setTooltip ("Grid snap resolution for ruler scrubbing and bar-range selection");
    snapBox.onChange = [this] { setSnapDivision (divisionForItem (snapBox.getSelectedId())); };
    addAndMakeVisible (snapBox);

    loopButton.setClickingTogglesState (true);
    loopButton.setTooltip ("Toggle playback loop brace (drag top strip of ruler to adjust bar range)");
    refreshLoopButtonColours();
    // The button has already flipped its state when this runs. Switching the loop on also
    // activates the bar range; switching it off leaves the range active, so syncLoopToEngine still
    // hands its bounds to the transport. The bounds go out before looping is enabled, so playback
    // does not start looping on older ones.
    loopButton.onClick = [this]
    {
        loopEnabled = loopButton.getToggleState();

        if (loopEnabled)
            barRangeActive = true;

        syncLoopToEngine (loopEnabled);
        engine.getPlayback().setLoopEnabled (loopEnabled);
        repaint();
    };
    addAndMakeVisible (loopButton);

    barRangeLabel.setFont (juce::Font (11.5f, juce::Font::bold));
    barRangeLabel.setColour (juce::Label::textColourId, juce::Colour (rangeColour));
    barRangeLabel.setJustificationType (juce::Justification::centred);
    barRangeLabel.setTooltip ("Active bar range for Loop & Regenerate (drag top strip of ruler to select bars; "
                              "double-click ruler to move playhead)");
    addAndMakeVisible (barRangeLabel);

    styleButton (regenerateButton, loopOn, loopOn, 0xffffffff, 0xffffffff,
                 "Regenerate the selected bar range through the backend (/regenerate)");
    regenerateButton.onClick = [this] { runRegenerate(); };
    addAndMakeVisible (regenerateButton);

    styleButton (masterWavButton, buttonColour, orange, lightText, 0xff000000,
                 "Toggle between Mastered WAV render and Live Multi-Track Mix (Vol/Pan/M/S active in Live Mix)");
    // This button does not toggle itself on a click; its state follows the mode set through
    // setMasterReferenceMode.
    masterWavButton.onClick = [this] { toggleLiveMix(); };
    addAndMakeVisible (masterWavButton);

    styleButton (followButton, buttonColour, loopOn, lightText, 0xffffffff,
                 "Auto-scroll timeline viewport to follow playhead during playback");
    followButton.setClickingTogglesState (true);
    followButton.setToggleState (true, juce::dontSendNotification);
    followButton.onClick = [this] { followPlayhead = followButton.getToggleState(); };
    addAndMakeVisible (followButton);

    styleButton (expandAllButton, buttonColour, buttonColour, lightText, lightText,
                 "Toggle all tracks between Hybrid Clip Blocks and Expanded Inline Piano Roll");
    expandAllButton.onClick = [this] { runExpandAll(); };
    addAndMakeVisible (expandAllButton);

    styleButton (zoomOutButton, buttonColour, buttonColour, lightText, lightText, "Zoom out timeline");
    // The factors 0.8 and 1.25 are reciprocals, so one step out and one step in cancel out unless
    // stepZoom limits the value.
    zoomOutButton.onClick = [this] { stepZoom (zoom * 0.8f); };
    addAndMakeVisible (zoomOutButton);

    styleButton (fitButton, buttonColour, buttonColour, lightText, lightText, "Fit entire arrangement in view");
    fitButton.onClick = [this] { zoomToFit(); };
    addAndMakeVisible (fitButton);

    styleButton (zoomInButton, buttonColour, buttonColour, lightText, lightText, "Zoom in timeline");
    zoomInButton.onClick = [this] { stepZoom (zoom * 1.25f); };
    addAndMakeVisible (zoomInButton);
}

// Places one group from the left and one from the right, both drawing on the same remaining width.
// At 688 pixels or more everything has its full width. At 300 there are 284 to share: the items
// and gaps before regenerateButton use 238, it gets the last 46 of its 86, and the right-hand
// group gets width 0.
void ArrangementView::layoutToolbar (int width, int height)
{
    const int y = 5;
    // Leaves 5 pixels above and below the controls, and never goes negative in a very low view.
    const int rowHeight = juce::jmax (juce::jmin (toolbarHeight, height) - 10, 0);
    int left = 8;
    int remaining = juce::jmax (width - 16, 0);

    // Each item and gap takes what it can of what is left, so a narrow view squeezes the right end.
    const auto take = [&remaining] (int wanted)
    {
        const int got = juce::jmin (wanted, remaining);
        remaining -= got;
        return got;
    };
    const auto fromLeft = [&] (juce::Component& c, int wanted)
    {
        const int w = take (wanted);
        c.setBounds (left, y, w, rowHeight);
        left += w;
    };
    const auto gapLeft = [&] (int gap) { left += take (gap); };

    fromLeft (snapLabel, 34);
    gapLeft (4);
    fromLeft (snapBox, 66);
    gapLeft (6);
    fromLeft (loopButton, 48);
    gapLeft (5);
    fromLeft (barRangeLabel, 70);
    gapLeft (5);
    fromLeft (regenerateButton, 86);

    // Must be computed after the left group is placed: left plus remaining is then width - 8, the
    // right margin. Taking space moves right and remaining down together, so the two groups cannot
    // overlap.
    int right = left + remaining;
    const auto fromRight = [&] (juce::Component& c, int wanted)
    {
        const int w = take (wanted);
        right -= w;
        c.setBounds (right, y, w, rowHeight);
    };
    const auto gapRight = [&] (int gap) { right -= take (gap); };

    // Placed from the edge inwards, so when space runs short masterWavButton, the last one,
    // shrinks first.
    fromRight (zoomInButton, 26);
    gapRight (3);
    fromRight (fitButton, 34);
    gapRight (3);
    fromRight (zoomOutButton, 26);
    gapRight (6);
    fromRight (expandAllButton, 78);
    gapRight (6);
    fromRight (followButton, 52);
    gapRight (6);
    fromRight (masterWavButton, 108);
}

// Division 0 means no snapping. The lanes hold their own copy, so a change has to reach each of
// them.
void ArrangementView::setSnapDivision (int division)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    snapDivision = division;

    for (auto* lane : lanes)
        lane->setSnapDivision (snapDivision);

    repaint();
}

void ArrangementView::runRegenerate()
{
    juce::Array<int> tracks;

    // The track list stays empty when the focused index has no header, and listeners must be ready
    // for that.
    if (trackList.getTrackHeader (focusedTrackIndex) != nullptr)
        tracks.add (focusedTrackIndex);

    const int start = juce::jmin (loopStartBar, loopEndBar);
    // The end is exclusive and at least one bar past the start, so a range of 4 to 4 is requested
    // as 4 to 5.
    const int end = juce::jmax (start + 1, juce::jmax (loopStartBar, loopEndBar));
    listeners.call ([&] (Listener& l) { l.regenerateRequested (start, end, tracks); });
}

void ArrangementView::runExpandAll()
{
    allLanesExpanded = ! allLanesExpanded;
    // The text names what the next click will do, not the current state.
    expandAllButton.setButtonText (allLanesExpanded ? "Clips View" : "Expand All");
    trackList.setAllExpanded (allLanesExpanded);
}

void ArrangementView::toggleLiveMix()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! hasBothSources (engine))
        return;

    // The click asks for the mode that is not playing now.
    const bool useLiveMix = engine.getPlayback().usesAudioFileSource();

    // A set callback takes over the whole switch: onMasterWavToggleRequested comes first, then
    // onLiveMixToggled. Only when neither is set does this method change the engine and the button
    // itself.
    if (onMasterWavToggleRequested != nullptr)
    {
        onMasterWavToggleRequested (useLiveMix);
        return;
    }

    if (onLiveMixToggled != nullptr)
    {
        onLiveMixToggled (useLiveMix);
        return;
    }

    engine.getPlayback().setMidiSequenceMode (useLiveMix);
    setMasterReferenceMode (! useLiveMix);
    refreshMonitoringStatus();
}

// The toggled-on state stands for Live Mix, the reverse of masterActive. The button is enabled
// only while both sources exist.
void ArrangementView::setMasterReferenceMode (bool masterActive)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool enabled = hasBothSources (engine);
    const auto text = masterActive ? juce::String ("Master WAV") : juce::String ("Live Mix");
    const auto& tooltip = masterActive ? masterTooltip : liveMixTooltip;
    // Compared before anything is written, as the writes below would make it true each time. The
    // track list is told in either case; only the repaint is skipped when nothing changed.
    const bool unchanged = masterReferenceMode == masterActive && masterWavButton.isEnabled() == enabled
                           && masterWavButton.getToggleState() == ! masterActive
                           && masterWavButton.getButtonText() == text && masterWavButton.getTooltip() == tooltip;

    masterReferenceMode = masterActive;
    trackList.setMasterReferenceMode (masterActive);
    masterWavButton.setEnabled (enabled);
    masterWavButton.setToggleState (! masterActive, juce::dontSendNotification);
    masterWavButton.setButtonText (text);
    masterWavButton.setTooltip (tooltip);

    if (! unchanged)
        repaint();
}

//==============================================================================
void ArrangementView::zoomToFit()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr)
        return;

    // Tempos below 40 count as 40, which also keeps a tempo of 0 from dividing by zero.
    const double secondsPerBeat = 60.0 / juce::jmax (projectTempo(), 40.0);
    // The ruler counts the same notes for its length, so one walk serves both; a Fit while a big
    // song's length is still being counted counts it now.
    if (songLength.bars < 0)
        countSongLength();
    double end = songLength.notesEndBeats * secondsPerBeat;

    for (const auto& track : project->getMixerNode())
    {
        if (Project::isAudioTrack (track))
        {
            // An audio clip starts in beats but lasts seconds, so only its start is converted. At
            // 120 bpm a 10 s clip at beat 8 ends at 4 + 10 = 14 s.
            for (const auto& clip : track.getChildWithName (IDs::AUDIO_CLIPS))
                if (clip.hasType (IDs::AUDIO_CLIP))
                    end = juce::jmax (end, (double) clip.getProperty (IDs::startBeats, 0.0) * secondsPerBeat
                                               + (double) clip.getProperty (IDs::durationSeconds, 0.0));
        }
        else if (track.hasType (IDs::TRACK))
        {
            for (const auto& clip : track.getChildWithName (IDs::MIDI_CLIPS))
                if (clip.hasType (IDs::MIDI_CLIP))
                    end = juce::jmax (end, (double) clip.getProperty (IDs::endBeats, 0.0) * secondsPerBeat);
        }
    }

    const int w = lanesViewport.getWidth();

    // Without a usable width, as before the first layout, the zoom is left alone; the same 20
    // pixels are kept free below.
    if (w <= 20)
        return;

    // Adds 12% of room after the end and shows at least 16 s. An end at 50 s gives a span of 56 s,
    // so a 1140-pixel viewport gets 1120 / 56 = 20 pixels per second, which is zoom 0.2.
    const double span = juce::jmax (16.0, end * 1.12);
    setZoom ((float) juce::jlimit (0.15, 3.0, (w - 20) / span / 100.0));
}

int ArrangementView::computeSongLengthBars() const
{
    if (project == nullptr)
        return 8;

    // The ruler asks on every paint; the notes are walked again only after the project changed.
    // While a big song's length is counted over several messages, a paint shows the shortest song.
    if (songLength.bars < 0 && arrival.ticket != 0 && arrival.step == SongArrival::countingLength)
        return arrival.edit ? songLength.lastBars : 8;

    if (songLength.bars < 0)
        countSongLength();

    return songLength.bars;
}

void ArrangementView::NotesLength::count (const juce::ValueTree& notes, int from, int to)
{
    for (int i = from; i < to; ++i)
    {
        const auto note = notes.getChild (i);
        const double start = note.getProperty (IDs::s, 0.0);
        const auto* length = note.getPropertyPointer (IDs::l);
        end = juce::jmax (end, start + (length != nullptr ? (double) *length : 0.0));

        if (note.hasType (IDs::NOTE))
            bars = juce::jmax (bars, (int) std::ceil ((start + (length != nullptr ? (double) *length : 0.25)) / 4.0));
    }
}

// Needs a project; the callers here return early without one. It can fill songLength from a const
// method because that is a cache.
void ArrangementView::countSongLength() const
{
    NotesLength length;
    const auto notes = project->getTree().getChildWithName (IDs::NOTES);
    length.count (notes, 0, notes.getNumChildren());
    storeSongLength (length);
}

// Extends the notes' bar count by the clips and stores the result, which marks the length as
// counted. notesEndBeats keeps the notes' end alone, because zoomToFit walks the clips itself.
void ArrangementView::storeSongLength (const NotesLength& notesLength) const
{
    int bars = notesLength.bars;
    const double tempo = juce::jmax (projectTempo(), 40.0);

    for (const auto& track : project->getMixerNode())
    {
        if (Project::isAudioTrack (track))
        {
            // Here the clip's seconds are turned into beats: at 120 bpm a 10 s clip at beat 8 ends
            // at beat 28, which is 7 bars.
            for (const auto& clip : track.getChildWithName (IDs::AUDIO_CLIPS))
                if (clip.hasType (IDs::AUDIO_CLIP))
                    bars = juce::jmax (bars, (int) std::ceil ((tempo / 60.0 * (double) clip.getProperty (IDs::durationSeconds, 0.0)
                                                               + (double) clip.getProperty (IDs::startBeats, 0.0))
                                                              / 4.0));
        }
        else if (track.hasType (IDs::TRACK))
        {
            for (const auto& clip : track.getChildWithName (IDs::MIDI_CLIPS))
                if (clip.hasType (IDs::MIDI_CLIP))
                    bars = juce::jmax (bars, (int) std::ceil ((double) clip.getProperty (IDs::endBeats, 0.0) / 4.0));
        }
    }

    // Rounds up to a multiple of four with a minimum of 8: 13 bars become 16, 9 become 12, and 0
    // to 8 become 8.
    const int rounded = (bars + 3) / 4 * 4;
    songLength.bars = songLength.lastBars = rounded < 12 ? 8 : rounded;
    songLength.notesEndBeats = notesLength.end;
}

// Sets the view's range and controls without calling syncLoopToEngine. Out-of-range bars are
// pulled in so that at least one bar remains: with a limit of 1024, a start of 2000 becomes 1023
// and the end 1024.
void ArrangementView::setLoopRegion (int startBar, int endBar, bool loopOn)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const int limit = juce::jmax (computeSongLengthBars(), 1024);
    loopStartBar = startBar < 0 ? 0 : juce::jmin (startBar, limit - 1);
    loopEndBar = juce::jlimit (loopStartBar + 1, limit, endBar);
    // Ends a selection drag in progress and drops the saved range, so that neither the next drag
    // event nor a pending double-click overwrites the new region.
    selectingBars = false;
    restoreSelectionOnDoubleClick = false;
    barRangeActive = true;
    loopEnabled = loopOn;
    refreshBarRangeLabel();
    loopButton.setToggleState (loopEnabled, juce::dontSendNotification);
    refreshLoopButtonColours();
    repaint();
}

// The bar numbers are kept, so switching the loop on again brings back the same range.
void ArrangementView::clearLoopRegion()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    loopEnabled = false;
    barRangeActive = false;
    loopButton.setToggleState (false, juce::dontSendNotification);
    refreshLoopButtonColours();
    repaint();
}
} // namespace UI
