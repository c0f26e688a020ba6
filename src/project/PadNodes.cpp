/*
 * Turns pad settings into PAD nodes and back, one property per field. Writing a kit updates the
 * node that carries a pad's index or appends a new one. Reading starts from the defaults for the
 * pad's note, lays the stored values over them and clamps the result. A field added to the
 * settings needs a line in both writePadNode and readPadNode, or it is lost when a kit is stored
 * and read again.
 */
#include "project/PadNodes.h"

#include "engine/pads/MpcPadSettings.h"
#include "project/Identifiers.h"

#include <cmath>

namespace Project
{
namespace
{
// A gain this close to 0 dB is left out of the node, and a missing gain reads back as 0.
constexpr float smallestStoredGainDb = 0.0001f;

// Entry i stores muteTargets[i]. The loops below run to the size of that array, so a fifth target
// would need a fifth identifier here.
const juce::Identifier* const muteTargetIds[] = {
    &IDs::muteTarget0, &IDs::muteTarget1, &IDs::muteTarget2, &IDs::muteTarget3
};
} // namespace

void writePadNode (juce::ValueTree padNode,
                   int padIndex,
                   const hxv::MpcPadSettings& pad,
                   juce::UndoManager* undoManager)
{
    // Setting a property to the value it already has records no undo action, so rewriting a kit in
    // which one pad's volume changed records that one change.
    const auto set = [&] (const juce::Identifier& property, const juce::var& value)
    { padNode.setProperty (property, value, undoManager); };

    set (IDs::index, padIndex);
    set (IDs::name, pad.name);
    set (IDs::midiNote, pad.midiNote);
    set (IDs::keyCode, pad.keyCode);
    set (IDs::sourceType, pad.sourceType);
    set (IDs::samplePath, pad.samplePath);
    set (IDs::instrumentId, pad.instrumentId);
    set (IDs::rootNote, pad.rootNote);
    set (IDs::volume, (double) pad.volume);
    set (IDs::pan, (double) pad.pan);
    set (IDs::tune, (double) pad.tune);
    set (IDs::muteGroup, pad.muteGroup);
    set (IDs::playMode, pad.playMode);
    set (IDs::polyphonyMode, pad.polyphonyMode);
    set (IDs::padMuted, pad.padMuted);
    set (IDs::padReverse, pad.reverse);
    set (IDs::sliceStartSample, pad.sliceStartSample);
    set (IDs::sliceEndSample, pad.sliceEndSample);
    set (IDs::sampleStartFrac, (double) pad.sampleStartFrac);
    set (IDs::sampleEndFrac, (double) pad.sampleEndFrac);
    set (IDs::attackMs, (double) pad.attackMs);
    set (IDs::decayMs, (double) pad.decayMs);
    set (IDs::releaseMs, (double) pad.releaseMs);
    set (IDs::filterCutoffHz, (double) pad.filterCutoffHz);

    for (size_t i = 0; i < pad.muteTargets.size(); ++i)
        set (*muteTargetIds[i], pad.muteTargets[i]);

    // The finite test comes first because jlimit lets a NaN through. A gain of 30 is stored as 24,
    // a NaN counts as 0.
    const float gain = std::isfinite (pad.gainDb) ? juce::jlimit (-24.0f, 24.0f, pad.gainDb) : 0.0f;

    // Going from 3 dB back to 0 must remove the property; merely skipping the write would leave
    // the 3 in place.
    if (std::abs (gain) > smallestStoredGainDb)
        set (IDs::gainDb, (double) gain);
    else if (padNode.hasProperty (IDs::gainDb))
        padNode.removeProperty (IDs::gainDb, undoManager);
}

void writePadNodes (juce::ValueTree kit,
                    const std::array<hxv::MpcPadSettings, padsPerKit>& pads,
                    juce::UndoManager* undoManager)
{
    // Pads are matched by their index property, not by their place among the children. A kit
    // holding pads 0 and 2 gets pad 1 appended after them, so child order must not be taken for
    // pad order.
    for (int i = 0; i < padsPerKit; ++i)
    {
        auto padNode = juce::ValueTree();

        for (const auto& child : kit)
        {
            // The default of -1 keeps a node without an index from being taken for pad 0.
            if (child.hasType (IDs::PAD) && (int) child.getProperty (IDs::index, -1) == i)
            {
                padNode = child;
                break;
            }
        }

        if (padNode.isValid())
        {
            writePadNode (padNode, i, pads[(size_t) i], undoManager);
            continue;
        }

        juce::ValueTree fresh (IDs::PAD);
        // Filled without undo while detached, so the append carries the whole pad as one action.
        writePadNode (fresh, i, pads[(size_t) i], nullptr);
        kit.appendChild (fresh, undoManager);
    }
}

hxv::MpcPadSettings readPadNode (const juce::ValueTree& padNode)
{
    // The note is read first because it picks the defaults that stand in for missing properties
    // below.
    auto pad = hxv::MpcPadSettings::forNote ((int) padNode.getProperty (IDs::midiNote, 0));
    const auto number = [&] (const juce::Identifier& property, float fallback)
    { return (float) (double) padNode.getProperty (property, (double) fallback); };
    // Slice positions are 64-bit sample counts: 32 bits would run out after about 12.4 hours at 48
    // kHz.
    const auto whole = [&] (const juce::Identifier& property, juce::int64 fallback)
    { return (juce::int64) padNode.getProperty (property, fallback); };

    // The name, sample path and instrument id have no fallback: a missing one becomes empty text.
    pad.name = padNode[IDs::name].toString();
    pad.keyCode = padNode.getProperty (IDs::keyCode, pad.keyCode);
    pad.sourceType = padNode.getProperty (IDs::sourceType, pad.sourceType);
    pad.samplePath = padNode[IDs::samplePath].toString();
    pad.instrumentId = padNode[IDs::instrumentId].toString();
    pad.rootNote = padNode.getProperty (IDs::rootNote, pad.rootNote);
    pad.volume = number (IDs::volume, pad.volume);
    // The fallback is a plain 0, matching writePadNode, which omits a gain near 0.
    pad.gainDb = number (IDs::gainDb, 0.0f);
    pad.pan = number (IDs::pan, pad.pan);
    pad.tune = number (IDs::tune, pad.tune);
    pad.muteGroup = padNode.getProperty (IDs::muteGroup, pad.muteGroup);
    pad.playMode = padNode.getProperty (IDs::playMode, pad.playMode);
    pad.polyphonyMode = padNode.getProperty (IDs::polyphonyMode, pad.polyphonyMode);
    pad.padMuted = padNode.getProperty (IDs::padMuted, pad.padMuted);
    pad.reverse = padNode.getProperty (IDs::padReverse, pad.reverse);
    pad.sliceStartSample = whole (IDs::sliceStartSample, pad.sliceStartSample);
    pad.sliceEndSample = whole (IDs::sliceEndSample, pad.sliceEndSample);
    pad.sampleStartFrac = number (IDs::sampleStartFrac, pad.sampleStartFrac);
    pad.sampleEndFrac = number (IDs::sampleEndFrac, pad.sampleEndFrac);
    pad.attackMs = number (IDs::attackMs, pad.attackMs);
    pad.decayMs = number (IDs::decayMs, pad.decayMs);
    pad.releaseMs = number (IDs::releaseMs, pad.releaseMs);
    pad.filterCutoffHz = number (IDs::filterCutoffHz, pad.filterCutoffHz);

    for (size_t i = 0; i < pad.muteTargets.size(); ++i)
        pad.muteTargets[i] = padNode.getProperty (*muteTargetIds[i], pad.muteTargets[i]);

    // Done last, over all the values read, because writePadNode itself bounds just the gain and
    // stores the other numbers as given.
    return pad.clamped();
}
} // namespace Project
