// Everything that puts sound onto a pad track: kits loaded on the deck or picked in a track
// header, file and stem chops, and the live sampler fed from the studio browser.

#include "ui/workspace/VisualizationPanel.h"

#include "engine/pads/PadClockTime.h"
#include "engine/tracks/AudioTrackNode.h"
#include "instruments/InstrumentPresetRecord.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/TrackHeaderComponent.h"
#include "ui/arrangement/TrackListComponent.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/pianoroll/PianoRollComponent.h"
#include "ui/workspace/StemChopSource.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{
// Upper limit handed to the slice detector, used by chops of files; stem chops take their options
// from stemChopOptions.
constexpr int chopSliceCount = 16;
constexpr double longestChopSeconds = 120.0;
// Zero-based, so this is MIDI channel 10, the General MIDI percussion channel.
constexpr int drumChannel = 9;

bool isMelodicCategory (const juce::String& category)
{
    // StringArray::contains is case-sensitive by default, hence the lower-casing; the list is
    // built once, on first use.
    static const juce::StringArray melodic { "bass", "keys", "synth", "pad", "guitar", "lead", "brass", "strings" };
    return melodic.contains (category.trim().toLowerCase());
}
} // namespace

//==============================================================================
int VisualizationPanel::pickNewPadChannel() const
{
    // Collects the channels of the tracks that are not audio tracks, then takes the lowest free
    // one. With 0, 1 and 9 in use the answer is 2. The drum channel is given out only when the
    // other fifteen are taken, and if it is taken too, channel 15 is shared.
    std::array<bool, 16> taken {};

    for (const auto& child : appState.getProjectState().getMixerNode())
    {
        if (!child.hasType (IDs::TRACK) || Project::isAudioTrack (child))
            continue;

        // The result indexes the array directly, so trackPlayChannel has to stay within 0 to 15.
        taken[(size_t) Project::trackPlayChannel (child, child.getProperty (IDs::index, 0))] = true;
    }

    for (int channel = 0; channel < 16; ++channel)
        if (channel != drumChannel && !taken[(size_t) channel])
            return channel;

    return taken[(size_t) drumChannel] ? 15 : drumChannel;
}

// Does nothing once playback is in sequence mode, so the pad actions below can call it each time
// without checking first.
void VisualizationPanel::switchToLiveMixForPads()
{
    // With both the master file and a sequence loaded, the pads are heard only in the live mix.
    if (engine.getPlayback().isAudioFileLoaded() && engine.getPlayback().isMidiSequenceLoaded() && !engine.getPlayback().isMidiSequenceMode())
        requestLiveMix();
}

void VisualizationPanel::markPadTrack (int trackIndex)
{
    if (trackIndex < 0)
        return;

    // Both lists must reach trackIndex before it is written. Only the panel's own lists change
    // here; the instrument id in the project tree is not touched.
    ensureTrackLists (trackIndex);
    padTrackFlags.set (trackIndex, true);
    trackInstrumentIds.set (trackIndex, Project::padInstrumentId);
}

void VisualizationPanel::refreshAfterPadChange()
{
    // These refreshes work from the current state, so callers first write the project and set
    // selectedTrack and the piano roll's active track.
    refreshSelectedTrackPanels();
    updatePianoRollLanes();
    bindPadDeckToTrack();

    if (pianoRoll != nullptr)
        pianoRoll->repaint();
}

void VisualizationPanel::showPadDeckInView()
{
    // Set before setViewMode, so the flag already holds when the view changes.
    padDeckShown = true;
    setViewMode (1);

    if (pianoRoll != nullptr)
        pianoRoll->setPadDeckVisible (true);

    padDeckToggled (true);
}

void VisualizationPanel::reportStatus (const juce::String& text, bool isError)
{
    statusMessage (text, isError);
}

void VisualizationPanel::endStatus (const juce::String& text)
{
    // Clears the label only while it still shows this very text, so a newer message survives.
    // Listeners are told either way.
    if (statusLabel.getText() == text)
        statusLabel.setText ({}, juce::dontSendNotification);

    listeners.call ([&text] (Listener& l) { l.statusEnded (text); });
}

//==============================================================================
void VisualizationPanel::mpcKitLoaded (const juce::String& kitName, bool createNewTrack)
{
    // Works in two ways: a new track is added when asked for or when the target is an audio track,
    // which cannot hold pads; otherwise the target itself takes the kit. The target is the piano
    // roll's active track if it has one, else the selected track, with -1 raised to 0.
    auto& project = appState.getProjectState();
    const auto kit = kitName.trim();
    // The track name carries at most 20 characters of the kit name; mpcKitName below keeps the
    // whole of it.
    const auto trackName = kit.isNotEmpty() ? "Sample: " + kit.substring (0, 20) : juce::String ("Sample Pad Track");
    const int target = pianoRoll != nullptr && pianoRoll->getActiveTrack() >= 0 ? pianoRoll->getActiveTrack()
                                                                                : juce::jmax (0, selectedTrack);
    auto& trackList = arrangement->getTrackList();

    if (createNewTrack || project.getTracks().isAudioTrackIndex (target))
    {
        // Picked before the track is added, so the new track's own channel cannot count as taken.
        const int channel = pickNewPadChannel();

        if (!trackList.addTrack (0, trackName))
            return;

        // Relies on addTrack putting the new track at the end of the list.
        const int n = trackList.getNumTracks() - 1;
        auto tree = project.getTracks().getOrCreateTrack (n);
        tree.setProperty (IDs::name, trackName, nullptr);
        tree.setProperty (IDs::midiChannel, channel, nullptr);
        tree.setProperty (IDs::instrumentId, Project::padInstrumentId, nullptr);

        if (kit.isNotEmpty())
            tree.setProperty (IDs::mpcKitName, kit, nullptr);

        // Only a kit name arrives here, so no file path may stay on the track beside it.
        tree.removeProperty (IDs::mpcKitPath, nullptr);

        if (auto* header = trackList.getTrackHeader (n))
        {
            header->setTrackName (trackName);
            header->setInstrumentById (Project::padInstrumentId);
            header->repaint();
        }

        engine.getPads().setActivePadSampler (channel);
        markPadTrack (n);
        selectedTrack = n;

        if (pianoRoll != nullptr)
        {
            if (trackList.getNumTracks() > 0)
            {
                // The palette and selector are rebuilt for the new track count before
                // setActiveTrack names the new index.
                pianoRoll->resetTrackPalette (trackList.getNumTracks());
                pianoRoll->rebuildTrackSelector();
            }

            pianoRoll->setActiveTrack (n);
        }

        trackList.selectTrack (n);
        switchToLiveMixForPads();
        refreshAfterPadChange();
        return;
    }

    // From here on an existing track is changed, and it keeps its channel.
    const int channel = padChannelOfTrack (target);
    auto tree = project.getTracks().getOrCreateTrack (target);
    const auto instrument = tree[IDs::instrumentId].toString().trim();

    // A track that plays another instrument (a SoundFont, a synth preset) keeps it.
    if (instrument.isEmpty() || instrument == Project::defaultInstrumentId || instrument == Project::padInstrumentId)
    {
        tree.setProperty (IDs::instrumentId, Project::padInstrumentId, nullptr);

        if (kit.isNotEmpty())
            tree.setProperty (IDs::mpcKitName, kit, nullptr);

        auto* header = trackList.getTrackHeader (target);
        const auto name = tree[IDs::name].toString();

        // Only an empty or "Track ..." name is replaced: "Track 3" becomes "Sample: Dusty" for a
        // kit called Dusty, while "My Beat" stays.
        if (kit.isNotEmpty() && (name.isEmpty() || name.startsWith ("Track ")))
        {
            tree.setProperty (IDs::name, trackName, nullptr);

            if (header != nullptr)
                header->setTrackName (trackName);
        }

        if (header != nullptr)
        {
            header->setInstrumentById (Project::padInstrumentId);
            header->repaint();
        }

        markPadTrack (target);
    }

    // Runs even for a track that kept its own instrument, so the sampler of its channel becomes
    // the active one in either case.
    engine.getPads().setActivePadSampler (channel);
    refreshAfterPadChange();
}

//==============================================================================
bool VisualizationPanel::guessDrumInstrument (const juce::String& instrumentId) const
{
    // Judges in steps: no instrument or the default one is not a drum, a preset found in the index
    // is judged by its data, and an unknown id by its text.
    const auto id = instrumentId.trim();

    if (id.isEmpty() || id == Project::defaultInstrumentId)
        return false;

    auto& index = engine.getInstruments().getExpansionIndex();
    // Held until the method returns, because preset points into the index and is read after the
    // lookup.
    const juce::ScopedLock sl (index.getLock());

    if (const auto* preset = index.findPreset (id))
    {
        // The drum kit flag wins over everything. Without it, key tracking or a melodic category
        // makes the preset melodic, so a "Bass" preset gives false, while an unlisted category
        // without key tracking counts as drums.
        const bool melodic = !preset->isDrumKit && (preset->keyTracking || isMelodicCategory (preset->category));
        return !melodic;
    }

    return id.containsIgnoreCase ("drum") || id.containsIgnoreCase ("kit");
}

void VisualizationPanel::instrumentSelected (int trackIndex, const juce::String& instrumentId)
{
    // Takes one of three routes: a "mpc_kit:" id starts a read that headerKitRead finishes later,
    // the pad instrument is set up here at once, and any other id is stored and passed to the
    // listeners. The channel and the selected and active states are taken before anything is
    // written.
    auto& project = appState.getProjectState();
    const int t = trackIndex;
    const auto existing = project.getTracks().getTrack (t);
    const int c = Project::trackPlayChannel (existing, t);
    const bool isSelected = t == selectedTrack;
    const bool isActive = pianoRoll != nullptr && t == pianoRoll->getActiveTrack();
    // Whatever the choice writes, here and where the main component loads it, is one undo step.
    const Project::InstrumentChangeStep step (project.getInstruments(), t);

    const auto refreshViews = [&]
    {
        // The refresh is held back while synthSyncInProgress is set.
        if (isSelected && !synthSyncInProgress)
            refreshSelectedTrackPanels();

        if (isActive)
        {
            updatePianoRollLanes();
            pianoRoll->repaint();
        }
    };

    // Every choice for the track counts, so a kit read that ends after a newer choice is dropped.
    const int choice = ++instrumentChoiceCounts[t];

    if (instrumentId.startsWithIgnoreCase ("mpc_kit:"))
    {
        // 8 is the length of the prefix, so "mpc_kit:kits/soul" leaves "kits/soul", which is then
        // looked up under the working directory because it is relative.
        const auto rest = instrumentId.substring (8).trim();
        const auto file = juce::File::isAbsolutePath (rest) ? juce::File (rest)
                                                            : juce::File::getCurrentWorkingDirectory().getChildFile (rest);
        // headerKitRead builds this text again to end the message, and endStatus compares whole
        // strings, so both places must keep the same wording.
        const auto loading = "Loading Sample Kit: " + file.getFileName() + "...";
        reportStatus (loading, false);
        // The read can outlast the panel; the callbacks go through this reference and do nothing
        // once the panel is gone.
        const juce::WeakReference<VisualizationPanel> weak (this);

        // The samples are decoded off the message thread; the track changes once they are in.
        padDeck->readKit (
            t, file,
            [weak, t, c, file, choice, tree = existing] (const hxv::MpcPadSampler::LoadResult& result,
                                                         const hxv::MpcPadSampler& scratch)
            {
                // Channel, choice number and track tree are those from the start of the read,
                // which lets headerKitRead see whether the track has changed since.
                if (auto* panel = weak.get())
                    panel->headerKitRead (t, c, file, choice, tree, result, scratch);
            },
            // A newer load for the track has ended and said what it did.
            [weak, loading]
            {
                if (auto* panel = weak.get())
                    panel->endStatus (loading);
            });
        // Nothing on the track has been written yet, so a failed or dropped read leaves its
        // instrument as it was.
        return;
    }

    if (instrumentId == Project::padInstrumentId)
    {
        int padChannel = c;

        if (t >= 0)
        {
            auto tree = project.getTracks().getOrCreateTrack (t);

            // A pad track's pads play from the sampler of its channel, never the drum channel's,
            // where its notes would go elsewhere (a drum kit's track comes from there).
            if (padChannel == 9 && existing.isValid() && tree[IDs::instrumentId].toString().trim() != Project::padInstrumentId)
            {
                // Example: a drum kit track on channel 9 that switches to pads moves to a free
                // channel. A track already on pads keeps its channel, even 9.
                tree.setProperty (IDs::midiChannel, project.getTracks().findFreeMidiChannel(), nullptr);
                // Read back from the tree, so the sampler chosen below is the one the track will
                // really play.
                padChannel = Project::trackPlayChannel (tree, t);
            }

            // Has to follow the check above, which looks at the instrument the track had before.
            tree.setProperty (IDs::instrumentId, instrumentId, nullptr);
        }

        engine.getPads().setActivePadSampler (padChannel);
        switchToLiveMixForPads();
        markPadTrack (t);
        refreshViews();
        bindPadDeckToTrack();
        // The main component reports the choice and keeps the live mix, as for any instrument.
        listeners.call ([t, &instrumentId] (Listener& l) { l.trackInstrumentChangeRequested (t, instrumentId); });
        return;
    }

    // An empty id is stored in the project as the default instrument, but the panel's list and the
    // listeners get the id as it came in.
    const auto id = instrumentId.isNotEmpty() ? instrumentId : juce::String (Project::defaultInstrumentId);

    if (t >= 0)
        project.getTracks().getOrCreateTrack (t).setProperty (IDs::instrumentId, id, nullptr);

    if (t >= 0)
    {
        // A negative track index writes neither the project nor the lists, yet the listeners are
        // still told.
        ensureTrackLists (t);
        padTrackFlags.set (t, guessDrumInstrument (instrumentId));
        trackInstrumentIds.set (t, instrumentId);
    }

    if (isSelected && !synthSyncInProgress)
        refreshSelectedTrackPanels();

    if (isActive)
        updatePianoRollLanes();

    // Runs after the flag for the track is written, so the deck sees the new value.
    updatePadDeckTrackFlag();
    // The main component loads the choice into the track's slot.
    listeners.call ([t, &instrumentId] (Listener& l) { l.trackInstrumentChangeRequested (t, instrumentId); });
}

void VisualizationPanel::headerKitRead (int t, int c, const juce::File& file, int choice, const juce::ValueTree& trackAtStart,
                                        const hxv::MpcPadSampler::LoadResult& result, const hxv::MpcPadSampler& scratch)
{
    // Ends a kit read begun by instrumentSelected. Three checks come first, in this order: same
    // track, no newer choice, successful read. Comparing ValueTrees tests whether both refer to
    // the same node, not equal content, so editing the track's properties during the read does no
    // harm, but another track at index t does.
    auto& project = appState.getProjectState();

    // A newer choice for the track, or the track removed or moved meanwhile: this kit is no longer wanted.
    if (project.getTracks().getTrack (t) != trackAtStart)
    {
        reportStatus ("Sample Kit not loaded: its track was removed while " + file.getFileName() + " was read", false);
        return;
    }

    // Example: the kit was choice 3 and a synth picked during the read made the count 4, so the
    // kit is dropped.
    if (instrumentChoiceCounts[t] != choice)
    {
        // The newer choice has said what it did; this one only must not undo it, nor stay "Loading".
        DBG ("Sample Kit " << file.getFileName() << " dropped: track " << (t + 1) << " took another choice meanwhile");
        endStatus ("Loading Sample Kit: " + file.getFileName() + "...");
        return;
    }

    // Still before the first write, so a failed read changes only the status text.
    if (!result.success)
    {
        reportStatus ("Failed to load Sample Kit: " + (result.error.isNotEmpty() ? result.error : file.getFileName()),
                      true);
        return;
    }

    // The step opened in instrumentSelected ended when that call returned, so the late writes need
    // one of their own.
    const Project::InstrumentChangeStep step (project.getInstruments(), t);
    // The follower reads the kit the track now names into the sampler.
    engine.getPads().setActivePadSampler (c);
    switchToLiveMixForPads();
    // The name inside the kit is preferred; the file name stands in when there is none.
    const auto kitName = result.programName.isNotEmpty() ? result.programName : file.getFileNameWithoutExtension();
    std::array<hxv::MpcPadSettings, 16> pads;
    int filled = 0;

    for (int pad = 0; pad < 16; ++pad)
    {
        // All 16 settings are copied, also those of pads without a sample, so the track gets a
        // full set; filled is only for the closing message.
        pads[(size_t) pad] = scratch.getPadSettings (pad);
        filled += scratch.padHasSample (pad) ? 1 : 0;
    }

    {
        // Set for these writes alone: the setter puts the old value back at the end of the block,
        // before the views refresh. The writes pass no undo manager to setProperty, since the step
        // above covers them.
        const juce::ScopedValueSetter<bool> quiet (padTreeSyncSuppressed, true);
        auto tree = project.getTracks().getOrCreateTrack (t);
        tree.setProperty (IDs::instrumentId, Project::padInstrumentId, nullptr);
        tree.setProperty (IDs::mpcKitName, kitName, nullptr);
        tree.setProperty (IDs::mpcKitPath, file.getFullPathName(), nullptr);
        project.getPadKits().setTrackPadKit (t, pads, kitName, file.getFullPathName(), nullptr);
    }

    markPadTrack (t);
    const bool isSelected = t == selectedTrack;
    const bool isActive = pianoRoll != nullptr && t == pianoRoll->getActiveTrack();

    if (isSelected && !synthSyncInProgress)
        refreshSelectedTrackPanels();

    if (isActive)
    {
        updatePianoRollLanes();
        pianoRoll->repaint();
    }

    // The deck is bound again only if the track is on show; a kit loaded for another track leaves
    // the deck as it is.
    if (isSelected || isActive)
    {
        bindPadDeckToTrack();
        padDeck->repaint();
    }

    reportStatus ("Loaded Sample Kit: " + kitName + " (" + juce::String (filled) + " pads)", false);
}

//==============================================================================
hxv::PadSampleData VisualizationPanel::loadChopSourceFile (const juce::String& filePath, double& sampleRate)
{
    // Returns the decoded audio and, through sampleRate, the rate it is in. That starts as the pad
    // rate, which holds for a file read from disk, and changes only when a clip's own buffer is
    // used. An empty path gives null, so callers must check.
    ORVANE_ASSERT_MESSAGE_THREAD;
    sampleRate = hxv::MpcPadSampler::sampleDataRate;
    const auto path = filePath.trim();

    if (path.isEmpty())
        return {};

    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path)
                                                        : juce::File::getCurrentWorkingDirectory().getChildFile (path);
    // Clip paths are resolved against the project file, which is an empty File while the project
    // has no path.
    const auto projectFile = appState.currentFile.isNotEmpty() ? juce::File (appState.currentFile) : juce::File();

    // A clip that plays this very file already holds it decoded.
    for (const auto& track : appState.getProjectState().getMixerNode())
    {
        if (!Project::isAudioTrack (track))
            continue;

        const int audioTrackId = track.getProperty (IDs::audioTrackId, -1);

        for (const auto& clip : track.getChildWithName (IDs::AUDIO_CLIPS))
        {
            const auto clipPath = clip[IDs::path].toString().trim();

            // Both sides are compared as resolved files, so a clip stored with a relative path
            // still matches.
            if (clipPath.isEmpty() || resolveStemClipPath (clipPath, projectFile) != file)
                continue;

            hxv::AudioTrackEngine::DecodedAudioAsset asset;

            // A clip with no decoded audio does not end the search; the next clip may have it, and
            // failing that the file is read from disk.
            if (engine.getAudioTrackEngine().getClipAsset (audioTrackId, clip[IDs::clipId].toString(), asset)
                && asset.buffer != nullptr && asset.buffer->getNumSamples() > 0)
            {
                // 44100 is used when the asset reports no positive rate, so later divisions by the
                // rate stay valid.
                sampleRate = asset.sampleRate > 0.0 ? asset.sampleRate : 44100.0;
                return wrapAsPadSample (asset.buffer, sampleRate);
            }
        }
    }

    // The length limit applies to this read only; a buffer taken from a clip is passed on whole.
    return hxv::loadPadSampleFile (file, engine.getFormatManager(), longestChopSeconds);
}

double VisualizationPanel::chopTempo() const
{
    // The transport's tempo comes first and the project's is used when that is not positive. The
    // floor of 20 means detection never gets zero: 0 from both gives 20.
    const double tempo = engine.getTransport().getBpm() > 0.0 ? engine.getTransport().getBpm() : (double) appState.getBpm();
    return juce::jmax (20.0, tempo);
}

void VisualizationPanel::chopToPadsRequested (const juce::File& file, int chopMode, bool openChopEditor)
{
    // Leads either to the chop editor or straight to the pads. The slices are found the same way
    // for both, but only the second route writes to a track.
    if (file == juce::File() || file.isDirectory())
        return;

    double rate = hxv::MpcPadSampler::sampleDataRate;
    auto sample = loadChopSourceFile (file.getFullPathName(), rate);

    if (sample == nullptr || sample->getNumSamples() < 1)
        return;

    hxv::ChopDetectionOptions options;
    // Modes 1 to 4 pass through; any other number becomes 0.
    options.mode = chopMode >= 1 && chopMode <= 4 ? chopMode : 0;
    options.tempo = chopTempo();
    options.sensitivity = 0.55f;
    options.minimumGapMs = 60.0;
    options.sliceCount = chopSliceCount;
    options.zeroCrossingSnap = true;
    auto slices = hxv::detectChopSlices (*sample, rate, sample->getNumSamples(), options);

    if (slices.empty())
        return;

    auto name = file.getFileNameWithoutExtension();

    if (name.isEmpty())
        name = stemPathFileName (file.getFullPathName());

    if (openChopEditor)
    {
        stopStemAudition();
        clearStemChopPreview();
        // Built before the slices are moved into the editor, since their count cannot be relied on
        // afterwards.
        const auto text = "Chop Editor: " + name + " (" + juce::String ((int) slices.size()) + " slices)";
        padDeck->openSampleInChopEditor (sample, rate, std::move (slices), options.tempo, text);
        showPadDeckInView();
        statusLabel.setText (text, juce::dontSendNotification);
        return;
    }

    const auto text = "Chopped " + name + " -> " + juce::String ((int) slices.size()) + " MPC Pads";
    // The placement has the same field order as in chopStemToPads: first pad 0, choke group 1, no
    // gain, one-shot and not reversed.
    applyChopToPadTrack (sample, rate, file, slices, { 0, 1, 0.0f, false, 0.0f, false }, name, text);
}

void VisualizationPanel::chopStemToPads (int trackIndex, int clipIndex,
                                         const UI::AudioStemInspector::StemChopUiOptions& options)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    StemChopSource source;

    if (!loadStemChopSource (trackIndex, clipIndex, source))
        return;

    auto detection = stemChopOptions (source, options);
    // Replaces whatever tempo stemChopOptions set, so file and stem chops follow the same tempo
    // rule.
    detection.tempo = chopTempo();
    const auto slices = hxv::detectChopSlices (*source.sample, source.sampleRate, source.sample->getNumSamples(), detection);

    if (slices.empty())
        return;

    // Baked gain goes into the pads' level; retuning them by a decibel figure would be wrong.
    const float bake = options.bakeGainAndReverse ? juce::jlimit (-24.0f, 24.0f, source.clipGainDb + source.trackTrimDb) : 0.0f;
    // With baking on, a clip gain of 18 dB and a trim of 12 dB add up to 30 and are held to 24.
    // With it off, the gain is 0 and the reverse flag is dropped. The fourth field is the opposite
    // of one-shot, hence the negation.
    const hxv::PadSlicePlacement placement { 0, options.chokeGroup, bake, !options.oneShot, 0.0f,
                                             options.bakeGainAndReverse && source.reverse };
    const auto text = "Chopped " + source.label + " -> " + juce::String ((int) slices.size()) + " MPC Pads";
    applyChopToPadTrack (source.sample, source.sampleRate, source.file, slices, placement, source.label, text);
}

bool VisualizationPanel::applyChopToPadTrack (hxv::PadSampleData sample, double sampleRate, const juce::File& sourceFile,
                                              const std::vector<hxv::ChopSliceRange>& slices,
                                              const hxv::PadSlicePlacement& placement, const juce::String& sourceName,
                                              const juce::String& statusText)
{
    // Builds the pads in a scratch sampler, stores them in the project, and only then moves the
    // selection and views. Each false return comes before the selection changes, so a refused chop
    // leaves the user on the same track.
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Written as !(sampleRate > 0.0) so that a NaN rate is refused as well as zero and negative
    // ones.
    if (sample == nullptr || sample->getNumSamples() < 1 || slices.empty() || !(sampleRate > 0.0))
        return false;

    // The pads play the file, as a reopened copy does: one that is gone would leave them silent.
    if (!sourceFile.existsAsFile())
    {
        reportStatus ("Cannot chop " + sourceName.trim() + ": " + sourceFile.getFullPathName() + " is not on disk", true);
        return false;
    }

    // The sampler decodes the file at its own rate: the slices are put there.

    const double toPadRate = hxv::MpcPadSampler::sampleDataRate / sampleRate;
    // Example: for a source at half the pad rate toPadRate is 2, so a slice from 1000 to 5000
    // becomes 2000 to 10000.
    std::vector<hxv::ChopSliceRange> padSlices;
    juce::int64 padLength = (juce::int64) std::floor (sample->getNumSamples() * toPadRate);

    // Rounding can carry an end past the floored length, so both edges are clamped to it.
    for (const auto& [start, end] : slices)
        padSlices.emplace_back (juce::jlimit<juce::int64> (0, padLength, (juce::int64) std::llround ((double) start * toPadRate)),
                                juce::jlimit<juce::int64> (0, padLength, (juce::int64) std::llround ((double) end * toPadRate)));

    stopStemAudition();
    auto& project = appState.getProjectState();
    const auto base = sourceName.trim().isNotEmpty() ? sourceName.trim() : juce::String ("Chop");
    const auto trackName = "Sample: " + base;

    const auto isPadTree = [] (const juce::ValueTree& t)
    { return t.isValid() && !Project::isAudioTrack (t) && t[IDs::instrumentId].toString().trim() == Project::padInstrumentId; };

    // In view mode 1 the piano roll's active track is tried first, else the selected track; -1
    // means there is none.
    const int candidate = viewMode == 1 && pianoRoll != nullptr && pianoRoll->getActiveTrack() >= 0 ? pianoRoll->getActiveTrack()
                          : selectedTrack >= 0                                                    ? selectedTrack
                                                                                                  : -1;
    int reused = -1;
    juce::ValueTree reusedTree;

    // The candidate is reused only if it already plays pads. Otherwise a pad track with the chop's
    // name is looked for, so chopping "Loop" again goes to its "Sample: Loop" track rather than
    // adding another.
    if (candidate >= 0 && isPadTree (project.getTracks().getTrack (candidate)))
    {
        reused = candidate;
        reusedTree = project.getTracks().getTrack (candidate);
    }
    else
    {
        for (const auto& child : project.getMixerNode())
            if (child.hasType (IDs::TRACK) && isPadTree (child) && child[IDs::name].toString().trim().equalsIgnoreCase (trackName))
            {
                // A track without an index gives -1, which below counts as nothing to reuse.
                reused = child.getProperty (IDs::index, -1);
                reusedTree = child;
                break;
            }
    }

    int channel = -1;

    if (reused >= 0)
        channel = Project::trackPlayChannel (reusedTree, reused);

    // Starts as a copy of the reused track's pads, so those the chop does not reach keep their
    // settings, and the playing sampler is left alone here. A new track starts from an empty
    // scratch.
    hxv::MpcPadSampler scratch;

    if (channel >= 0)
        scratch.copyPadsFrom (engine.getPads().getPadSampler (channel));

    const int assigned = scratch.assignSlicesToPads (sample, padSlices, placement);

    // No pad taken means nothing to store, and the project has not been changed yet.
    if (assigned <= 0)
        return false;

    std::array<hxv::MpcPadSettings, 16> pads;
    // With a start pad of 0 and 5 slices assigned, pads 0 to 4 are pointed at the source file.
    const int firstPad = juce::jlimit (0, 15, placement.startPad);

    // The pads the chop took play the file; the others keep the samples they name.
    for (int pad = 0; pad < 16; ++pad)
    {
        pads[(size_t) pad] = scratch.getPadSettings (pad);

        if (pad >= firstPad && pad < firstPad + assigned)
            pads[(size_t) pad].samplePath = sourceFile.getFullPathName();
    }

    // One mask for each of the 16 pad samplers, in channel order, joined by commas into a single
    // text.
    juce::StringArray masks;

    for (int track = 0; track < 16; ++track)
        masks.add (juce::String ((int) engine.getPads().getPadMuteMask (track)));

    // Both start from the reused track and are read again after chopStemToPads, which is how the
    // index and channel of a new track come back.
    int index = reused, storedChannel = channel;
    bool stored = false;
    {
        // The flag covers the store alone and is back to its old value before the sampler and
        // views are touched.
        const juce::ScopedValueSetter<bool> quiet (padTreeSyncSuppressed, true);
        stored = project.getPadKits().chopStemToPads (pads, channel, masks.joinIntoString (","), reused < 0,
                                                      trackName, index, storedChannel, base, {});
    }

    if (!stored)
        return false;

    // Without a stored channel the track index is used, held to 0 to 15: track index 20 gives
    // channel 15.
    channel = storedChannel >= 0 ? storedChannel : juce::jlimit (0, 15, index);
    engine.getPads().setActivePadSampler (channel);

    if (index >= 0)
    {
        markPadTrack (index);
        selectedTrack = index;
    }

    switchToLiveMixForPads();
    clearStemChopPreview();
    auto& trackList = arrangement->getTrackList();

    // This track was made in the project, not through the list's addTrack as in mpcKitLoaded, so
    // the list has to take up the project again before the new index can be selected.
    if (reused < 0)
        trackList.setProjectState (&project);

    trackList.selectTrack (index);

    if (pianoRoll != nullptr)
    {
        // Takes the larger of the two counts, so the palette has room for every index in either
        // the mixer node or the list.
        pianoRoll->resetTrackPalette (juce::jmax (project.getMixerNode().getNumChildren(), trackList.getNumTracks()));
        pianoRoll->rebuildTrackSelector();
        pianoRoll->setActiveTrack (index);
        pianoRoll->setStemInspectorDocked (false);
    }

    showPadDeckInView();
    refreshAfterPadChange();
    // Comes after refreshAfterPadChange, so the deck is already bound to the track when it shows
    // the chop.
    padDeck->showPadsFromChop (statusText);

    if (statusText.isNotEmpty())
        statusLabel.setText (statusText, juce::dontSendNotification);

    return true;
}

//==============================================================================
bool VisualizationPanel::sendToLiveSampler (const StudioBrowserComponent::SamplerCaptureSelection& selection)
{
    // Opens the deck and its chop editor with the browser's selection. The return value tells the
    // caller whether the editor took it; on false no view has changed.
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto url = selection.url.trim();

    // Without a chop editor nothing can take the grab, so it must not be reported as sent.
    if (url.isEmpty() || padDeck == nullptr || !padDeck->hasChopEditor())
        return false;

    setViewMode (1);

    if (pianoRoll != nullptr)
        pianoRoll->setPadDeckVisible (true);

    padDeckToggled (true);

    if (engine.getMidiInputs().isPadMuteMode())
        padDeck->setPadMuteMode (false);

    padDeck->showChopEditor();
    auto& editor = padDeck->getChopEditor();
    // Must come before the message below, which reads the grab length back from the editor instead
    // of trusting the selection.
    editor.prepareUrlGrabFromBrowser (url, selection.startSeconds, selection.lengthSeconds, selection.durationSeconds);

    // A start that is NaN, infinite or negative is shown as 0.
    const double start = std::isfinite (selection.startSeconds) ? juce::jmax (0.0, selection.startSeconds) : 0.0;
    reportStatus ("Sent to Live Sampler: " + hxv::formatClockTime (start) + " - "
                      + hxv::formatClockTime (start + editor.getUrlGrabLengthSeconds()) + " -> " + url,
                  false);
    return true;
}

void VisualizationPanel::syncSamplerFromBrowser()
{
    // Unlike sendToLiveSampler this leaves the view alone and only refills the editor.
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (studioBrowser == nullptr || padDeck == nullptr || !padDeck->hasChopEditor())
        return;

    const auto selection = studioBrowser->getSamplerCaptureSelection();
    const auto url = selection.url.trim();

    if (url.isEmpty())
    {
        reportStatus ("No active Studio Browser URL to sync", false);
        return;
    }

    auto& editor = padDeck->getChopEditor();
    editor.prepareUrlGrabFromBrowser (url, selection.startSeconds, selection.lengthSeconds, selection.durationSeconds);
    // Start and length are both read back, so the message shows the range the editor holds.
    const double start = editor.getUrlGrabStartSeconds();
    reportStatus ("Synced Sampler from Browser -> " + hxv::formatClockTime (start) + " - "
                      + hxv::formatClockTime (start + editor.getUrlGrabLengthSeconds()),
                  false);
}

void VisualizationPanel::installChopCallbacks()
{
    // The callbacks hold a plain this, so removeChopCallbacks has to run before the panel goes
    // away. Parts that do not exist are skipped.
    if (padDeck != nullptr)
    {
        auto& editor = padDeck->getChopEditor();
        editor.onSyncFromBrowser = [this] { syncSamplerFromBrowser(); };
        editor.onStatus = [this] (const juce::String& text) { reportStatus (text, false); };
        // Resolved from currentFile at the time of this call; a project saved elsewhere later
        // needs the folder set again.
        editor.setCaptureFolder (hxv::resolveCapturedSamplesFolder (appState.currentFile));
    }

    if (stemInspector != nullptr)
        stemInspector->onChopToPads = [this] (int track, int clip, const UI::AudioStemInspector::StemChopUiOptions& o)
        { chopStemToPads (track, clip, o); };
}

void VisualizationPanel::removeChopCallbacks()
{
    // Empties the same three callbacks that installChopCallbacks sets; the capture folder stays as
    // it was.
    if (padDeck != nullptr)
    {
        padDeck->getChopEditor().onSyncFromBrowser = nullptr;
        padDeck->getChopEditor().onStatus = nullptr;
    }

    if (stemInspector != nullptr)
        stemInspector->onChopToPads = nullptr;
}
