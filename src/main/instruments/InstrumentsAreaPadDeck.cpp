/*
 * Keeps the engine's pad samplers in step with what the project's tracks store, and gives the pad
 * deck its instrument choices. Changed tracks are queued by followTrackPads, and one posted
 * message later runPadFollows drops kits that no pad track claims, then sends each queued track to
 * followPadKit, which reads a kit file or turns to followStoredPads. Both read into a scratch
 * sampler through instrumentLoads, and their completions check the track again before padsRead
 * copies the scratch into the slot. Two maps link these steps: padKitReads, from track to read in
 * progress, and followedKits, from slot to kit path.
 */
#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "main/instruments/ExpansionPresetChoices.h"
#include "main/instruments/TrackInstrumentLoads.h"
#include "project/Identifiers.h"
#include "project/PadNodes.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/VisualizationPanel.h"

// Does nothing without a workspace or a deck. The expansion choices are built from the index only
// when expansionChoices is still null, and are reused on later calls.
void InstrumentsArea::refreshPadDeckInstrumentChoices()
{
    auto* deck = panels.workspace != nullptr ? panels.workspace->getPadDeck() : nullptr;

    if (deck == nullptr)
        return;

    // The deck builds its own list from the copies the track headers' pickers were just given.
    if (expansionChoices == nullptr)
        expansionChoices = ExpansionPresetChoices::fromIndex (audioEngine.getInstruments().getExpansionIndex());

    deck->setInstrumentChoices (expansionChoices->byCategory(), instrumentChooserEntries());
}

// Counts only loads that are running now; trackInstrumentsLoading also answers true for follows
// that are posted but have not started a read, so this can be 0 while that one is true.
int InstrumentsArea::getRunningLoadCount() const
{
    return instrumentLoads != nullptr ? instrumentLoads->getRunningCount() : 0;
}

bool InstrumentsArea::trackInstrumentsLoading() const
{
    // Kits and instruments still to follow count too: they start their reads in a moment.
    return padFollowPending || instrumentFollowPending || (instrumentLoads != nullptr && ! instrumentLoads->isIdle());
}

// Starts loading one kit file through instrumentLoads: the first lambda fills scratch and result,
// the second passes both to done, whether or not the kit loaded. Both lambdas share ownership of
// the two objects, so these stay alive from job to completion.
void InstrumentsArea::readPadKit (int trackIndex, const juce::File& file, MpcPadDeckComponent::KitRead done,
                                  MpcPadDeckComponent::KitReplaced replaced)
{
    if (instrumentLoads == nullptr)
        return;

    // The scratch sampler is the job's alone until its completion hands it on.
    auto scratch = std::make_shared<hxv::MpcPadSampler>();
    auto result = std::make_shared<hxv::MpcPadSampler::LoadResult>();
    // The job captures the engine pointer instead of this object, so it never touches the
    // InstrumentsArea; the engine itself has to outlive the job.
    auto* engine = &audioEngine;

    instrumentLoads->start (
        trackIndex,
        [engine, scratch, result, file]
        {
            *result = scratch->loadXpmKit (file, {}, engine->getFormatManager());
            return result->success;
        },
        [scratch, result, file, done = std::move (done)] (bool)
        {
            // A failure without a text gets one here, so a file Drums.xpm reports "the kit could
            // not be read: Drums.xpm".
            if (! result->success && result->error.isEmpty())
                result->error = "the kit could not be read: " + file.getFileName();

            // Both arguments are references to objects the lambda holds, so done has to copy what
            // it wants to keep, as padsRead does with the pads.
            done (*result, *scratch);
        },
        std::move (replaced));
}

//==============================================================================
namespace
{
// True when the track is a MIDI track set to the pad instrument and its channel equals slot. The
// type test comes first because the callers pass in each child of the mixer node, whatever its
// type.
bool isPadTrackOn (Project::ProjectState& project, const juce::ValueTree& track, int slot)
{
    return track.hasType (Project::IDs::TRACK) && ! Project::isAudioTrack (track)
           && track[Project::IDs::instrumentId].toString().trim() == Project::padInstrumentId
           && getTrackMidiChannel (project, (int) track.getProperty (Project::IDs::index, -1)) == slot;
}

bool slotHasPadTrack (Project::ProjectState& project, int slot)
{
    for (const auto& track : project.getMixerNode())
        if (isPadTrackOn (project, track, slot))
            return true;

    return false;
}

/** True when the sampler plays the very pads the track's tree stores (the same samples and
    settings): a kit the user loaded there in this session, or one already read back. */
bool samplerPlaysStoredPads (const hxv::MpcPadSampler& sampler, const juce::ValueTree& track)
{
    const auto stored = track.getChildWithName (Project::IDs::MPC_PADS);

    // An empty sampler or a track without stored pads never counts as a match, so the caller goes
    // on to its read.
    if (! sampler.hasAnySample() || ! stored.isValid())
        return false;

    for (int pad = 0; pad < Project::padsPerKit; ++pad)
    {
        // The sampler's settings are written into a temporary node by the project's own writer, so
        // the two sides can be compared as trees. The null argument keeps this out of undo.
        juce::ValueTree playing (Project::IDs::PAD);
        Project::writePadNode (playing, pad, sampler.getPadSettings (pad), nullptr);
        juce::ValueTree held;

        // There is no break, so when two nodes carry the same index the last one wins, as it does
        // when followStoredPads fills its array. A node without an index reads as -1 and matches
        // no pad.
        for (const auto& child : stored)
            if (child.hasType (Project::IDs::PAD) && (int) child.getProperty (Project::IDs::index, -1) == pad)
                held = child;

        // One pad without a stored node, or one property that differs, makes the whole kit count
        // as different.
        if (! held.isValid() || ! held.isEquivalentTo (playing))
            return false;
    }

    return true;
}
} // namespace

// Compares the text of the read, not just the track: a running "/kits/A.xpm|3" does not answer for
// "/kits/A.xpm|4".
bool InstrumentsArea::isPadReadRunning (int trackIndex, const juce::String& reading) const
{
    const auto running = padKitReads.find (trackIndex);
    return running != padKitReads.end() && running->second == reading;
}

// Records the read and returns the closure that ends it. If track 2 starts read A and then read B,
// the entry says B; A's closure finds another text there and leaves it, and B's closure removes
// it.
std::function<void()> InstrumentsArea::startPadRead (int trackIndex, const juce::String& reading)
{
    padKitReads[trackIndex] = reading;

    // What the read calls when it ends: the track's entry goes unless a later read took its place.
    return [weak = juce::WeakReference<InstrumentsArea> (this), trackIndex, reading]
    {
        if (weak != nullptr && weak->isPadReadRunning (trackIndex, reading))
            weak->padKitReads.erase (trackIndex);
    };
}

// The common last step of kit reads and stored-pad reads, called once the completion has confirmed
// that the track still wants this result.
void InstrumentsArea::padsRead (int slot, const hxv::MpcPadSampler& scratch, const juce::String& kitPath,
                                const juce::StringArray& missing)
{
    audioEngine.getPads().getPadSampler (slot).copyPadsFrom (scratch);
    // runPadFollows compares this text with the track's trimmed mpcKitPath, so it has to be that
    // path exactly, and empty for pads rebuilt from the tree.
    followedKits[slot] = kitPath;

    // A slot becomes the active pad track only when there is none yet, so a read in the background
    // does not switch away from the one in use.
    if (audioEngine.getPads().getActivePadTrack() < 0)
        audioEngine.getPads().setActivePadSampler (slot);

    if (! missing.isEmpty())
        frame.showStatusMessage ("Pad samples not found: " + missing.joinIntoString (", "), true);

    if (auto* deck = panels.workspace != nullptr ? panels.workspace->getPadDeck() : nullptr)
        deck->repaint();
}

void InstrumentsArea::followTrackPads (int trackIndex, bool projectLoaded)
{
    // An undo or a load changes a track's instrument, channel, kit and pads one after the other:
    // the samplers follow once the burst is over, when the track says what it plays.
    padFollows.insert (trackIndex);
    // The flag sticks for the whole burst: after calls (2, false), (5, true) and (2, false), one
    // run follows tracks 2 and 5, both as freshly loaded.
    padFollowsAfterLoad = padFollowsAfterLoad || projectLoaded;

    // The first call of a burst posts the message; later ones find the flag already true and only
    // add their track.
    if (std::exchange (padFollowPending, true))
        return;

    juce::MessageManager::callAsync ([weak = juce::WeakReference<InstrumentsArea> (this)]
                                     {
                                         if (weak != nullptr)
                                             weak->runPadFollows();
                                     });
}

void InstrumentsArea::runPadFollows()
{
    // The flag is cleared and the queue emptied before any work, so a change that arrives during
    // the run posts a new message instead of being lost.
    padFollowPending = false;
    const auto tracks = std::exchange (padFollows, {});
    const bool loaded = std::exchange (padFollowsAfterLoad, false);
    auto& project = appState.getProjectState();

    // A kit this road gave a sampler goes once no pad track plays it from there, as a reopened copy has none.
    for (auto followed = followedKits.begin(); followed != followedKits.end();)
    {
        // A slot keeps its kit while some pad track on that channel names the same path. With
        // "/kits/A.xpm" recorded for slot 3, an undo that turns the track's path into
        // "/kits/B.xpm" leaves no match: sampler 3 is reset and its entry erased. An entry with an
        // empty path is kept by a pad track that names no kit file.
        bool kept = false;

        for (const auto& track : project.getMixerNode())
            kept = kept
                   || (isPadTrackOn (project, track, followed->first)
                       && track[Project::IDs::mpcKitPath].toString().trim() == followed->second);

        if (kept)
        {
            ++followed;
            continue;
        }

        // The reset needs the entry's slot number, so it comes before the erase, which returns the
        // next entry to look at.
        audioEngine.getPads().getPadSampler (followed->first).resetAllPads();
        followed = followedKits.erase (followed);
    }

    // This has to follow the sweep above: a slot that was just reset has no followedKits entry, so
    // followPadKit cannot take it as already playing and return early.
    for (const int trackIndex : tracks)
        followPadKit (trackIndex, loaded);

    // No pads left anywhere in the project (the last pad track went, a project without any came):
    // the samplers play none either.
    const auto hasPads = [] (const juce::ValueTree& node)
    {
        const auto pads = node.getChildWithName (Project::IDs::MPC_PADS);
        return pads.isValid() && pads.getNumChildren() > 0;
    };
    // Pads can also hang directly on the project's root node. A track that names the pad
    // instrument counts further down even when it stores none.
    bool anyPads = hasPads (project.getTree());

    for (const auto& track : project.getMixerNode())
        anyPads = anyPads
                  || (track.hasType (Project::IDs::TRACK) && ! Project::isAudioTrack (track)
                      && (hasPads (track) || track[Project::IDs::instrumentId].toString().trim() == Project::padInstrumentId));

    // A read still in progress holds off the full reset.
    if (! anyPads && padKitReads.empty())
    {
        // The records go together with the samplers' pads; an entry left behind would name a kit
        // its slot no longer plays.
        followedKits.clear();
        audioEngine.getPads().resetAllPadSamplers();

        if (auto* deck = panels.workspace != nullptr ? panels.workspace->getPadDeck() : nullptr)
            deck->repaint();
    }
}

// Brings one slot in line with its track, leaving pad mode, reading the kit file or rebuilding the
// stored pads. A missing track, an audio track or a channel outside 0 to 15 changes nothing.
void InstrumentsArea::followPadKit (int trackIndex, bool projectLoaded)
{
    auto& project = appState.getProjectState();
    const auto track = project.getTracks().getTrack (trackIndex);

    if (! track.isValid() || Project::isAudioTrack (track))
        return;

    const int slot = getTrackMidiChannel (project, trackIndex);
    const auto path = track[Project::IDs::mpcKitPath].toString().trim();

    if (slot < 0 || slot > 15)
        return;

    // The slot plays pads while a pad track plays from it, as in a reopened copy.
    if (track[Project::IDs::instrumentId].toString().trim() != Project::padInstrumentId)
    {
        // Tracks can share a channel. When one of two pad tracks on channel 9 changes its
        // instrument, the slot stays in pad mode for the other one.
        if (audioEngine.getSlots().isTrackPadMode (slot) && ! slotHasPadTrack (project, slot))
            audioEngine.getSlots().ensureTrackSlot (slot, false);

        return;
    }

    // These three calls run on every follow of a pad track, before the checks below, so the slot
    // is set to pads even when no read is started.
    ensureTrackSlots (slot);
    audioEngine.getSlots().ensureTrackSlot (slot, true);
    audioEngine.getInstruments().assignInstrument (slot, Project::padInstrumentId, {}, {});

    // A chop names no kit file: its pads are rebuilt from the samples and slices the track stores.
    if (path.isEmpty())
    {
        followStoredPads (trackIndex, slot, track, projectLoaded);
        return;
    }

    // The absolute-path test comes first because juce::File expects a full path and asserts on a
    // relative one in debug builds.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    // The slot is part of the text, so the same kit on a track moved from channel 3 to 4 counts as
    // a new read.
    const auto reading = path + "|" + juce::String (slot);

    // After a project load both shortcuts are skipped and the kit is read again, even if the slot
    // seems to play it already.
    if (! projectLoaded)
    {
        // The path alone does not settle it: if the sampler's pads differ from the stored ones,
        // the kit is read again.
        if (const auto followed = followedKits.find (slot);
            followed != followedKits.end() && followed->second == path
            && samplerPlaysStoredPads (audioEngine.getPads().getPadSampler (slot), track))
            return;

        if (isPadReadRunning (trackIndex, reading))
            return;
    }

    const juce::WeakReference<InstrumentsArea> weak (this);
    const auto forget = startPadRead (trackIndex, reading);

    readPadKit (
        trackIndex, juce::File (path),
        [weak, forget, trackIndex, slot, path, tree = track] (const hxv::MpcPadSampler::LoadResult& result,
                                                              const hxv::MpcPadSampler& scratch)
        {
            // Comes before the checks, so the entry is removed even when the result is then
            // dropped.
            forget();

            if (weak == nullptr)
                return;

            auto& self = *weak;
            auto& projectNow = self.appState.getProjectState();

            // The track went, was loaded over, or names another instrument, kit or channel by now.
            if (projectNow.getTracks().getTrack (trackIndex) != tree
                || tree[Project::IDs::instrumentId].toString().trim() != Project::padInstrumentId
                || tree[Project::IDs::mpcKitPath].toString().trim() != path
                || getTrackMidiChannel (projectNow, trackIndex) != slot)
                return;

            // On failure neither the sampler nor followedKits is touched, so the slot isn't
            // recorded as playing this kit and a later follow tries it again.
            if (! result.success)
            {
                self.frame.showStatusMessage ("Failed to load Sample Kit: "
                                                  + (result.error.isNotEmpty() ? result.error : juce::File (path).getFileName()),
                                              true);
                return;
            }

            self.padsRead (slot, scratch, path, {});
        },
        forget);
}

// Rebuilds a kit from the track's own pad nodes, for tracks with an empty mpcKitPath. The decoding
// works on plain copies of the settings, and the result is dropped if the tree has changed
// meanwhile.
void InstrumentsArea::followStoredPads (int trackIndex, int slot, const juce::ValueTree& track, bool projectLoaded)
{
    // A track without pads (a chop undone on it) plays none, as its reopened copy does.
    const auto storedOf = [] (const juce::ValueTree& t)
    {
        // The copy is a snapshot that later edits cannot reach, which is what lets the completion
        // detect them. A track without pads yields an empty node, so the comparison works for it
        // too.
        const auto node = t.getChildWithName (Project::IDs::MPC_PADS);
        return node.isValid() ? node.createCopy() : juce::ValueTree (Project::IDs::MPC_PADS);
    };
    const auto stored = storedOf (track);
    bool anyStoredSample = false;

    for (const auto& child : stored)
        anyStoredSample = anyStoredSample || child[Project::IDs::samplePath].toString().trim().isNotEmpty();

    // Returns only when there is nothing to bring in, nothing to clear and no read under way. If
    // the track stores no samples but the sampler still has some, the read goes on and replaces
    // them with empty pads.
    if (! anyStoredSample && ! audioEngine.getPads().getPadSampler (slot).hasAnySample() && padKitReads.count (trackIndex) == 0)
        return;

    // Equal pads give equal text, so a repeated follow recognises its own running read. The
    // "pads:" prefix keeps it apart from kit reads, whose text starts with an absolute path.
    const auto reading = "pads:" + juce::String (stored.toXmlString().hashCode64()) + "|" + juce::String (slot);

    if (! projectLoaded)
    {
        if (const auto followed = followedKits.find (slot);
            followed != followedKits.end() && followed->second.isEmpty()
            && samplerPlaysStoredPads (audioEngine.getPads().getPadSampler (slot), track))
            return;

        if (isPadReadRunning (trackIndex, reading))
            return;
    }

    if (instrumentLoads == nullptr)
        return;

    const juce::WeakReference<InstrumentsArea> weak (this);
    const auto forget = startPadRead (trackIndex, reading);

    std::array<hxv::MpcPadSettings, Project::padsPerKit> pads;

    // Every pad starts from its defaults, so one without a stored node does not keep what the slot
    // played before.
    for (int pad = 0; pad < Project::padsPerKit; ++pad)
        pads[(size_t) pad] = hxv::MpcPadSampler::defaultPadSettings (pad);

    // The range test protects the array: a node without an index reads as -1 and is skipped.
    for (const auto& child : stored)
        if (const int pad = child.getProperty (Project::IDs::index, -1);
            child.hasType (Project::IDs::PAD) && pad >= 0 && pad < Project::padsPerKit)
            pads[(size_t) pad] = Project::readPadNode (child);

    // The samples are decoded on the worker into a sampler of the job's own, each file once.
    auto scratch = std::make_shared<hxv::MpcPadSampler>();
    auto missing = std::make_shared<juce::StringArray>();
    auto* engine = &audioEngine;

    instrumentLoads->start (
        trackIndex,
        [engine, scratch, missing, pads]
        {
            std::map<juce::String, hxv::PadSampleData> decoded;

            for (int pad = 0; pad < Project::padsPerKit; ++pad)
            {
                const auto& settings = pads[(size_t) pad];
                const auto path = settings.samplePath.trim();

                if (settings.sourceType == hxv::MpcPadSettings::sampleFile && path.isNotEmpty())
                {
                    // A failed file is remembered as a null entry, so it isn't tried again either.
                    // Eight pads that slice one loop cost a single decode.
                    if (decoded.find (path) == decoded.end())
                        decoded[path] = juce::File::isAbsolutePath (path)
                                            ? hxv::loadPadSampleFile (juce::File (path), engine->getFormatManager(), 120.0)
                                            : hxv::PadSampleData();

                    if (const auto& sample = decoded[path]; sample != nullptr)
                        scratch->setPadSample (pad, sample, settings.sliceStartSample, settings.sliceEndSample,
                                               settings.name, settings.rootNote);
                    else
                        missing->addIfNotAlreadyThere (juce::File::isAbsolutePath (path) ? juce::File (path).getFileName() : path);
                }

                // Runs for each pad, with or without a sample, and after setPadSample, which is
                // given only the slice, name and root note; the remaining settings arrive here.
                scratch->setPadSettings (pad, settings);
            }

            // Missing samples do not fail the job: the other pads still get through, and padsRead
            // shows the missing names.
            return true;
        },
        [weak, forget, trackIndex, slot, stored, storedOf, tree = track, scratch, missing] (bool)
        {
            forget();

            if (weak == nullptr)
                return;

            auto& self = *weak;
            auto& projectNow = self.appState.getProjectState();

            // The track went, names a kit or another channel, or its pads changed while they were read.
            if (projectNow.getTracks().getTrack (trackIndex) != tree
                || tree[Project::IDs::instrumentId].toString().trim() != Project::padInstrumentId
                || tree[Project::IDs::mpcKitPath].toString().trim().isNotEmpty()
                || getTrackMidiChannel (projectNow, trackIndex) != slot
                || ! storedOf (tree).isEquivalentTo (stored))
                return;

            // The empty path marks the slot as playing stored pads, which the early return above
            // looks for.
            self.padsRead (slot, *scratch, {}, *missing);
        },
        forget);
}
