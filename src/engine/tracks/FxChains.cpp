/*
 * Swaps the effect chains of tracks and buses without destroying one while a render may still use
 * it. Setters pass through replaceChain, which keeps an unchanged chain, builds a new one at the
 * stored rate and block size, exchanges the pointer and retires the old chain. A retired chain
 * stays in a list until releaseRetiredFxChains finds that nobody else holds it, so that method has
 * to be called from time to time or the list keeps growing. prepare takes the same route for
 * chains that no longer fit.
 */
#include "engine/tracks/FxChains.h"

#include "engine/slots/TrackInstrumentSlot.h"
#include "engine/tracks/TrackBusClassifier.h"
#include "util/Json.h"

namespace hxv
{
namespace
{
// Anything but a non-empty array becomes void, so an empty array, a string and a missing value all
// mean "remove the chain" to replaceChain.
juce::var unitListOrEmpty (const juce::var& units)
{
    if (const auto* list = units.getArray(); list != nullptr && !list->isEmpty())
        return units;

    return {};
}

/** A chain built from JSON for another rate or a smaller block is rebuilt; any other is reset. */
bool needsRebuild (const TrackFxChain& chain, double rate, int block)
{
    // Larger blocks than needed are accepted: a chain made for 512 samples fits a block of 256 but
    // not one of 1024. Rates may differ by half a hertz.
    const bool fits = std::abs (chain.sampleRate - rate) <= 0.5 && chain.blockSize >= block;
    // A chain without source text is never rebuilt; it is reset even when it does not fit.
    return ! fits && chain.sourceJson.isNotEmpty();
}

std::shared_ptr<TrackFxChain> rebuildFor (const TrackFxChain& chain, double rate, int block)
{
    // The text comes from getStateJson, not from the sourceJson that needsRebuild looks at.
    return buildTrackFxChain (util::parseJson (chain.getStateJson()), rate, block);
}

/** The rebuilt chain, or null after resetting one that fits. */
std::shared_ptr<TrackFxChain> chainForSettings (const std::shared_ptr<TrackFxChain>& chain, double rate, int block)
{
    if (chain == nullptr)
        return {};

    if (! needsRebuild (*chain, rate, block))
    {
        chain->resetUnits();
        return {};
    }

    return rebuildFor (*chain, rate, block);
}
} // namespace

int FxChains::busIndexForName (const juce::String& name)
{
    // "master" is matched here because busIndexForRole knows just the three mix roles and would
    // answer -1.
    return name.trim().equalsIgnoreCase ("master") ? 3 : busIndexForRole (name);
}

std::shared_ptr<TrackFxChain> FxChains::getBusFxChain (int bus) const
{
    // An unknown bus name arrives here as -1, so callers that look up by name need no check of
    // their own before the null test.
    if (!juce::isPositiveAndBelow (bus, 4))
        return {};

    // The lock covers one pointer copy. The returned reference keeps the chain alive even if
    // another thread swaps it out right after.
    const juce::SpinLock::ScopedLockType sl (busChainLocks[(size_t) bus]);
    return busChains[(size_t) bus];
}

std::shared_ptr<TrackFxChain> FxChains::exchangeBusFxChain (int bus, std::shared_ptr<TrackFxChain> chain)
{
    if (!juce::isPositiveAndBelow (bus, 4))
        return {};

    const juce::SpinLock::ScopedLockType sl (busChainLocks[(size_t) bus]);
    // After the swap the parameter holds the old chain, which goes back to the caller, so no chain
    // is destroyed under the spin lock.
    std::swap (busChains[(size_t) bus], chain);
    return chain;
}

void FxChains::retireFxChain (std::shared_ptr<TrackFxChain> chain)
{
    if (chain == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (retiredChainsLock);
        retiredChains.push_back (chain);
    }
    // Drops this reference so that the list's own can become the last one. Until then the count is
    // at least two, and a concurrent releaseRetiredFxChains leaves the entry in place.
    chain.reset();
}

int FxChains::releaseRetiredFxChains()
{
    // Collects the chains to free, so their destructors run after the lock is released.
    std::vector<std::shared_ptr<TrackFxChain>> toDestroy;
    {
        const juce::SpinLock::ScopedLockType sl (retiredChainsLock);
        // Marks the end of the kept entries, which are packed to the front. With use counts 1, 2,
        // 1 the middle chain is swapped into slot 0, the other two are moved out, and the erase
        // cuts the two emptied slots.
        auto keep = retiredChains.begin();
        for (auto it = retiredChains.begin(); it != retiredChains.end(); ++it)
        {
            // A render still holding its snapshot keeps the count above one.
            if (it->use_count() > 1)
                std::swap (*keep++, *it);
            else
                toDestroy.push_back (std::move (*it));
        }
        retiredChains.erase (keep, retiredChains.end());
    }

    const int destroyed = (int) toDestroy.size();
    toDestroy.clear();
    return destroyed;
}

// Shared by buses and tracks; the exchange callback decides where the chain lives. It must install
// its argument and return the chain that was there before.
bool FxChains::replaceChain (std::shared_ptr<TrackFxChain> current,
                                const juce::var& requested,
                                const std::function<std::shared_ptr<TrackFxChain> (std::shared_ptr<TrackFxChain>)>& exchange)
{
    const auto units = unitListOrEmpty (requested);

    if (units.isVoid())
    {
        if (current != nullptr)
            retireFxChain (exchange ({}));
        return true;
    }

    // Matched as text against sourceJson, so single-line output and 15 decimal places are part of
    // the comparison; another format here would make equal chains look different.
    const auto text = juce::JSON::toString (units, true, 15);
    // Equal text is not enough: a chain marked dirty, or one built for another rate or a smaller
    // block, is replaced all the same.
    if (current != nullptr && !current->dirty.load() && current->sourceJson == text
        && std::abs (current->sampleRate - chainSampleRate) <= 0.5 && current->blockSize >= chainBlockSize)
        return true; // same chain: the effects keep their state and tails

    // The build finishes before the exchange is called, so the old chain stays in place meanwhile.
    // If the build yields null, the exchange leaves no chain.
    retireFxChain (exchange (buildTrackFxChain (units, chainSampleRate, chainBlockSize)));
    return true;
}

bool FxChains::setBusFxChain (const juce::String& busName, const juce::var& units)
{
    const int bus = busIndexForName (busName);
    if (bus < 0)
        return false;

    return replaceChain (getBusFxChain (bus), units, [this, bus] (std::shared_ptr<TrackFxChain> chain)
                         { return exchangeBusFxChain (bus, std::move (chain)); });
}

bool FxChains::setBusFxParameter (const juce::String& busName, const juce::String& unitId,
                                     const juce::String& key, float value)
{
    const auto chain = getBusFxChain (busIndexForName (busName));
    return chain != nullptr && chain->setParameter (unitId, key, value);
}

juce::String FxChains::getBusFxChainState (const juce::String& busName) const
{
    const auto chain = getBusFxChain (busIndexForName (busName));
    return chain != nullptr ? chain->getStateAsVar() : juce::String();
}

bool FxChains::setTrackFxChain (int track, const juce::var& units)
{
    auto* slot = trackSlots.findTrackSlot (track);
    if (slot == nullptr)
        return false;

    // The raw slot pointer is captured for this call alone; replaceChain does not store the
    // callback.
    return replaceChain (slot->getFxChain(), units, [slot] (std::shared_ptr<TrackFxChain> chain)
                         { return slot->exchangeFxChain (std::move (chain)); });
}

bool FxChains::setTrackFxParameter (int track, const juce::String& unitId, const juce::String& key, float value)
{
    auto* slot = trackSlots.findTrackSlot (track);
    if (slot == nullptr)
        return false;

    const auto chain = slot->getFxChain();
    return chain != nullptr && chain->setParameter (unitId, key, value);
}

void FxChains::clearTrackFxChain (int track)
{
    if (auto* slot = trackSlots.findTrackSlot (track))
        retireFxChain (slot->exchangeFxChain ({}));
}

void FxChains::clearAllFxChains()
{
    for (int bus = 0; bus < 4; ++bus)
        retireFxChain (exchangeBusFxChain (bus, {}));

    // The list lock is held while each retireFxChain takes the retired list's spin lock inside it.
    // Keep that order; nothing is destroyed here, as the chains just change lists.
    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto& slot : trackSlots.getListLocked())
        retireFxChain (slot->exchangeFxChain ({}));
}

void FxChains::resetAllFxChains()
{
    for (int bus = 0; bus < 4; ++bus)
        if (const auto chain = getBusFxChain (bus))
            chain->resetUnits();

    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto& slot : trackSlots.getListLocked())
        if (const auto chain = slot->getFxChain())
            chain->resetUnits();
}

void FxChains::prepare (double rate, int block)
{
    chainSampleRate = rate;
    // Small blocks are raised to 64, so a request for 32 builds for 64. Both stored values also
    // serve later replaceChain calls.
    chainBlockSize = juce::jmax (64, block);

    // Null means there is nothing to swap: no chain on the bus, a chain that was just reset, or a
    // build that gave none.
    for (int bus = 0; bus < 4; ++bus)
        if (auto rebuilt = chainForSettings (getBusFxChain (bus), chainSampleRate, chainBlockSize))
            retireFxChain (exchangeBusFxChain (bus, std::move (rebuilt)));

    // Chains that need rebuilding are noted under the lock and rebuilt outside it, so the lock
    // is never held while processors are made.
    struct StaleChain
    {
        size_t index;
        // Kept beside the position because the slot list can change while the lock is free; both
        // must still match before the swap.
        int trackIndex;
        std::shared_ptr<TrackFxChain> chain;
    };
    std::vector<StaleChain> stale;
    {
        const juce::ScopedLock sl (trackSlots.getListLock());
        const auto& slots = trackSlots.getListLocked();
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (auto chain = slots[i]->getFxChain())
            {
                if (needsRebuild (*chain, chainSampleRate, chainBlockSize))
                    stale.push_back ({ i, slots[i]->getTrackIndex(), std::move (chain) });
                else
                    chain->resetUnits();
            }
        }
    }

    for (auto& entry : stale)
    {
        auto rebuilt = rebuildFor (*entry.chain, chainSampleRate, chainBlockSize);
        const juce::ScopedLock sl (trackSlots.getListLock());
        // Fetched anew for each entry, since the list seen in the first pass may have changed
        // during the build.
        const auto& slots = trackSlots.getListLocked();
        // A slot removed or reused meanwhile keeps its chain and the rebuilt one is dropped.
        if (rebuilt != nullptr && entry.index < slots.size() && slots[entry.index]->getTrackIndex() == entry.trackIndex)
            retireFxChain (slots[entry.index]->exchangeFxChain (std::move (rebuilt)));
    }
    stale.clear(); // the retire list must hold the last reference to each old chain
}
} // namespace hxv
