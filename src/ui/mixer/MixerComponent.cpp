/*
 * Builds a mixer view with a strip for each track of the project, two return strips and a master
 * strip, and keeps them in step with the project and the engine. Moving a control writes to the
 * project's mixer; changes to the project tree come back through the listener methods, which
 * refresh one strip or the bus strips, or schedule a rebuild. Levels take another path: a timer
 * reads the engine's meters, hands them to the strips and then has the frame painted. Strip
 * callbacks hold a position in the strip list, so adding or removing tracks rebuilds the whole
 * list. Setting the project or the engine, and each refresh of the strips, belongs on the message
 * thread.
 */
#include "ui/mixer/MixerComponent.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "project/DrumKitName.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/mixer/FaderLaw.h"
#include "ui/mixer/MixerPalette.h"
#include "util/ThreadChecks.h"

#include <algorithm>

namespace UI
{
namespace
{
namespace IDs = Project::IDs;
using namespace MixerPalette;

// Shared by resized() and paint(): the dividing line is drawn at y = 26 and the strips begin 4 px
// below the header, at y = 30.
constexpr int headerHeight = 26;
constexpr int trackStripWidth = 90;
// A compact strip below this height has no room left for its fader.
constexpr int minimumStripHeight = 130;
constexpr int returnStripWidth = 74;
constexpr int masterStripWidth = 108;


// The fallback stands in for an absent property only. A stored 0 stays 0, so a fader pulled all
// the way down does not jump back to its default.
float floatProperty (const juce::ValueTree& node, const juce::Identifier& id, float fallback)
{
    return node.hasProperty (id) ? (float) (double) node.getProperty (id) : fallback;
}

// A track with neither an index nor a MIDI channel says nothing about its engine slot, so the
// caller's fallback is used; feedTrackMeter passes the strip's position.
int slotNumberOf (const juce::ValueTree& track, int fallback)
{
    return track.hasProperty (IDs::index) || track.hasProperty (IDs::midiChannel) ? Project::trackEngineSlot (track)
                                                                                  : fallback;
}

// Gives -1 for a track without an id. feedTrackMeter accepts ids from 1 up, so such a track shows
// silence.
int audioTrackIdOf (const juce::ValueTree& track) { return (int) track.getProperty (IDs::audioTrackId, -1); }

// Changes that refresh the bus strips in place, without a rebuild. mixerRevision is not listed
// because valueTreePropertyChanged tests for it first and rebuilds.
bool isMixerProperty (const juce::Identifier& id)
{
    return id == IDs::returnALevel || id == IDs::returnAMuted || id == IDs::returnBLevel || id == IDs::returnBMuted
           || id == IDs::masterVolume || id == IDs::masterMuted || id == IDs::sendReverbRoomSize
           || id == IDs::sendReverbDamping;
}

/** What a MIDI strip's second line names: a drum track's kit, never the melodic program name a
    General MIDI track carries on the drum channel, else the track's instrument. */
juce::String instrumentSubtitle (const juce::ValueTree& track)
{
    const auto id = Project::trackInstrumentId (track);

    // Pads come first, since their name is the kit stored on the track. A kit name that is empty
    // or all spaces is trimmed to nothing and becomes "Sample Pads".
    if (id == Project::padInstrumentId)
    {
        const auto kit = track.getProperty (IDs::mpcKitName).toString().trim();
        return kit.isNotEmpty() ? kit : juce::String ("Sample Pads");
    }

    const bool generalMidi = id.startsWith ("gm_program:") || id.startsWith ("midi:");
    const bool drumChannel = Project::isDrumChannelTrack (track);

    // The two drum ids name a kit on whatever channel the track uses; other General MIDI ids do so
    // on the drum channel alone. "gm_program:5" there shows the kit for midiProgram, and elsewhere
    // the stored instrument name. A missing midiProgram counts as 0.
    if (id == "midi:drums" || id == "gm_program:drums" || (generalMidi && drumChannel))
        return Project::generalMidiDrumKitName (track.getProperty (IDs::midiProgram, 0));

    return track.getProperty (IDs::midiInstrumentName).toString();
}

} // namespace

// Works with neither project nor engine set: the strips' callbacks test for a null project, and
// the view starts as Live Mix with the mode button enabled until an engine reports its real mode.
MixerComponent::MixerComponent()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    titleLabel.setFont (juce::Font (11.5f));
    titleLabel.setColour (juce::Label::textColourId, colour (secondaryText));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setMinimumHorizontalScale (0.75f);
    addAndMakeVisible (titleLabel);

    modeButton.setWantsKeyboardFocus (false);
    // The toggle state shows the mode in force and is set by setMasterReferenceMode. If a click
    // flipped it, a request that modeButtonClicked turns down would leave the button showing the
    // wrong mode.
    modeButton.setClickingTogglesState (false);
    modeButton.setColour (juce::TextButton::buttonColourId, colour (buttonBackground));
    modeButton.setColour (juce::TextButton::buttonOnColourId, colour (selection));
    modeButton.setColour (juce::TextButton::textColourOffId, colour (highlight));
    modeButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    modeButton.onClick = [this] { modeButtonClicked(); };
    addAndMakeVisible (modeButton);

    // Passing false leaves ownership of stripHolder with this component, so the viewport does not
    // delete it.
    viewport.setViewedComponent (&stripHolder, false);
    viewport.setScrollBarsShown (true, true, false, false);
    addAndMakeVisible (viewport);

    addAndMakeVisible (returnAStrip);
    addAndMakeVisible (returnBStrip);
    addAndMakeVisible (masterStrip);
    wireBusStrips();
    // Being opaque means nothing behind is drawn first, so paint() has to fill the full bounds.
    setOpaque (true);
    setMasterReferenceMode (false, true);
}

// Stops the ticks, then detaches both listeners from the project. A project that is still set here
// must therefore be alive; call setProjectState (nullptr) before destroying it earlier.
MixerComponent::~MixerComponent()
{
    stopTimer();
    setProjectState (nullptr);
}

// Swaps the observed project, which is not owned. The old one is detached before the new one is
// attached, so setting the same project twice leaves one registration. Null detaches and leaves
// the present track strips standing, with callbacks that then do nothing.
void MixerComponent::setProjectState (Project::ProjectState* newProject)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project != nullptr)
    {
        project->removeListener (this);
        project->getTree().removeListener (this);
    }

    project = newProject;

    if (project != nullptr)
        project->addListener (this); // also attaches to the tree, and to every tree a load swaps in

    rebuildStrips();
}

// Takes an engine that is not owned and must outlive its use here; pass null before it goes away.
// Null stops the meter timer, which is the sole place the engine is polled.
void MixerComponent::setAudioEngine (hxv::AudioEngine* newEngine)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    engine = newEngine;

    if (engine == nullptr)
    {
        stopTimer();
        return;
    }

    updateBusStrips();
    const auto mode = readEngineMode();
    setMasterReferenceMode (mode.masterActive, mode.available);
    // Set before the timer starts, so that the first tick measures from now and not from an
    // earlier engine's last tick.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    setMeterTick (movingTickMs);
}

// Null for a position outside the list, -1 included. Callers rely on this to ignore a track change
// that carries no index.
ChannelStrip* MixerComponent::getStrip (int index) const
{
    return juce::isPositiveAndBelow (index, (int) trackStrips.size()) ? trackStrips[(size_t) index].get() : nullptr;
}

juce::StringArray MixerComponent::getStripNames() const
{
    juce::StringArray names;

    for (const auto& strip : trackStrips)
        names.add (strip->getNameLabel().getText());

    return names;
}

//==============================================================================
void MixerComponent::rebuildStrips()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Without a project the strips stay as they are, so a list made directly through createStrips
    // survives.
    if (project == nullptr)
        return;

    std::vector<juce::ValueTree> tracks;

    for (const auto& child : project->getMixerNode())
        if (child.hasType (IDs::TRACK))
            tracks.push_back (child);

    // The sort is stable, so tracks with equal indices keep their tree order, and a missing index
    // counts as 0. Children A (1), B (0) and C (none) come out as B, C, A.
    std::stable_sort (tracks.begin(), tracks.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
                      { return (int) a.getProperty (IDs::index) < (int) b.getProperty (IDs::index); });

    juce::StringArray names;

    for (const auto& track : tracks)
        names.add (track.getProperty (IDs::name).toString());

    createStrips (names);
}

void MixerComponent::createStrips (const juce::StringArray& names)
{
    // Drops the old strips and makes new ones, which gives each callback a position that fits the
    // new list. It destroys components, so it must not run from inside a strip's own callback;
    // scheduleRebuild defers it for that case.
    ORVANE_ASSERT_MESSAGE_THREAD;
    trackStrips.clear();

    for (int i = 0; i < names.size(); ++i)
    {
        auto strip = std::make_unique<ChannelStrip> (names[i], ChannelStrip::Kind::track);
        stripHolder.addAndMakeVisible (*strip);
        wireTrackStrip (*strip, i);
        // The strip has to be in the list before updateStripFromTrack runs, because that method
        // finds it through getStrip (i).
        trackStrips.push_back (std::move (strip));

        // With a project, updateStripFromTrack decides the dimming from the track's type. Without
        // one no track can be known as audio, so the reference mode dims each strip.
        if (project != nullptr)
            updateStripFromTrack (i);
        else if (masterReferenceActive)
            trackStrips.back()->setReferenceDimmed (true);
    }

    // The selection is kept by position. With 5 selected and 4 strips left it falls back to 0; an
    // empty list also resets it to 0, and then nothing is reported as selected.
    if (selectedIndex >= (int) trackStrips.size())
        selectedIndex = 0;

    // Applies the highlight to the new strips and also calls onStripSelected, so listeners hear of
    // a selection after a rebuild even when the position is unchanged.
    if (! trackStrips.empty())
        selectStrip (selectedIndex);

    updateBusStrips();
    // This component's size has not changed, so no layout would follow by itself and the new
    // strips would keep empty bounds.
    resized();
}

// Moves the highlight and reports the position. A position out of range changes nothing and
// reports nothing, while selecting the current strip again does report it.
void MixerComponent::selectStrip (int index)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! juce::isPositiveAndBelow (index, (int) trackStrips.size()))
        return;

    selectedIndex = index;

    for (size_t i = 0; i < trackStrips.size(); ++i)
        trackStrips[i]->setSelected ((int) i == index);

    if (onStripSelected != nullptr)
        onStripSelected (index);
}

// Connects one strip's controls to the project, by position. The knob and button references
// captured below point at the control that stores the callback, so they last as long as the
// callback does.
void MixerComponent::wireTrackStrip (ChannelStrip& strip, int index)
{
    strip.onClicked = [this, index] (const juce::MouseEvent&) { selectStrip (index); };
    strip.onFxClicked = [this, index]
    {
        // Selection comes first, so whoever handles the effects request already finds this strip
        // selected.
        selectStrip (index);

        if (onTrackFxRequested != nullptr)
            onTrackFxRequested (index);
    };

    // The strips write the project only; the engine follows the project tree.
    strip.onVolumeChanged = [this, index] (float gain)
    {
        if (project != nullptr)
            project->getMixer().setTrackVolume (index, gain);
    };

    // Each gesture on a control is one undo step of its own, named after the control and the track.
    strip.onGestureStarted = [this, index] (const juce::String& control)
    {
        // The label is read when the gesture starts, not when the strip is wired, so a renamed
        // track gives its current name to the undo step.
        if (auto* shown = getStrip (index); project != nullptr && shown != nullptr)
            project->getUndoManager().beginNewTransaction (control + " " + shown->getNameLabel().getText());
    };

    strip.onSendChanged = [this, index] (int send, float value)
    {
        // There are two sends, 0 and 1; other numbers are dropped before they reach the mixer.
        if (project != nullptr && (send == 0 || send == 1))
            project->getMixer().setTrackSend (index, send, value);
    };

    auto& pan = strip.getPanKnob();
    pan.onValueChange = [this, index, &pan]
    {
        if (project != nullptr)
            project->getMixer().setTrackPan (index, (float) pan.getValue());
    };

    auto& width = strip.getWidthKnob();
    width.onValueChange = [this, index, &width]
    {
        if (project != nullptr)
            project->getMixer().setTrackStereoWidth (index, (float) width.getValue());
    };

    auto& mute = strip.getMuteButton();
    mute.onClick = [this, index, &mute]
    {
        if (project != nullptr)
            project->getMixer().setTrackMute (index, mute.getToggleState());
    };

    auto& solo = strip.getSoloButton();
    solo.onClick = [this, index, &solo]
    {
        if (project != nullptr)
            project->getMixer().setTrackSolo (index, solo.getToggleState());
    };

    // The button flips its state before onClick runs, so the handlers above read the new state and
    // store it as it is. Without this a click would write the old value again.
    mute.setClickingTogglesState (true);
    solo.setClickingTogglesState (true);
}

// Runs once, from the constructor. The bus strips are members that outlive each rebuild, so unlike
// track strips they are not wired again. Send 0 is the reverb return and send 1 the delay return.
void MixerComponent::wireBusStrips()
{
    returnAStrip.setStripColour (colour (live));
    returnBStrip.setStripColour (colour (highlight));

    for (int send = 0; send < 2; ++send)
    {
        auto& strip = getReturnStrip (send);
        strip.onGestureStarted = [this, send] (const juce::String&)
        {
            if (project != nullptr)
                project->getUndoManager().beginNewTransaction (send == 0 ? "Volume REV Return" : "Volume DLY Return");
        };
        strip.onVolumeChanged = [this, send] (float gain)
        {
            if (project != nullptr)
                project->getMixer().setAuxReturnLevel (send, gain);
        };

        auto& mute = strip.getMuteButton();
        mute.setClickingTogglesState (true);
        mute.onClick = [this, send, &mute]
        {
            if (project != nullptr)
                project->getMixer().setAuxReturnMuted (send, mute.getToggleState());
        };
    }

    masterStrip.getMuteButton().setClickingTogglesState (true);
    masterStrip.onVolumeGestureStarted = [this]
    {
        if (project != nullptr)
            project->getUndoManager().beginNewTransaction ("Volume Master");
    };
    masterStrip.onVolumeChanged = [this] (float gain)
    {
        if (project != nullptr)
            project->getMixer().setMasterVolume (gain);
    };
    masterStrip.onMuteChanged = [this] (bool muted)
    {
        if (project != nullptr)
            project->getMixer().setMasterMuted (muted);
    };
}

//==============================================================================
void MixerComponent::updateStripFromTrack (int index)
{
    // Copies one track's properties into its strip. A missing project, strip or track leaves
    // everything unchanged, so a late call for a track that has gone is harmless.
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto* strip = getStrip (index);

    if (project == nullptr || strip == nullptr)
        return;

    const auto track = project->getTracks().getTrack (index);

    if (! track.isValid())
        return;

    strip->setVolumeGain (floatProperty (track, IDs::volume, 0.8f));
    // Knobs and buttons are set without notification. Otherwise showing a project value would fire
    // the callbacks from wireTrackStrip and write it straight back to the project.
    strip->getPanKnob().setValue (floatProperty (track, IDs::pan, 0.0f), juce::dontSendNotification);
    strip->getWidthKnob().setValue (floatProperty (track, IDs::stereoWidth, 1.0f), juce::dontSendNotification);
    strip->setSendLevel (0, floatProperty (track, IDs::sendA, 0.0f));
    strip->setSendLevel (1, floatProperty (track, IDs::sendB, 0.0f));
    strip->getMuteButton().setToggleState ((bool) track.getProperty (IDs::mute, false), juce::dontSendNotification);
    strip->getSoloButton().setToggleState ((bool) track.getProperty (IDs::solo, false), juce::dontSendNotification);
    strip->setName (track.getProperty (IDs::name).toString());

    const bool audio = Project::isAudioTrack (track);
    strip->setAudioTrackMode (audio);

    if (audio)
    {
        // Cleared explicitly, since the strip may still show the instrument from before its track
        // became an audio track.
        strip->setSubtitle ({});
    }
    else
    {
        strip->setSubtitle (instrumentSubtitle (track));
    }

    // Audio tracks stay live while the reference plays, so only MIDI strips are dimmed.
    // setMasterReferenceMode applies the same rule when the mode changes.
    strip->setReferenceDimmed (! audio && masterReferenceActive);
}

// Shows the return and master values. The project wins when there is one, the engine's live values
// serve when there is not, and with neither the strips keep what they show.
void MixerComponent::updateBusStrips()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    float levels[2] = { 1.0f, 1.0f };
    bool muted[2] = { false, false };
    float master = 1.0f;
    bool masterMuted = false;

    if (project != nullptr)
    {
        for (int send = 0; send < 2; ++send)
        {
            levels[send] = project->getMixer().getAuxReturnLevel (send);
            muted[send] = project->getMixer().isAuxReturnMuted (send);
        }

        master = project->getMixer().getMasterVolume();
        masterMuted = project->getMixer().isMasterMuted();
    }
    else if (engine != nullptr)
    {
        for (int send = 0; send < 2; ++send)
        {
            levels[send] = engine->getSends().getSendReturnGain (send);
            muted[send] = engine->getSends().isSendReturnMuted (send);
        }

        master = engine->getLiveRender().getMasterGain();
        masterMuted = engine->getLiveRender().isMasterMuted();
    }
    else
    {
        return;
    }

    for (int send = 0; send < 2; ++send)
    {
        getReturnStrip (send).setVolumeGain (levels[send]);
        getReturnStrip (send).getMuteButton().setToggleState (muted[send], juce::dontSendNotification);
    }

    masterStrip.setVolumeGain (master);
    masterStrip.setMuted (masterMuted);
}

//==============================================================================
//==============================================================================
MixerComponent::EngineMode MixerComponent::readEngineMode() const
{
    if (engine == nullptr)
        return {};

    // The reference is active when a file is loaded, unless sequence mode is on and a sequence is
    // loaded too. A file alone gives active but not available, since there is nothing to switch
    // to; both loaded with sequence mode on gives inactive and available.
    const bool master = engine->getPlayback().isAudioFileLoaded();
    const bool sequence = engine->getPlayback().isMidiSequenceLoaded();
    return { master && ! (engine->getPlayback().isMidiSequenceMode() && sequence), master && sequence };
}

// Changes the display only: the engine's mode is neither read nor set. Callers pass what the
// engine reports, or have switched it already.
void MixerComponent::setMasterReferenceMode (bool masterActive, bool referenceAvailable)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    masterReferenceActive = masterActive;
    modeButton.setEnabled (referenceAvailable);
    // The button is lit for Live Mix, so its state is the opposite of masterActive.
    modeButton.setToggleState (! masterActive, juce::dontSendNotification);

    if (masterActive)
    {
        modeButton.setButtonText ("Master WAV (Ref)");
        modeButton.setTooltip ("Master WAV reference active - MIDI track faders & Aux sends are bypassed. Click to "
                               "switch to Live Mix or move any MIDI fader/send.");
        titleLabel.setText ("Master WAV reference active - move any MIDI fader/send or click Live Mix for per-track "
                            "mixing",
                            juce::dontSendNotification);
        titleLabel.setColour (juce::Label::textColourId, colour (highlight));
        titleLabel.setTooltip ("Master WAV reference is playing. Audio Tracks, Aux Returns & Master stay live; move "
                               "any MIDI fader/send or click Live Mix for per-track mixing.");
    }
    else
    {
        modeButton.setButtonText ("Live Mix");
        modeButton.setTooltip ("Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master. "
                               "Click to A/B Master WAV reference.");
        titleLabel.setText ("Live Mix active - real-time per-track faders, stereo meters, Aux Sends & Master",
                            juce::dontSendNotification);
        titleLabel.setColour (juce::Label::textColourId, colour (secondaryText));
        titleLabel.setTooltip ("All track faders (-inf..+12 dB), Aux Send A/B Reverb & Delay buses, Audio Track FX "
                               "inserts, and Master bus run live and print to Export Mix WAV.");
    }

    for (auto& strip : trackStrips)
        strip->setReferenceDimmed (masterActive && ! strip->isAudioTrackMode());

    repaint();
}

void MixerComponent::modeButtonClicked()
{
    // Without an engine the request is the opposite of the mode on show: an active reference asks
    // for Live Mix.
    bool liveMixRequested = masterReferenceActive;

    if (engine != nullptr)
    {
        if (! engine->getPlayback().isAudioFileLoaded() || ! engine->getPlayback().isMidiSequenceLoaded())
            return;

        // The engine's own flag decides, because the display follows it a tick later. Sequence
        // mode on gives a request for the reference, off gives one for Live Mix.
        liveMixRequested = ! engine->getPlayback().isMidiSequenceMode();
    }

    // A handler takes over the whole switch. The display is not touched here; updateMeters picks
    // up the new mode from the engine.
    if (onLiveMixToggleRequested != nullptr)
    {
        onLiveMixToggleRequested (liveMixRequested);
        return;
    }

    if (engine != nullptr)
    {
        engine->getPlayback().setMidiSequenceMode (liveMixRequested);
        // Shows the result at once instead of at the next meter tick.
        setMasterReferenceMode (! liveMixRequested, readEngineMode().available);
    }
}

//==============================================================================
void MixerComponent::timerCallback()
{
    // The meters fall by the time that passed, whatever the tick's rate or lateness.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // 16 ms gives 0.016 s. A stall of 1.2 s counts as 0.25 s, so the meters do not drop all at
    // once after a block, and a negative difference counts as 0.
    const auto seconds = (float) juce::jlimit (0.0, 0.25, (now - lastTickMs) / 1000.0);
    // Stored before the early return and also while hidden, so hidden time does not pile up into
    // the first visible step.
    lastTickMs = now;

    if (engine == nullptr)
        return;

    // While hidden the timer slows down but keeps running, because these ticks are how the
    // component notices that it is showing again.
    if (shownOnTick.isShowing (*this))
        updateMeters (seconds);
    else
        setMeterTick (stillTickMs);
}

// True when no track, return or master meter is moving; a single moving one keeps the fast tick
// for all.
bool MixerComponent::areMetersStill()
{
    for (auto& strip : trackStrips)
        if (! strip->getMeter().isStill())
            return false;

    return returnAStrip.getMeter().isStill() && returnBStrip.getMeter().isStill() && masterStrip.getMeter().isStill();
}

// startTimer restarts the countdown, so an unchanged rate is left alone. A stopped timer reports
// an interval of 0 and is therefore started.
void MixerComponent::setMeterTick (int ms)
{
    if (getTimerInterval() != ms)
        startTimer (ms);
}

// One meter step. The mode is settled first because feedTrackMeter depends on it; painting comes
// after the strips are fed, so that one frame carries all the new levels.
void MixerComponent::updateMeters (float seconds)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (engine == nullptr)
        return;

    const auto mode = readEngineMode();

    // Compared first, since setMasterReferenceMode rewrites texts and repaints the whole
    // component, too much for each tick.
    if (mode.masterActive != masterReferenceActive || modeButton.isEnabled() != mode.available)
        setMasterReferenceMode (mode.masterActive, mode.available);

    // Solo is shared between audio tracks and instrument slots: one soloed audio track is enough
    // to blank the meters of slots that are not soloed. The loop ends at the first solo found.
    bool anySolo = engine->getAudioTrackEngine().anySolo();

    for (int i = 0, n = engine->getSlots().getTrackSlotCount(); i < n && ! anySolo; ++i)
        if (auto* slot = engine->getSlots().getTrackSlot (i))
            anySolo = slot->isSoloed();

    for (size_t i = 0; i < trackStrips.size(); ++i)
        feedTrackMeter (*trackStrips[i], (int) i, anySolo, seconds);

    // The array position is the send number, matching getReturnStrip.
    const hxv::StereoMeter* returns[] = { &engine->getLiveRender().getSendAMeters(), &engine->getLiveRender().getSendBMeters() };

    for (int send = 0; send < 2; ++send)
    {
        const auto& m = *returns[send];
        auto& strip = getReturnStrip (send);
        // Relaxed loads set no order between the four values, so they may come from slightly
        // different moments. Each is shown by itself, so none depends on another.
        strip.setMeterLevels (m.rmsLeft.load (std::memory_order_relaxed), m.rmsRight.load (std::memory_order_relaxed),
                              m.peakLeft.load (std::memory_order_relaxed), m.peakRight.load (std::memory_order_relaxed));
        strip.tickMeter (seconds);
    }

    const auto& master = engine->getLiveRender().getMasterMeters();
    masterStrip.setMeterLevels (master.rmsLeft.load (std::memory_order_relaxed),
                                master.rmsRight.load (std::memory_order_relaxed),
                                master.peakLeft.load (std::memory_order_relaxed),
                                master.peakRight.load (std::memory_order_relaxed));
    masterStrip.tickMeter (seconds);
    meterFrame.paintNow();
    // Asked after the strips have ticked, so the answer covers this step's fall. When sound
    // returns, the next slow tick finds moving meters and goes back to the fast rate.
    setMeterTick (areMetersStill() ? stillTickMs : movingTickMs);
}

// Feeds one strip from its audio track or its instrument slot. The engine must not be null, which
// updateMeters has checked. Levels start at 0 and are passed on in any case, so a strip without a
// source is told of silence instead of keeping old levels.
void MixerComponent::feedTrackMeter (ChannelStrip& strip, int position, bool anySolo, float seconds)
{
    float levels[4] = {}; // left level, right level, left peak, right peak
    const auto track = project != nullptr ? project->getTracks().getTrack (position) : juce::ValueTree();

    if (track.isValid() && Project::isAudioTrack (track))
    {
        if (const int id = audioTrackIdOf (track); id >= 1)
        {
            using M = hxv::AudioTrackMeters;
            auto& tracks = engine->getAudioTrackEngine();
            const auto meters = tracks.getTrackMeters (id);
            hxv::AudioTrackState state;
            // State is read only if getTrackState succeeded. An armed or monitored track counts as
            // live, so its input shows even when nothing is played back.
            const bool live = tracks.getTrackState (id, state) && (state.armed || state.monitorMode != 0);
            const int output[4] = { M::outputRmsLeft, M::outputRmsRight, M::outputPeakLeft, M::outputPeakRight };
            const int input[4] = { M::inputRmsLeft, M::inputRmsRight, M::inputPeakLeft, M::inputPeakRight };

            // Both index arrays follow the order of levels. With input 0.6 and output 0.2 a live
            // track shows 0.6, otherwise 0.2.
            for (int k = 0; k < 4; ++k)
                levels[k] = live ? juce::jmax (meters[input[k]], meters[output[k]]) : meters[output[k]];
        }
    }
    else if (! masterReferenceActive)
    {
        const int number = track.isValid() ? slotNumberOf (track, position) : position;

        // A slot that is missing, or not soloed while something else is, leaves the zeros in
        // place.
        if (auto* slot = engine->getSlots().getTrackSlot (number); slot != nullptr && (! anySolo || slot->isSoloed()))
        {
            levels[0] = slot->getRmsLeft();
            levels[1] = slot->getRmsRight();
            levels[2] = slot->getPeakLeft();
            levels[3] = slot->getPeakRight();
        }
    }

    strip.setMeterLevels (levels[0], levels[1], levels[2], levels[3]);
    strip.tickMeter (seconds);
}

//==============================================================================
void MixerComponent::onMessageThread (std::function<void (MixerComponent&)> work)
{
    // On the message thread the work is done before the call returns; from another thread it is
    // posted, and the order against other posted work is then the queue's.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        work (*this);
        return;
    }

    // The weak reference turns the work into nothing if the mixer has been deleted before the
    // message arrives.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<MixerComponent> (this), work = std::move (work)]
                                     {
                                         if (auto* mixer = weak.get())
                                             work (*mixer);
                                     });
}

// Merges bursts of changes: 16 tracks added in one go post one rebuild. The delay also lets a
// strip's callback finish before the rebuild destroys that strip.
void MixerComponent::scheduleRebuild()
{
    if (project == nullptr || rebuildPending)
        return;

    rebuildPending = true;
    juce::MessageManager::callAsync ([weak = juce::WeakReference<MixerComponent> (this)]
                                     {
                                         if (auto* mixer = weak.get())
                                         {
                                             // Cleared before the rebuild, so a change made during
                                             // it, for instance by an onStripSelected handler, can
                                             // schedule another one.
                                             mixer->rebuildPending = false;
                                             mixer->rebuildStrips();
                                         }
                                     });
}

void MixerComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node.hasType (IDs::MIXER))
    {
        if (property == IDs::mixerRevision)
        {
            // The rebuild comes later, so the bus strips are refreshed now. On another thread this
            // is left to the rebuild, whose createStrips refreshes them as well.
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                updateBusStrips();

            scheduleRebuild();
        }
        else if (isMixerProperty (property))
        {
            onMessageThread ([] (MixerComponent& mixer) { mixer.updateBusStrips(); });
        }
    }
    else if (node.hasType (IDs::TRACK))
    {
        // Read here and captured as a number, so posted work does not hold the node. A track
        // without an index gives -1, for which updateStripFromTrack does nothing.
        const int index = node.getProperty (IDs::index, -1);
        onMessageThread ([index] (MixerComponent& mixer) { mixer.updateStripFromTrack (index); });
    }
}

void MixerComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // A MIXER node can arrive with its tracks already inside, and then no separate call comes for
    // each track, so the node itself has to trigger the rebuild.
    if (child.hasType (IDs::TRACK) || child.hasType (IDs::MIXER))
        scheduleRebuild();
}

void MixerComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (IDs::TRACK))
        scheduleRebuild();
}

//==============================================================================
void MixerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // A quarter of the width, held between 92 and 126 but never more than the room there is: 400
    // px gives 96, 1000 px gives 126, 60 px gives 44. Below 16 px it turns negative, which the
    // jmax calls turn into 0.
    const int buttonWidth = juce::jmin (juce::jlimit (92, 126, (w - 16) / 4), w - 16);
    modeButton.setBounds (w - 8 - juce::jmax (0, buttonWidth), 3, juce::jmax (0, buttonWidth), 20);
    titleLabel.setBounds (8, 3, juce::jmax (0, modeButton.getX() - 8 - 8), 20);

    auto body = juce::Rectangle<int> (0, headerHeight + 4, w, juce::jmax (0, h - headerHeight - 4));
    // Cuts from the right and never more than is left, so in a narrow window the master gets its
    // room first and later parts shrink to nothing. At 500 px the master starts at x = 392, the
    // returns at 314 and 240, and the tracks keep 236.
    const auto take = [&body] (int width) { return body.removeFromRight (juce::jmin (width, body.getWidth())); };
    masterStrip.setBounds (take (masterStripWidth));
    take (4);
    returnBStrip.setBounds (take (returnStripWidth));
    returnAStrip.setBounds (take (returnStripWidth));
    take (4);
    viewport.setBounds (body);

    const int holderWidth = (int) trackStrips.size() * trackStripWidth;
    // Needs the viewport's new bounds, set just above. Three strips take 270 px, so in a 236 px
    // viewport 12 px of height are kept free for the horizontal scroll bar; two strips take 180
    // and need none.
    const int scrollRoom = holderWidth > viewport.getWidth() ? 12 : 0;
    // The strips take the drawer's height, so that their names at the bottom show; only below the
    // height that a compact strip's fader still fits in do they scroll.
    const int holderHeight = juce::jmax (minimumStripHeight, viewport.getHeight() - scrollRoom);
    stripHolder.setSize (holderWidth, holderHeight);

    for (size_t i = 0; i < trackStrips.size(); ++i)
        trackStrips[i]->setBounds ((int) i * trackStripWidth, 0, trackStripWidth, holderHeight);
}

void MixerComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour (windowBackground));
    g.setColour (colour (panelBackground));
    g.fillRect (0, 0, getWidth(), headerHeight);
    g.setColour (colour (outline));
    g.fillRect (0, headerHeight, getWidth(), 1);

    // A strip squeezed to nothing gets no separator. The line falls inside the 4 px gap that
    // resized() leaves to the left of the strip.
    if (! returnAStrip.getBounds().isEmpty())
    {
        g.setColour (colour (outline).brighter (0.2f));
        g.fillRect (returnAStrip.getX() - 2, headerHeight, 1, getHeight() - headerHeight);
    }

    if (! masterStrip.getBounds().isEmpty())
    {
        g.setColour (colour (outline).brighter (0.3f));
        g.fillRect (masterStrip.getX() - 2, headerHeight, 1, getHeight() - headerHeight);
    }
}
} // namespace UI
