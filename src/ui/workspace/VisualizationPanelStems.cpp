/*
 * Feeds the audio stem inspector and carries out what it asks for. refreshStemInspector picks the
 * track and clip to show, gathers their values, audio and levels, and pushes them in; the
 * callbacks set in installStemCallbacks write edits back to the project. The shown clip and track
 * ids it keeps are the fallback for commands that arrive without a usable position. Clip audio
 * comes from the engine's decoded buffer or from the file, through stemAudioCache, and also serves
 * chopping and normalizing. The inspector lives either in the panel or in a separate window, and
 * toggleStemStudioPopOut moves it between them.
 */
#include "ui/workspace/VisualizationPanel.h"

#include "agent/AgentTargets.h"
#include "engine/core/LevelMeter.h"
#include "engine/tracks/AudioTrackNode.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/NeuralStemBadge.h"
#include "ui/inspectors/AudioStemInspector.h"
#include "ui/inspectors/StemStudioPopOutContent.h"
#include "ui/window/FloatingToolWindow.h"
#include "util/ThreadChecks.h"
#include "util/RegularFile.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
// Longer files are read up to here and cut, which also keeps the frame count within an int. At
// 48000 Hz the limit comes to 551.25 s.
constexpr juce::int64 maxStemReadFrames = 26460000; // 600 s at 44100 Hz

// Without a clip list this is an invalid tree, over which a loop simply runs zero times.
juce::ValueTree clipsOf (const juce::ValueTree& track) { return track.getChildWithName (IDs::AUDIO_CLIPS); }

/** The undo step of a gesture on one of the inspector's mix sliders, named as the project's own
    setter of that value names its step. */
juce::String stemMixStepName (const juce::String& control, const juce::String& trackName)
{
    // The names must match those the inspector passes to onMixGestureStarted. Anything else is
    // taken for a filter slider.
    if (control == "Clip Gain")
        return "Set Audio Clip Gain";

    if (control == "Trim")
        return "Set Audio Track Gain Trim";

    if (control == "Pan")
        return "Pan " + trackName;

    return "Set Audio Track Filter Cutoffs";
}

} // namespace

//==============================================================================
juce::String VisualizationPanel::resolveStemClipId (int trackIndex, int clipIndex) const
{
    // Turns a position into a clip id. The clip at that position wins, then the shown clip if it
    // belongs to this track, then the first clip with an id. With clips A, B and C and B shown,
    // position 2 gives C and position 7 gives B; if the shown clip is on another track, 7 gives A.
    // The result is empty for a track that is not audio.
    const auto track = appState.getProjectState().getTracks().getTrack (trackIndex);

    if (!track.isValid() || !Project::isAudioTrack (track))
        return {};

    juce::String first;
    bool shownHere = false;
    int position = 0;

    for (const auto& clip : clipsOf (track))
    {
        // Other nodes do not count, so a position here means the same as the clipIndex worked out
        // in refreshStemInspector.
        if (!clip.hasType (IDs::AUDIO_CLIP))
            continue;

        const auto id = clip[IDs::clipId].toString();

        if (first.isEmpty())
            first = id;

        if (position == clipIndex && id.isNotEmpty())
            return id;

        shownHere = shownHere || (shownClipId.isNotEmpty() && id == shownClipId);
        ++position;
    }

    return shownHere ? shownClipId : first;
}

VisualizationPanel::StemClipAudio
VisualizationPanel::loadStemClipAudio (int audioTrackId, const juce::String& clipId, const juce::String& path) const
{
    // Gives the clip's audio from the engine if it has decoded it, else from the cache, else from
    // the file. The buffer is shared and null on failure. A clip without an id is cached under its
    // path, with a prefix that marks it as one.
    const auto clipKey = clipId.isNotEmpty() ? clipId : "path:" + path;

    if (audioTrackId > 0 && clipId.isNotEmpty())
    {
        hxv::AudioTrackEngine::DecodedAudioAsset asset;

        if (engine.getAudioTrackEngine().getClipAsset (audioTrackId, clipId, asset) && asset.buffer != nullptr
            && asset.buffer->getNumSamples() > 0)
        {
            // The source says which audio an entry was made from. A lookup names key and source
            // together, so other audio under the same key is not taken for this one.
            const auto source = StemClipAudioCache::sourceOfBuffer (asset.buffer.get());
            const double rate = asset.sampleRate > 0.0 ? asset.sampleRate : 44100.0;

            // Stored although the engine already holds the buffer, because refreshStemInspector
            // asks the cache for levels under this same key.
            if (stemAudioCache.find (clipKey, source) == nullptr)
                stemAudioCache.store (clipKey, source, asset.buffer, rate);

            return { asset.buffer, rate };
        }
    }

    const auto file = resolveStemClipPath (path, juce::File (appState.currentFile.isNotEmpty()
                                                                  ? juce::File (appState.currentFile)
                                                                  : juce::File()));

    // The helper answers with text when the file is not a regular one, so any text ends the load
    // before a reader is opened.
    if (file == juce::File() || util::notARegularFile (file).isNotEmpty())
        return {};

    const auto source = StemClipAudioCache::sourceOfFile (file);

    if (const auto* cached = stemAudioCache.find (clipKey, source))
        return { cached->buffer, cached->sampleRate };

    std::unique_ptr<juce::AudioFormatReader> reader (engine.getFormatManager().createReaderFor (file));

    // A rate or length of zero would break the conversions between frames and seconds made later.
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples < 1)
        return {};

    // At most two channels are kept: a six-channel file gives a stereo buffer of its first two, a
    // mono file stays mono.
    const int channels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    const int frames = (int) juce::jmin (reader->lengthInSamples, maxStemReadFrames);
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, frames);

    if (!reader->read (buffer.get(), 0, frames, 0, true, channels > 1))
        return {};

    // The local pointer has been moved from, so the result is taken from the stored entry.
    const auto& entry = stemAudioCache.store (clipKey, source, std::move (buffer), reader->sampleRate);
    return { entry.buffer, entry.sampleRate };
}

// Collects what the chop functions need about one clip. The project's values come first and the
// engine's fill the gaps. True means there is at least one frame to work on; on false, out may
// still be partly filled.
bool VisualizationPanel::loadStemChopSource (int trackIndex, int clipIndex, StemChopSource& out) const
{
    out = StemChopSource{};

    if (trackIndex < 0)
        return false;

    const auto& project = appState.getProjectState();
    const auto track = project.getTracks().getTrack (trackIndex);
    out.audioTrackId = project.getTracks().getAudioTrackId (trackIndex);
    out.clipId = resolveStemClipId (trackIndex, clipIndex);
    out.trackTrimDb = project.getAudioClips().getAudioTrackGainTrimDb (trackIndex);
    const auto clip = out.clipId.isNotEmpty() ? project.getAudioClips().findAudioClip (out.clipId) : juce::ValueTree();

    const auto trackName = track[IDs::name].toString();
    auto path = clip[IDs::path].toString();
    auto clipName = clip[IDs::name].toString();

    if (clip.isValid())
    {
        // The tree can lack these properties, so each read names its own default.
        out.clipGainDb = (float) clip.getProperty (IDs::gainDb, 0.0f);
        out.sourceOffsetSeconds = clip.getProperty (IDs::sourceOffsetSeconds, 0.0);
        out.durationSeconds = clip.getProperty (IDs::durationSeconds, 0.0);
        project.getAudioClips().getAudioClipLooplet (out.clipId, out.loopOn, out.loopStartFraction, out.loopEndFraction, out.reverse);
    }

    if (out.audioTrackId > 0)
    {
        const auto clips = engine.getAudioTrackEngine().getClips (out.audioTrackId);
        const hxv::AudioClipInfo* entry = nullptr;

        for (const auto& c : clips)
            if (out.clipId.isNotEmpty() && c.clipId == out.clipId)
                entry = &c;

        // With no match by id the position is used, held within the list: of three clips, 5 takes
        // the last and -1 the first.
        if (entry == nullptr && !clips.empty())
            entry = &clips[(size_t) juce::jlimit (0, (int) clips.size() - 1, clipIndex)];

        if (entry != nullptr)
        {
            if (out.clipId.isEmpty())
                out.clipId = entry->clipId;

            if (path.isEmpty())
                path = entry->path;

            if (clipName.isEmpty())
                clipName = entry->name;

            // The engine's settings are taken as a group, and just when the project has no such
            // clip, so that the two are not mixed.
            if (!clip.isValid())
            {
                out.clipGainDb = entry->gainDb;
                out.sourceOffsetSeconds = entry->sourceOffsetSeconds;
                out.durationSeconds = entry->durationSeconds;
                out.loopOn = entry->loopEnabled;
                out.loopStartFraction = entry->loopStartFrac;
                out.loopEndFraction = entry->loopEndFrac;
                out.reverse = entry->reverse;
            }
        }
    }

    const auto resolved = resolveStemClipPath (path, appState.currentFile.isNotEmpty() ? juce::File (appState.currentFile)
                                                                                        : juce::File());
    out.label = makeStemLabel (clipName, resolved != juce::File() ? resolved.getFullPathName() : path, trackName);
    out.file = resolved;

    const auto audio = loadStemClipAudio (out.audioTrackId, out.clipId, path);
    // The sample can be null after a failed load, which the test below turns into false.
    out.sample = wrapAsPadSample (audio.buffer, audio.sampleRate);
    out.sampleRate = audio.sampleRate;
    return out.sample != nullptr && out.sample->getNumSamples() >= 1;
}

//==============================================================================
hxv::ChopDetectionOptions
VisualizationPanel::stemChopOptions (const StemChopSource& source,
                                     const UI::AudioStemInspector::StemChopUiOptions& options) const
{
    hxv::ChopDetectionOptions o;
    // Modes 1 to 4 pass through and any other value becomes 0.
    o.mode = options.mode >= 1 && options.mode <= 4 ? options.mode : 0;
    o.useRegion = options.rangeByLooplet;
    // Fractions of the clip, handed over whether or not the region is used; useRegion decides
    // that.
    o.regionStart = source.loopStartFraction;
    o.regionEnd = source.loopEndFraction;
    o.sourceOffsetSeconds = source.sourceOffsetSeconds;
    o.sourceLengthSeconds = source.durationSeconds;
    o.tempo = stemTempo();
    // Sensitivity, gap and slice count are fixed here. The inspector's options supply the mode,
    // the range and the snapping.
    o.sensitivity = 0.55f;
    o.minimumGapMs = 60.0;
    o.sliceCount = 16;
    o.zeroCrossingSnap = options.zeroCrossingSnap;
    return o;
}

void VisualizationPanel::openStemInChopEditor (int trackIndex, int clipIndex,
                                               const UI::AudioStemInspector::StemChopUiOptions& options)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    StemChopSource source;

    // Loading comes before anything is stopped or closed, so a clip that cannot be read leaves a
    // running audition and the present view alone.
    if (!loadStemChopSource (trackIndex, clipIndex, source))
        return;

    stopStemAudition();
    auto slices = hxv::detectChopSlices (*source.sample, source.sampleRate, source.sample->getNumSamples(),
                                         stemChopOptions (source, options));
    clearStemChopPreview();
    // Built before the slices are moved into the editor, since their count would be lost
    // afterwards.
    const auto text = "Chop Editor: " + source.label + " (" + juce::String ((int) slices.size()) + " slices)";

    if (padDeck != nullptr)
        padDeck->openSampleInChopEditor (source.sample, source.sampleRate, std::move (slices), stemTempo(), text);

    // Set before the view changes because refreshStemInspector reads it to decide whether the deck
    // comes back.
    padDeckShown = true;
    setViewMode (1);

    if (pianoRoll != nullptr)
        pianoRoll->setPadDeckVisible (true);

    padDeckToggled (true);
    statusLabel.setText (text, juce::dontSendNotification);
}

void VisualizationPanel::previewStemChop (int trackIndex, int clipIndex,
                                          const UI::AudioStemInspector::StemChopUiOptions& options)
{
    // Finds the slices without opening the editor, draws them as markers on the inspector and
    // keeps them for auditionStemChopSlice. A failed load or an empty result removes the old
    // markers, which would otherwise describe another sound.
    ORVANE_ASSERT_MESSAGE_THREAD;
    StemChopSource source;

    if (!loadStemChopSource (trackIndex, clipIndex, source))
    {
        clearStemChopPreview();
        return;
    }

    auto slices = hxv::detectChopSlices (*source.sample, source.sampleRate, source.sample->getNumSamples(),
                                         stemChopOptions (source, options));

    if (slices.empty())
    {
        clearStemChopPreview();
        return;
    }

    // At least 1, as it is the divisor below.
    const double n = source.sample->getNumSamples() < 2 ? 1.0 : (double) source.sample->getNumSamples();
    std::vector<std::pair<float, float>> markers;

    for (const auto& [start, end] : slices)
    {
        // Frames to fractions of the whole sample: a slice from 48000 to 96000 in 192000 frames
        // gives 0.25 and 0.5. The end is held at or after the start.
        const float a = (float) juce::jlimit (0.0, 1.0, (double) start / n);
        markers.emplace_back (a, juce::jmax (a, (float) juce::jmin ((double) end / n, 1.0)));
    }

    // Sample, rate and slices belong together, since the slices are frame positions in exactly
    // this sample. Replace all three or none.
    chopPreviewSample = source.sample;
    chopPreviewRate = source.sampleRate;
    chopPreviewSlices = std::move (slices);

    if (stemInspector != nullptr)
        stemInspector->setChopPreviewMarkers (markers);
}

// With the sample gone, auditionStemChopSlice returns at once. The rate may stay behind, as it is
// read only after that test.
void VisualizationPanel::clearStemChopPreview()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    chopPreviewSample.reset();
    chopPreviewSlices.clear();

    if (stemInspector != nullptr)
        stemInspector->clearChopPreviewMarkers();
}

void VisualizationPanel::auditionStemChopSlice (int sliceIndex)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A click can refer to a marker whose preview has been cleared or replaced, so the index is
    // checked against the present list.
    if (chopPreviewSample == nullptr || !juce::isPositiveAndBelow (sliceIndex, (int) chopPreviewSlices.size()))
        return;

    auto& sampler = engine.getPads().getPreviewSampler();

    if (chopPreviewSample->getNumSamples() < 2)
    {
        sampler.stopPreview();
        return;
    }

    const double deviceRate = engine.getDevice().getSampleRate();
    const double samplerRate = deviceRate > 0.0 ? deviceRate : 44100.0;
    // An unknown source rate is taken as the sampler's own, which makes the ratio below 1 and
    // plays the slice unchanged.
    const double sourceRate = chopPreviewRate > 0.0 ? chopPreviewRate : samplerRate;
    const auto& [start, end] = chopPreviewSlices[(size_t) sliceIndex];
    // The ratio makes up for different rates: a 44100 Hz sample on a 48000 Hz device advances
    // 0.91875 source frames for each output frame, which keeps its pitch.
    sampler.startPreview (chopPreviewSample, start, end, sourceRate / samplerRate, 0.9f, 3.0);
}

//==============================================================================
float VisualizationPanel::computeNormalizeGainDb (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto levels = hxv::measureBufferLevels (audio, sampleRate, -18.0f, -3.0f, 24.0f, -65.0f);

    // Near silence is left alone. Otherwise it would get the full 24 dB and little but noise would
    // be raised.
    if (levels.peakDb < -65.0f)
        return 0.0f;

    // The smaller of two gains, one bringing the peak to -2 dB and one bringing the RMS to -16 dB,
    // so neither target is exceeded. Peak -6 and RMS -24 give 4 and 8, so 4; peak -1 and RMS -10
    // give -1 and -6, so -6.
    const float gain = juce::jmin (-2.0f - levels.peakDb, -16.0f - levels.rmsDb);
    // Held to 24 dB either way. A NaN or infinite result becomes no change.
    return std::isfinite (gain) ? juce::jlimit (-24.0f, 24.0f, gain) : 0.0f;
}

void VisualizationPanel::autoNormalizeStemClip (int trackIndex, int clipIndex)
{
    // Measures the clip's loaded audio and sets the resulting gain outright; it is not added to
    // the gain the clip has now. Without a clip id or audio it leaves the project and its undo
    // history untouched.
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (trackIndex < 0)
        return;

    auto& project = appState.getProjectState();
    const int audioId = stemAudioTrackIdFor (trackIndex);
    const auto clipId = resolveStemClipId (trackIndex, clipIndex);

    if (clipId.isEmpty())
        return;

    const auto clip = project.getAudioClips().findAudioClip (clipId);
    const auto audio = loadStemClipAudio (audioId, clipId, clip[IDs::path].toString());

    if (audio.buffer == nullptr || audio.buffer->getNumSamples() < 1)
        return;

    const float gain = computeNormalizeGainDb (*audio.buffer, audio.sampleRate);
    // The undo step is opened here because no slider gesture precedes this write to open one.
    project.getUndoManager().beginNewTransaction ("Normalize Clip");
    writeStemEdit ([&] { project.getAudioClips().setAudioClipGain (clipId, gain, false); });
    refreshStemInspector();
    arrangement->repaint();
}

//==============================================================================
void VisualizationPanel::installStemCallbacks()
{
    // stemInspector must exist before this is called. The callbacks keep a plain pointer to the
    // panel and a reference to the project, so neither may go before the inspector stops calling.
    auto* inspector = stemInspector.get();
    auto& project = appState.getProjectState();
    // Edits of the inspector's own making: skipped while the panel pushes state into it.
    auto editable = [this] (int track) { return !stemEditGuard && track >= 0; };

    // A slider's whole gesture is one step; its changes write the tree inside it, and the project
    // follower carries them to the engine.
    inspector->onMixGestureStarted = [editable, &project] (int track, const juce::String& control)
    {
        if (!editable (track))
            return;

        // The step is opened once, when the slider is taken hold of. The changes that follow open
        // none, so one undo takes back the whole drag.
        project.getUndoManager().beginNewTransaction (
            stemMixStepName (control, project.getTracks().getTrack (track)[IDs::name]));
    };
    inspector->onClipGainChanged = [this, editable, &project] (int track, int clip, float gain)
    {
        if (!editable (track))
            return;

        // The clip is looked up anew for each change, so the write follows the track as it is now.
        // An empty id writes nothing.
        if (const auto clipId = resolveStemClipId (track, clip); clipId.isNotEmpty())
            writeStemEdit ([&] { project.getAudioClips().setAudioClipGain (clipId, gain, false); });

        arrangement->repaint();
    };
    inspector->onAutoNormalize = [this] (int track, int clip) { autoNormalizeStemClip (track, clip); };
    inspector->onTrimChanged = [this, editable, &project] (int track, float db)
    {
        if (editable (track))
            writeStemEdit ([&] { project.getAudioClips().setAudioTrackGainTrim (track, db, false); });
    };
    inspector->onFiltersChanged = [this, editable, &project] (int track, float hp, float lp)
    {
        if (editable (track))
            writeStemEdit ([&] { project.getAudioClips().setAudioTrackFilterCutoffs (track, hp, lp, false); });
    };
    inspector->onPanChanged = [this, editable, &project] (int track, float pan)
    {
        if (editable (track))
            writeStemEdit ([&] { project.getMixer().setTrackPan (track, pan); });
    };
    inspector->onMuteChanged = [this, editable, &project] (int track, bool on)
    {
        if (editable (track))
            writeStemEdit ([&] { project.getMixer().setTrackMute (track, on); });
    };
    inspector->onSoloChanged = [this, editable, &project] (int track, bool on)
    {
        if (editable (track))
            writeStemEdit ([&] { project.getMixer().setTrackSolo (track, on); });
    };
    inspector->onPhaseInvertChanged = [this, editable, &project] (int track, bool on)
    {
        if (editable (track))
            writeStemEdit ([&] { project.getAudioClips().setAudioTrackParameter (track, IDs::phaseInvert, on); });
    };
    inspector->onLoopletChanged = [this] (int track, int clip, bool on, float start, float end, bool reverse)
    { applyStemLooplet (track, clip, on, start, end, reverse); };
    inspector->onFxButton = [this] (int track)
    {
        // The button has two meanings: in the separate window it shows or hides the device strip
        // there; docked, it tells the listeners which track was chosen.
        if (stemInspector->isPoppedOut() && stemStudioContent != nullptr)
        {
            stemStudioContent->setDeviceStripVisible (!stemStudioContent->isDeviceStripVisible());
            return;
        }

        listeners.call ([track] (Listener& l) { l.selectedTrackChanged (track); });
    };
    inspector->onArrangeRequested = [this] { setViewMode (0); };
    // The inspector takes a different amount of room when collapsed, so the panel lays itself out
    // again.
    inspector->onCollapseChanged = [this]
    {
        resized();
        repaint();
    };
    inspector->onPopOutToggled = [this] (bool popOut) { toggleStemStudioPopOut (popOut); };
    inspector->onAuditionToggled = [this] (int track, int clip, bool on)
    {
        if (on)
            startStemAudition (track, clip);
        else
            stopStemAudition();
    };
    inspector->onLoopStemToggled = [this] (int track, int clip, bool on) { setStemLoop (track, clip, on); };
    inspector->onRefineRequested = [this] (int track, int clip)
    {
        // The handler also gets the engine's track id, taken from what the inspector shows at that
        // moment.
        if (onStemRequestForClip != nullptr)
            onStemRequestForClip (track, shownAudioTrackId, clip);
    };
    inspector->onOpenInChopEditor = [this] (int track, int clip, const UI::AudioStemInspector::StemChopUiOptions& o)
    { openStemInChopEditor (track, clip, o); };
    inspector->onChopPreviewRequested =
        [this] (int track, int clip, const UI::AudioStemInspector::StemChopUiOptions& o)
    { previewStemChop (track, clip, o); };
    inspector->onChopSliceClicked = [this] (int slice) { auditionStemChopSlice (slice); };
}

void VisualizationPanel::handleStemStudioChainEdited (const juce::String& key, const juce::Array<FXUnit>& units)
{
    editFxChain (key, units);

    // Set directly, because editFxChain holds fxSyncInProgress during its write and the tree
    // callbacks then schedule no FX refresh.
    if (stemInspector != nullptr)
        stemInspector->setFxCount (units.size());
}

//==============================================================================
void VisualizationPanel::toggleStemStudioPopOut (bool popOut)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Docking calls refreshStemInspector, which can ask for docking itself when there is no stem
    // to show. The guard turns that inner call away.
    if (stemInspector == nullptr || stemPopOutGuard)
        return;

    const juce::ScopedValueSetter<bool> guard (stemPopOutGuard, true);
    auto* inspector = stemInspector.get();
    auto& project = appState.getProjectState();

    if (popOut)
    {
        // Already in its window, which is just presented again; nothing is rebuilt.
        if (inspector->isPoppedOut() && stemStudioWindow != nullptr)
        {
            stemStudioWindow->present (860, 440, this);
            return;
        }

        int track = inspector->getTrackIndex();

        // Without a track of its own the inspector takes the one the present view works on; if
        // that is negative too, the first track is used.
        if (track < 0)
            track = viewMode == 1 && pianoRoll != nullptr ? pianoRoll->getActiveTrack() : selectedTrack;

        track = juce::jmax (0, track);
        const auto tree = project.getTracks().getTrack (track);
        auto label = tree[IDs::name].toString();

        if (label.isEmpty())
            label = "Audio " + juce::String (track + 1);

        // The track's own key if it exists, else the key used last, else one made from the index,
        // so the strip has a chain to edit in each case.
        stemStudioChainKey = tree.isValid()                ? makeTrackKey (tree)
                             : stemStudioChainKey.isNotEmpty() ? stemStudioChainKey
                                                               : Project::makeTrackId (track);

        // Taken out of the panel before the new content receives it, and unfolded, since a
        // collapsed inspector would leave the window nearly empty.
        removeChildComponent (inspector);
        inspector->setCollapsed (false);

        if (!inspector->isPoppedOut())
        {
            inspector->setExpanded (true);
            inspector->setPoppedOut (true);
        }

        // The old content goes before the new one is made, so that two of them do not hold the
        // inspector at once.
        stemStudioContent.reset();
        stemStudioContent = std::make_unique<UI::StemStudioPopOutContent> (*inspector);
        stemStudioContent->setTarget (stemStudioChainKey, label);

        {
            // Filling the strip is not an edit. With the flag up, changes it reports are not
            // written back to the project.
            const juce::ScopedValueSetter<bool> sync (fxSyncInProgress, true);
            stemStudioContent->setChain (stemStudioChainKey, parseFxChain (project.getFxChains().fxBusToJson (stemStudioChainKey)));
        }

        stemStudioContent->onParameterChanged =
            [this] (const juce::String& key, const juce::String& unit, const juce::String& param, float value)
        {
            fxParameterMoved (key, unit, param, value);
        };
        // Lowering the flag makes the next fxParameterMoved open a new undo step, so each drag can
        // be undone by itself.
        stemStudioContent->getDeviceStrip().onParameterGestureStarted = [this] { fxParameterStepOpen = false; };
        stemStudioContent->onChainChanged = [this] (const juce::String& key, const juce::Array<FXUnit>& units)
        { handleStemStudioChainEdited (key, units); };
        stemStudioContent->onOpenChain = [this] (const juce::String& key)
        {
            // A handler for FX targets takes precedence. Without one the listeners are told to
            // select the track, with -1 turned into 0.
            if (onFxTargetSelected != nullptr)
            {
                onFxTargetSelected (key);
                return;
            }

            const int track = juce::jmax (0, selectedTrack);
            listeners.call ([track] (Listener& l) { l.selectedTrackChanged (track); });
        };

        stemStudioWindow.reset();
        // The panel keeps ownership of the content and hands the window a plain pointer, so the
        // window has to let go of it before the content is deleted.
        stemStudioWindow = std::make_unique<FloatingToolWindow> ("Orvane Stem Studio - " + label,
                                                                 juce::Colour (0xff252526), stemStudioContent.get());
        stemStudioWindow->setResizeLimits (640, 320, 1920, 1080);
        stemStudioWindow->setBounds (stemStudioWindow->getBounds());
        stemStudioWindow->onCloseButtonPressed = [weak = juce::WeakReference<VisualizationPanel> (this)]
        {
            // The close button's call is still running inside the window: dock once it has returned.
            juce::MessageManager::callAsync (
                [weak]
                {
                    if (auto* panel = weak.get())
                        panel->toggleStemStudioPopOut (false);
                });
        };
        stemStudioWindow->present (860, 440, this);
        stemStudioContent->setVisible (true);
        inspector->setVisible (true);
        stemStudioContent->resized();
        inspector->resized();

        // The piano roll gives back the space it kept for the docked inspector.
        if (pianoRoll != nullptr && pianoRoll->isStemInspectorDocked())
            pianoRoll->setStemInspectorDocked (false);

        resized();
        repaint();
        return;
    }

    // Already docked with nothing left over from the window, so a repeated request does not stop
    // an audition or redo the layout.
    if (!inspector->isPoppedOut() && stemStudioWindow == nullptr && stemStudioContent == nullptr
        && inspector->getParentComponent() == this)
        return;

    stopStemAudition();

    if (stemStudioWindow != nullptr)
    {
        // The order matters: the close handler is cut so that it cannot ask for docking again, the
        // content is detached, and the window is deleted while the content still exists.
        stemStudioWindow->onCloseButtonPressed = nullptr;
        stemStudioWindow->setVisible (false);
        stemStudioWindow->clearContentComponent();
        stemStudioWindow.reset();
    }

    if (stemStudioContent != nullptr)
    {
        stemStudioContent->onParameterChanged = nullptr;
        stemStudioContent->onChainChanged = nullptr;
        stemStudioContent->onOpenChain = nullptr;
        stemStudioContent->onStripToggled = nullptr;
        // The inspector belongs to the panel. It is taken out of the content before the content is
        // destroyed, and only then added back to the panel.
        stemStudioContent->releaseInspector();
        stemStudioContent.reset();
    }

    addAndMakeVisible (inspector);

    if (inspector->isPoppedOut())
        inspector->setPoppedOut (false);

    inspector->setCollapsed (false);
    inspector->setPianoRollMode (viewMode == 1);
    // Comes after the popped-out state has been lowered, so the refresh takes its docked branch
    // and reserves room in the piano roll if that is the view.
    refreshStemInspector();
    refreshDeviceStripHeader();
    resized();

    if (inspector->isShowing())
        inspector->resized();

    repaint();
}

//==============================================================================
void VisualizationPanel::refreshStemInspector()
{
    // Shows the state of the current stem, or hides the inspector when there is none. It is called
    // after many small changes, so layout and timer are touched only when needed.
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (stemInspector == nullptr)
        return;

    auto& project = appState.getProjectState();
    auto* inspector = stemInspector.get();
    // View 0 follows the selected track and view 1 the piano roll's active one. In any other view
    // there is no track, so the inspector is hidden.
    const int track = viewMode == 0 ? selectedTrack
                      : viewMode == 1 ? (pianoRoll != nullptr ? pianoRoll->getActiveTrack() : selectedTrack)
                                      : -1;
    const auto tree = track >= 0 ? project.getTracks().getTrack (track) : juce::ValueTree();
    bool show = tree.isValid() && Project::isAudioTrack (tree);

    // An open chop editor needs the room a docked inspector would take. In its own window the
    // inspector is in nobody's way and stays.
    if (show && viewMode == 1 && padDeck != nullptr && padDeck->isVisible() && padDeck->isChopEditorOpen())
        show = inspector->isPoppedOut();

    // Remembered for the comparison at the end, which decides whether the panel needs a new
    // layout.
    const bool wasVisible = inspector->isVisible();
    const bool wasRollMode = inspector->isPianoRollMode();

    if (!show)
    {
        clearStemChopPreview();

        // The inspector's audition toggle is about to disappear, so the sound is stopped and the
        // mix restored.
        if (stemAudition.active)
            stopStemAudition();

        // Forgotten here so that stemAudioTrackIdFor and the audition defaults do not fall back on
        // a stem that is no longer shown.
        shownAudioTrackId = -1;
        stemStudioChainKey.clear();
        shownClipId.clear();
        shownClipStartSeconds = shownClipDurationSeconds = 0.0;

        // Docking refreshes once more through this method. By then the inspector is no longer
        // popped out, so the nested call does not come back here.
        if (inspector->isPoppedOut())
            toggleStemStudioPopOut (false);

        inspector->setVisible (false);

        if (pianoRoll != nullptr && pianoRoll->isStemInspectorDocked())
            pianoRoll->setStemInspectorDocked (false);

        // The deck was hidden while the inspector was docked. It returns if padDeckShown says it
        // is wanted.
        if (viewMode == 1 && padDeck != nullptr)
            padDeck->setVisible (padDeckShown);

        stopTimer();

        if (wasVisible || wasRollMode != inspector->isPianoRollMode())
        {
            resized();
            repaint();
        }

        return;
    }

    // The separate window uses the piano roll layout in every view.
    inspector->setPianoRollMode (inspector->isPoppedOut() || viewMode == 1);

    UI::AudioStemInspector::StemViewState state;
    state.trackIndex = track;
    state.audioTrackId = (int) tree.getProperty (IDs::audioTrackId, -1);
    state.trackName = tree[IDs::name].toString().trim();

    if (state.trackName.isEmpty())
        state.trackName = "Audio " + juce::String (track + 1);

    // A clip picked in the arrangement becomes the shown one.
    if (const auto& picked = arrangement->getSelectedAudioClip();
        picked.isNotEmpty() && clipsOf (tree).getChildWithProperty (IDs::clipId, picked).isValid())
        shownClipId = picked;

    juce::ValueTree clip;
    int position = 0;

    for (const auto& c : clipsOf (tree))
    {
        if (!c.hasType (IDs::AUDIO_CLIP))
            continue;

        // The first clip is the default. The search goes on for the shown clip, which replaces it
        // and ends the loop; if that clip is gone, the first one stays.
        if (!clip.isValid())
        {
            clip = c;
            state.clipIndex = position;
        }

        if (shownClipId.isNotEmpty() && c[IDs::clipId].toString() == shownClipId)
        {
            clip = c;
            state.clipIndex = position;
            break;
        }

        ++position;
    }

    const auto chainKey = makeTrackKey (tree);
    const auto clipId = clip[IDs::clipId].toString();

    if (state.audioTrackId != shownAudioTrackId || clipId != shownClipId)
        clearStemChopPreview();

    // From here on these fields describe the new stem. resolveStemClipId and the loop and audition
    // code read them, so they are set before the indicator is refreshed below.
    shownAudioTrackId = state.audioTrackId;
    stemStudioChainKey = chainKey;
    shownClipId = clipId;
    // Zeroed first, so a track without clips does not keep the times of the one shown before.
    shownClipStartSeconds = shownClipDurationSeconds = 0.0;
    const auto path = clip[IDs::path].toString();

    if (clip.isValid())
    {
        // Beats to seconds at the project's tempo, held to 20 or more: beat 16 at 120 BPM is 8 s.
        shownClipStartSeconds = (double) clip[IDs::startBeats] * 60.0 / juce::jmax (20, appState.getBpm());
        shownClipDurationSeconds = clip[IDs::durationSeconds];
        state.clipLabel = path.isNotEmpty() ? stemPathFileName (path) : clip[IDs::name].toString().trim();
        state.clipGainDb = clip.getProperty (IDs::gainDb, 0.0f);
        state.fadeInSeconds = clip.getProperty (IDs::fadeInSeconds, 0.0f);
        state.fadeOutSeconds = clip.getProperty (IDs::fadeOutSeconds, 0.0f);
        project.getAudioClips().getAudioClipLooplet (clipId, state.loopEnabled, state.loopStart, state.loopEnd, state.reverse);
    }

    state.gainTrimDb = project.getAudioClips().getAudioTrackGainTrimDb (track);
    state.highPassHz = project.getAudioClips().getAudioTrackHpfCutoffHz (track);
    state.lowPassHz = project.getAudioClips().getAudioTrackLpfCutoffHz (track);
    state.pan = tree.getProperty (IDs::pan, 0.0f);
    state.mute = tree[IDs::mute];
    state.solo = tree[IDs::solo];
    state.phaseInvert = tree[IDs::phaseInvert];

    state.neuralStem = UI::isNeuralStem (state.trackName, path);

    const auto units = parseFxChain (project.getFxChains().fxBusToJson (chainKey));
    state.fxCount = units.size();

    // When the project lists no units, the engine's own count for the track is shown instead.
    if (state.fxCount == 0 && state.audioTrackId > 0)
        state.fxCount = engine.getAudioTrackEngine().getTrackFxUnitCount (state.audioTrackId);

    const auto audio = loadStemClipAudio (state.audioTrackId, clipId, path);

    if (audio.buffer != nullptr && audio.buffer->getNumSamples() > 0)
    {
        // The key must be built exactly as in loadStemClipAudio, as that is where the audio was
        // stored. Without audio the level fields keep their defaults.
        const auto levels = stemAudioCache.levelsFor (clipId.isNotEmpty() ? clipId : "path:" + path, audio.buffer,
                                                      audio.sampleRate);
        state.loudnessDb = levels.loudnessDb;
        state.peakDb = levels.peakDb;
    }

    {
        // Setting the controls can make them report changes. The edit callbacks test this guard,
        // so the shown state is not written back as an edit.
        const juce::ScopedValueSetter<bool> guard (stemEditGuard, true);
        inspector->setState (state, audio.buffer, audio.sampleRate);
    }

    refreshStemLoopIndicator();

    if (inspector->isPoppedOut())
    {
        if (stemStudioWindow != nullptr)
            stemStudioWindow->setName ("Orvane Stem Studio - " + state.trackName);

        if (stemStudioContent != nullptr)
        {
            // The chain comes from the project, so the flag keeps the strip from sending it back.
            const juce::ScopedValueSetter<bool> sync (fxSyncInProgress, true);
            stemStudioContent->setTarget (chainKey, state.trackName);
            stemStudioContent->setChain (chainKey, units);
        }

        if (pianoRoll != nullptr && pianoRoll->isStemInspectorDocked())
            pianoRoll->setStemInspectorDocked (false);
    }
    else
    {
        if (!inspector->isVisible())
            inspector->setVisible (true);

        if (viewMode == 1 && pianoRoll != nullptr)
        {
            pianoRoll->setStemInspectorDocked (true);

            // The deck and the docked inspector share the space in the piano roll view, so one
            // gives way to the other.
            if (padDeck != nullptr && padDeck->isVisible())
                padDeck->setVisible (false);
        }
        else if (viewMode == 0 && pianoRoll != nullptr && pianoRoll->isStemInspectorDocked())
        {
            pianoRoll->setStemInspectorDocked (false);
        }
    }

    // Twenty ticks a second while a stem is shown. A running timer is left alone, because starting
    // it again would restart its interval and frequent refreshes could hold back the tick.
    if (!isTimerRunning())
        startTimer (50);

    // Most refreshes change values only. The panel is laid out again just when the inspector
    // appeared, vanished or changed its layout.
    if (wasVisible != inspector->isVisible() || wasRollMode != inspector->isPianoRollMode())
    {
        resized();
        repaint();
    }
}
