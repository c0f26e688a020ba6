/*
 * Keeps the panel's children in step with the selected track and runs the short-lived things tied
 * to it: note previews, meters and the visualizer feed. A track can change through trackSelected,
 * trackOpenRequested or activeTrackChanged, which end the old track's preview and stem audition
 * before the inspectors, device strip, piano roll lanes and pad deck are refreshed from the
 * project. Those refreshes read selectedTrack and the roll's active track, so both must be set
 * first. Previews share previewedSlot, previewHeld and a generation counter, which makes a late
 * note-off recognise that it is out of date.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "instruments/BuiltInSynthPresets.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/Palette.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/OrvaneSynthInspector.h"
#include "ui/inspectors/TrackDeviceStrip.h"
#include "ui/mastering/SpectrumComponent.h"
#include "ui/mastering/WaveformComponent.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <utility>

namespace IDs = Project::IDs;

namespace
{
// Surrounding spaces and letter case don't matter: " MPC_Kit:x" is a pad instrument, but "mpc_kit"
// without the colon is not.
bool isPadInstrument (const juce::String& id)
{
    const auto trimmed = id.trim();
    return trimmed.equalsIgnoreCase ("mpc_pads") || trimmed.startsWithIgnoreCase ("mpc_kit:");
}

/** The device strip's kind label and its colour; "MIDI" for a missing tree. */
std::pair<juce::String, juce::uint32> trackKindLabel (const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return { "MIDI", 0xff1e90ff };

    if (Project::isAudioTrack (tree))
    {
        // The label of an audio track depends on its name alone: "Vocal Stem" gives "STEM" and
        // "Guitar" gives "AUD", in the same colour.
        const auto name = tree[IDs::name].toString();
        const bool stem = name.containsIgnoreCase ("stem") || name.containsIgnoreCase ("neural");
        return { stem ? "STEM" : "AUD", 0xff00d4aa };
    }

    const auto id = tree[IDs::instrumentId].toString().trim();

    // An empty id counts as the default instrument, so a track that never had one chosen is shown
    // as "SINE" and not as "MIDI".
    if (id.isEmpty() || id == Project::defaultInstrumentId)
        return { "SINE", 0xff007acc };

    if (hxv::isBuiltInSynthPresetId (id))
        return { "SYNTH", 0xffffb74d };

    return { "MIDI", 0xff1e90ff };
}
} // namespace

//==============================================================================
void VisualizationPanel::installChildCallbacks()
{
    installChopCallbacks();
    synthInspector->onLayoutChanged = [this] (bool)
    {
        resized();
        repaint();
    };
    synthInspector->onLiveMixRequested = [this]
    {
        requestLiveMix();
        synthInspector->repaint();
    };
    synthInspector->onPreviewNoteOn = [this] (int track, int note, bool triad, bool hold)
    { previewSynthNote (track, note, triad, hold); };
    synthInspector->onPreviewNoteOff = [this] (int track) { endSynthPreview (track); };
    installSynthCallbacks();

    deviceStrip->onParameterChanged =
        [this] (const juce::String& key, const juce::String& unitId, const juce::String& parameterId, float value)
    { fxParameterMoved (key, unitId, parameterId, value); };
    // Clears the mark of the previous gesture, so the first move of a new one doesn't find a step
    // already open.
    deviceStrip->onParameterGestureStarted = [this] { fxParameterStepOpen = false; };
    deviceStrip->onChainEdited = [this] (const juce::String& key, const juce::Array<FXUnit>& units)
    { editFxChain (key, units); };
    deviceStrip->onChainKeySelected = [this] (const juce::String& key) { reloadFxChain (key); };
    deviceStrip->onOpenChainEditor = [this] (const juce::String& key)
    {
        // An owner that handles the request gets the chain key. Otherwise the listeners are told
        // of the track instead, with track 0 standing in when none is selected.
        if (onFxTargetSelected != nullptr)
            onFxTargetSelected (key);
        else
            listeners.call ([track = juce::jmax (0, selectedTrack)] (Listener& l) { l.selectedTrackChanged (track); });
    };
    deviceStrip->onSizeChanged = [this]
    {
        resized();
        repaint();
    };

    studioBrowser->onSendToSampler = [this] (const StudioBrowserComponent::SamplerCaptureSelection& selection)
    { sendToLiveSampler (selection); };
}

// Counterpart of installChildCallbacks. The lambdas capture this, so a callback added there needs
// its line here, or the child could call into a panel that is gone.
void VisualizationPanel::removeChildCallbacks()
{
    removeChopCallbacks();
    synthInspector->onLayoutChanged = nullptr;
    synthInspector->onLiveMixRequested = nullptr;
    synthInspector->onPreviewNoteOn = nullptr;
    synthInspector->onPreviewNoteOff = nullptr;
    synthInspector->onWaveformChanged = nullptr;
    synthInspector->onDefaultParamChanging = nullptr;
    synthInspector->onDefaultParamChanged = nullptr;
    synthInspector->onPopOutToggled = nullptr;
    removeSynthStudioCallbacks();
    deviceStrip->onParameterChanged = nullptr;
    deviceStrip->onParameterGestureStarted = nullptr;
    deviceStrip->onChainEdited = nullptr;
    deviceStrip->onChainKeySelected = nullptr;
    deviceStrip->onOpenChainEditor = nullptr;
    deviceStrip->onSizeChanged = nullptr;
    studioBrowser->onSendToSampler = nullptr;
}

//==============================================================================
void VisualizationPanel::feedVisualization (const float* left, const float* right, int numSamples) noexcept
{
    waveform->pushSamples (left, right, numSamples);

    if (spectrum == nullptr)
        return;

    // A rate of 8000 or less, such as 0, is ignored and the analyser keeps its last one. This
    // comes before the push below, which reads the rate back from the spectrum.
    if (const double rate = engine.getDevice().getSampleRate(); rate > 8000.0)
        spectrum->setAnalysisSampleRate (rate);

    // Only source 0 takes the samples passed in here. For another source they are not pushed, and
    // the level is set to zero so that it doesn't stay at the last one.
    if (spectrum->getAnalysisSource() == 0)
    {
        spectrum->setLevel (juce::jmax (0.0f, engine.getLiveRender().getMasterLevel()));
        spectrum->getAnalyser().pushSamples (left, right, numSamples, spectrum->getAnalysisSampleRate());
    }
    else
    {
        spectrum->setLevel (0.0f);
    }
}

void VisualizationPanel::timerCallback()
{
    // The timer stops itself once the stem inspector is hidden or gone, so whoever shows the
    // inspector again has to start it.
    if (stemInspector == nullptr || !stemInspector->isVisible())
    {
        stopTimer();
        return;
    }

    // Without a valid audio track id both stay at zero, so the meters fall instead of holding the
    // last track's level. Readings are capped at 4.0, about +12 dB.
    float third = 0.0f, fourth = 0.0f;

    if (const int id = stemInspector->getAudioTrackId(); id > 0)
    {
        const auto meters = engine.getAudioTrackEngine().getTrackMeters (id);
        third = juce::jlimit (0.0f, 4.0f, meters[2]);
        fourth = juce::jlimit (0.0f, 4.0f, meters[3]);
    }

    // Each pair gets one reading for both of its sides.
    stemInspector->setMeterPair (0, third, third);
    stemInspector->setMeterPair (1, fourth, fourth);
    stemInspector->setPlayhead (engine.getPlayback().getCurrentPosition(), shownClipStartSeconds, shownClipDurationSeconds);

    // The peak is taken from the values the inspector holds, not from the raw readings. Up to
    // 0.00001, which is -100 dB, it isn't updated: that keeps log10 away from zero and leaves the
    // last figure standing. A value of 0.5 shows as about -6 dB.
    if (const float peak = juce::jmax (stemInspector->getMeterValue (0, 0), stemInspector->getMeterValue (0, 1));
        peak > 0.00001f)
        stemInspector->setPeakDb (juce::jmax (-120.0f, 20.0f * std::log10 (peak)));

    refreshStemLoopIndicator();

    // A clip picked in the arrangement replaces the one shown only if it lies on the inspected
    // track. The clip's grandparent in the tree is its track, so a pick on another track doesn't
    // pull the inspector away.
    if (const auto& picked = arrangement->getSelectedAudioClip(); picked.isNotEmpty() && picked != shownClipId)
        if (const auto clip = appState.getProjectState().getAudioClips().findAudioClip (picked);
            clip.isValid() && (int) clip.getParent().getParent()[IDs::index] == stemInspector->getTrackIndex())
            refreshStemInspector();

    if (stemInspectorShown.isShowing (*stemInspector))
        stemInspector->repaint();
}

//==============================================================================
void VisualizationPanel::transportStateChanged (hxv::TransportState state)
{
    if (state != hxv::TransportState::stopped)
        return;

    // The notice is posted: an audition started since then has the transport running again.
    if (stemAudition.active && !stemAuditionStopping && !engine.getTransport().isRunning())
        stopStemAudition();

    // Only the panel's own record of the preview is reset here; unlike stopSynthPreview, this
    // sends no note-off.
    if (previewedSlot >= 0 || previewHeld)
    {
        // A delayed note-off still queued for the old preview finds another generation and does nothing.
        ++previewGeneration;
        previewedSlot = -1;
        previewHeld = false;

        if (synthInspector->isPreviewIndicatorOn())
            synthInspector->setPreviewIndicator (false);
    }
}

void VisualizationPanel::stopSynthPreview()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Raised even when nothing is sounding, so that a delayed note-off still waiting finds another
    // generation and returns.
    ++previewGeneration;

    if (previewedSlot >= 0)
        engine.getAudition().stopPreviewNotes (previewedSlot);

    previewedSlot = -1;
    previewHeld = false;

    if (synthInspector != nullptr)
        synthInspector->setPreviewIndicator (false);
}

// The slot a track plays through, or a negative number for none: a negative index comes back
// unchanged and an audio track gives -1. Callers test for a value below zero before they reach the
// engine.
int VisualizationPanel::trackSlotIndex (int trackIndex) const
{
    if (trackIndex < 0)
        return trackIndex;

    const auto tree = appState.getProjectState().getTracks().getTrack (trackIndex);

    if (tree.isValid() && Project::isAudioTrack (tree))
        return -1;

    return Project::trackMidiChannel (tree, trackIndex);
}

void VisualizationPanel::previewSynthNote (int trackIndex, int note, bool triad, bool hold)
{
    const int slot = trackSlotIndex (trackIndex >= 0 ? trackIndex : selectedTrack);

    if (slot < 0)
        return;

    // Only one slot is previewed at a time. A preview on another slot has to be silenced now,
    // because previewedSlot is about to be overwritten and its note-off would no longer know the
    // slot.
    if (previewedSlot >= 0 && previewedSlot != slot)
        engine.getAudition().stopPreviewNotes (previewedSlot);

    // The delayed note-off keeps this number. If a tap takes 5 and a second tap within 850 ms
    // takes 6, the first callback finds 6, returns, and leaves the second note its full time.
    const int generation = ++previewGeneration;
    previewedSlot = slot;
    previewHeld = hold;
    engine.getAudition().previewNote (slot, juce::jlimit (0, 127, note), 0.85f, triad);
    synthInspector->setPreviewIndicator (true);

    // A held note gets no timer and sounds until endSynthPreview, stopSynthPreview or another
    // preview ends it.
    if (!hold)
    {
        // The panel may be deleted during the delay, so the callback holds a weak reference and
        // checks it before it touches a member.
        juce::WeakReference<VisualizationPanel> weak (this);
        juce::Timer::callAfterDelay (850,
                                     [weak, generation, slot]
                                     {
                                         auto* panel = weak.get();

                                         if (panel == nullptr || panel->previewGeneration != generation)
                                             return;

                                         panel->engine.getAudition().stopPreviewNotes (slot);
                                         panel->previewedSlot = -1;
                                         panel->previewHeld = false;
                                         panel->synthInspector->setPreviewIndicator (false);
                                     });
    }
}

void VisualizationPanel::endSynthPreview (int trackIndex)
{
    // With no track named, or with one that has no slot, the release applies to whatever is being
    // previewed.
    int slot = trackIndex >= 0 ? trackSlotIndex (trackIndex) : previewedSlot;

    if (slot < 0)
        slot = previewedSlot;

    ++previewGeneration;

    if (slot >= 0)
        engine.getAudition().stopPreviewNotes (slot);

    // The release may name another track than the one sounding, for example after the selection
    // moved. The slot that was really started is then stopped as well, so no note hangs.
    if (previewedSlot >= 0 && previewedSlot != slot)
        engine.getAudition().stopPreviewNotes (previewedSlot);

    previewedSlot = -1;
    previewHeld = false;
    synthInspector->setPreviewIndicator (false);
}

void VisualizationPanel::requestLiveMix()
{
    // An owner with a handler takes over the whole switch. The three lines below are the panel's
    // own way of doing it, and they run only when there is no handler.
    if (onLiveMixModeRequested != nullptr)
    {
        onLiveMixModeRequested (true);
        return;
    }

    appState.getProjectState().getMixer().setPreferLiveMix (true);
    engine.getPlayback().setMidiSequenceMode (true);
    setMasterReferenceDisplay (false);
}

void VisualizationPanel::setMasterReferenceDisplay (bool master)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    arrangement->setMasterReferenceMode (master);
    synthInspector->repaint();
    repaint();
}

//==============================================================================
void VisualizationPanel::ensureTrackLists (int trackIndex)
{
    // The lists only grow, and entries already there are kept. With two entries and index 3, two
    // defaults are added to make four; a negative index adds nothing.
    while (trackInstrumentIds.size() <= trackIndex)
        trackInstrumentIds.add (Project::defaultInstrumentId);

    while (padTrackFlags.size() <= trackIndex)
        padTrackFlags.add (false);
}

void VisualizationPanel::trackSelected (int trackIndex)
{
    // Selecting the same track again leaves a running preview alone.
    if (trackIndex != selectedTrack)
    {
        stopSynthPreview();

        // An audition of the very track being selected goes on.
        if (stemAudition.active && stemAudition.trackIndex != trackIndex)
            stopStemAudition();
    }

    selectedTrack = trackIndex;
    auto& project = appState.getProjectState();

    if (project.getTracks().isAudioTrackIndex (trackIndex))
    {
        // A roll that shows all tracks has a negative active track, and selecting an audio track
        // leaves it in that view.
        if (pianoRoll->getActiveTrack() >= 0)
            pianoRoll->setActiveTrack (trackIndex);

        refreshSelectedTrackPanels();
        updatePadDeckTrackFlag();
        return;
    }

    refreshSelectedTrackPanels();
    updatePadDeckTrackFlag();
    // The roll's track is set before the two calls below, since both ask the roll which track is
    // active and would otherwise work on the old one.
    pianoRoll->setActiveTrack (juce::jmax (0, trackIndex));
    updatePianoRollLanes();
    bindPadDeckToTrack();
}

void VisualizationPanel::refreshSelectedTrackPanels()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (synthInspector != nullptr && selectedTrack >= 0)
        synthInspector->setTrack (selectedTrack, arrangement->getTrackNames()[selectedTrack]);

    syncSynthPanelToSelectedTrack();

    refreshStemInspector();
    refreshDeviceStripHeader();
}

void VisualizationPanel::updatePadDeckTrackFlag()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (padDeck == nullptr)
        return;

    bool isPad = false;

    // The flag can only be true in view mode 0 with a track selected; in the other modes the deck
    // is told false.
    if (viewMode == 0 && selectedTrack >= 0)
    {
        const auto tree = appState.getProjectState().getTracks().getTrack (selectedTrack);

        if (tree.isValid())
        {
            if (!Project::isAudioTrack (tree))
            {
                // Either sign is enough: the stored instrument id, or a slot that the engine has
                // in pad mode.
                const int channel = Project::trackPlayChannel (tree, selectedTrack);
                isPad = isPadInstrument (tree[IDs::instrumentId].toString()) || engine.getSlots().isTrackPadMode (channel);
            }
        }
        else
        {
            // With no tree for the track, the list of remembered instruments decides.
            isPad = isPadInstrument (trackInstrumentIds[selectedTrack]);
        }
    }

    padDeck->setSelectedTrackIsPadTrack (isPad);
}

void VisualizationPanel::bindPadDeckToTrack()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (padDeck == nullptr)
        return;

    // The deck follows the roll's active track before the selected one, and ends at track 0 when
    // neither is set.
    const int track = pianoRoll != nullptr && pianoRoll->getActiveTrack() >= 0 ? pianoRoll->getActiveTrack()
                                                                                 : juce::jmax (0, selectedTrack);
    const auto tree = appState.getProjectState().getTracks().getTrack (track);
    auto name = tree[IDs::name].toString();

    // Names count from one, so index 2 without a name becomes "Track 3".
    if (name.isEmpty())
        name = "Track " + juce::String (track + 1);

    const int channel = Project::trackMidiChannel (tree, track);
    padDeck->setBoundTrack (track, channel, name);
    updatePadDeckTrackFlag();
}

void VisualizationPanel::updatePianoRollLanes()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (pianoRoll == nullptr)
        return;

    const int t = pianoRoll->getActiveTrack();

    // In the view of all tracks there is no single track to take lanes from, so both lane modes go
    // off.
    if (t < 0)
    {
        pianoRoll->setPadLaneMode (false);
        pianoRoll->setDrumLaneMode (false);
        return;
    }

    // The flag list is extended on demand and may be shorter than the track index, hence the
    // bounds test before the read.
    bool drum = t < padTrackFlags.size() && padTrackFlags[t];
    int channel = t;
    auto id = trackInstrumentIds[t];
    bool audio = false;

    // A lookup must not add a track, so a missing tree falls back to the lists.
    if (const auto tree = appState.getProjectState().getTracks().getTrack (t); tree.isValid())
    {
        audio = Project::isAudioTrack (tree);

        // Only a stored channel is limited to 0..15. Without one the track index is used as it is,
        // so track 20 gets channel 20 and the pad checks below are skipped for it.
        if (tree.hasProperty (IDs::midiChannel))
            channel = juce::jlimit (0, 15, (int) tree[IDs::midiChannel]);

        const auto name = tree[IDs::name].toString();

        // Words are matched anywhere in the name and in any case, so "Percussion" counts through
        // "perc". A flag that is already true stays true.
        for (const auto* word : { "drum", "kit", "perc", "sample" })
            drum = drum || name.containsIgnoreCase (word);

        drum = drum || Project::isDrumChannelTrack (tree);

        if (const auto stored = tree[IDs::instrumentId].toString().trim(); stored.isNotEmpty())
            id = stored;
    }

    bool pad = false;

    // Besides the id and the slot's pad mode, a track counts as a pad track when its channel's
    // sampler is the very object that is active, compared by address, and holds at least one
    // sample.
    if (!audio && channel <= 15)
        pad = id == "mpc_pads" || engine.getSlots().isTrackPadMode (channel)
              || (&engine.getPads().getPadSampler (channel) == &engine.getPads().getActivePadSampler()
                  && engine.getPads().getActivePadSampler().hasAnySample());

    pianoRoll->setPadLaneMode (pad);
    // Pad lanes win over drum lanes, so the two modes are never on together.
    pianoRoll->setDrumLaneMode (drum && !pad);
}

void VisualizationPanel::refreshDeviceStripHeader()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (deviceStrip == nullptr)
        return;

    ++fxRefreshGeneration;

    // In view mode 1 the strip follows the roll's active track, otherwise the selected one. With
    // neither, it shows track 0.
    int track = viewMode == 1 && pianoRoll->getActiveTrack() >= 0 ? pianoRoll->getActiveTrack() : selectedTrack;
    track = juce::jmax (0, track);
    auto key = Project::makeTrackId (track);
    auto name = "Track " + juce::String (track + 1);
    auto kind = trackKindLabel ({});

    if (const auto tree = appState.getProjectState().getTracks().getTrack (track); tree.isValid())
    {
        const int audioId = tree[IDs::audioTrackId];

        // Audio tracks with a positive id have their effect chain under that id; the others, and
        // an audio track without one, use the key made from the track index.
        if (Project::isAudioTrack (tree) && audioId > 0)
            key = Project::makeAudioTrackId (audioId);

        if (const auto stored = tree[IDs::name].toString().trim(); stored.isNotEmpty())
            name = stored;

        kind = trackKindLabel (tree);
    }

    const bool wasVisible = deviceStrip->isVisible();
    // The strip gives way to a stem inspector that is shown in place of the roll in view mode 1,
    // and it is hidden in modes other than 0 and 1.
    const bool stemOverRoll = stemInspector->isVisible() && stemInspector->isPianoRollMode();
    const bool show = viewMode == 0 || (viewMode == 1 && !stemOverRoll);

    // Marks the update as the panel's own while the chain is pushed into the strip. The earlier
    // value is put back afterwards, not plain false, so a call made during another sync doesn't
    // end that one early.
    const bool old = std::exchange (fxSyncInProgress, true);
    deviceStrip->setVisible (show);
    deviceStrip->setTrackHeader (name, kind.first, juce::Colour (kind.second));
    deviceStrip->setChain (key, parseFxChain (appState.getProjectState().getFxChains().fxBusToJson (key)));
    fxSyncInProgress = old;

    // A new layout is needed only when the strip appeared or went away; a change of header or
    // chain doesn't move its neighbours.
    if (wasVisible != deviceStrip->isVisible())
    {
        resized();
        repaint();
    }
}

//==============================================================================
void VisualizationPanel::padDeckToggled (bool visible)
{
    // The choice is remembered in every view mode, though the deck itself is shown only in mode 1.
    padDeckShown = visible;
    padDeck->setVisible (viewMode == 1 && visible);
    bindPadDeckToTrack();
    resized();
    repaint();
}

void VisualizationPanel::trackOpenRequested (int trackIndex)
{
    if (trackIndex != selectedTrack)
    {
        stopSynthPreview();

        if (stemAudition.active && stemAudition.trackIndex != trackIndex)
            stopStemAudition();
    }

    selectedTrack = trackIndex;
    setViewMode (1);
    pianoRoll->setActiveTrack (trackIndex);

    // Audio tracks have no lanes and no pad binding to update, so they stop at the inspectors and
    // the status text.
    if (appState.getProjectState().getTracks().isAudioTrackIndex (trackIndex))
    {
        refreshSelectedTrackPanels();
        statusLabel.setText ("Audio / Stem Inspector - Track " + juce::String (trackIndex + 1),
                             juce::dontSendNotification);
        return;
    }

    updatePianoRollLanes();
    bindPadDeckToTrack();
    refreshSelectedTrackPanels();
    statusLabel.setText ("Editing Track " + juce::String (trackIndex + 1), juce::dontSendNotification);
}

void VisualizationPanel::clipOpenRequested (int trackIndex, double startBeat, double endBeat)
{
    // The track is opened first, so the zoom applies to a roll that already shows it. Audio tracks
    // open without a zoom.
    trackOpenRequested (trackIndex);

    if (pianoRoll != nullptr && ! appState.getProjectState().getTracks().isAudioTrackIndex (trackIndex))
        pianoRoll->zoomToBeatRange (startBeat, endBeat);
}

// Recognises the status texts written in this class by their first words, so a change of wording
// there must be made here too. "Editing All Tracks (Overlay)" matches as well, which lets the text
// move on when a single track is picked again.
bool VisualizationPanel::statusNamesTheEditedTrack() const
{
    const auto& text = statusLabel.getText();
    return text.startsWith ("Editing ") || text.startsWith ("Audio / Stem Inspector");
}

void VisualizationPanel::activeTrackChanged (int trackIndex)
{
    if (trackIndex != selectedTrack)
    {
        stopSynthPreview();

        if (stemAudition.active && stemAudition.trackIndex != trackIndex)
            stopStemAudition();
    }

    // The view of all tracks leaves selectedTrack as it was, so the inspectors and strip go on
    // showing the last single track, though its preview has been stopped above.
    if (trackIndex < 0)
    {
        if (statusNamesTheEditedTrack())
            statusLabel.setText ("Editing All Tracks (Overlay)", juce::dontSendNotification);

        refreshSelectedTrackPanels();
        bindPadDeckToTrack();
        return;
    }

    selectedTrack = trackIndex;

    if (appState.getProjectState().getTracks().isAudioTrackIndex (trackIndex))
    {
        refreshSelectedTrackPanels();
        statusLabel.setText ("Audio / Stem Inspector", juce::dontSendNotification);
        return;
    }

    refreshSelectedTrackPanels(); // a selection changes nothing the engine plays
    updatePianoRollLanes();
    bindPadDeckToTrack();

    // A status that names the edited track follows the roll to the new one.
    if (statusNamesTheEditedTrack())
        statusLabel.setText ("Editing Track " + juce::String (trackIndex + 1), juce::dontSendNotification);

    // While the pad deck records, the track picked in the roll is the one recorded into.
    if (! recordTargetSyncing && (padDeck->isRecordOn() || padDeck->isOverdubOn()))
    {
        // If setting the target makes the arrangement report a track change back here, the raised
        // flag keeps this branch from running again inside itself.
        const bool oldGuard = std::exchange (recordTargetSyncing, true);
        // Record takes precedence over overdub: with both switched on, the arrangement gets true
        // for record and false for overdub.
        arrangement->setRecordTargetTrack (trackIndex, padDeck->isRecordOn(), padDeck->isOverdubOn() && ! padDeck->isRecordOn());
        recordTargetSyncing = oldGuard;
    }
}
