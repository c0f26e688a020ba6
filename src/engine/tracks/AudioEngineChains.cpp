/*
 * Swaps effect chains on the four buses and on track slots while a render may still be using them.
 * A setter finds its target and hands replaceChain the current chain plus a function that
 * exchanges it, so buses and tracks share one rule for clearing, keeping or rebuilding. The chain
 * that comes out is parked in retiredChains instead of being destroyed on the spot.
 * releaseRetiredFxChains has to be called from time to time, since it is what frees them.
 */
#include "engine/AudioEngine.h"

#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
namespace
{
// Folds a value that is not an array and an empty array into void, so that replaceChain needs a
// single test for a request to clear.
juce::var unitListOrEmpty (const juce::var& units)
{
    if (const auto* list = units.getArray(); list != nullptr && !list->isEmpty())
        return units;

    return {};
}
} // namespace

// Trims and ignores case, so " Drums " gives 0. An unknown name gives -1, which getBusFxChain
// answers with null; setBusFxParameter and getBusFxChainState rely on that and do not check the
// index themselves.
int AudioEngine::busIndexForName (const juce::String& name)
{
    const auto key = name.trim().toLowerCase();
    if (key == "drums")
        return 0;
    if (key == "bass")
        return 1;
    if (key == "melodic")
        return 2;
    if (key == "master")
        return 3;
    return -1;
}

std::shared_ptr<TrackFxChain> AudioEngine::getBusFxChain (int bus) const
{
    if (!juce::isPositiveAndBelow (bus, 4))
        return {};

    // The lock covers just the pointer copy. The returned reference keeps the chain alive even if
    // another thread exchanges it right after.
    const juce::SpinLock::ScopedLockType sl (busChainLocks[(size_t) bus]);
    return busChains[(size_t) bus];
}

std::shared_ptr<TrackFxChain> AudioEngine::exchangeBusFxChain (int bus, std::shared_ptr<TrackFxChain> chain)
{
    if (!juce::isPositiveAndBelow (bus, 4))
        return {};

    const juce::SpinLock::ScopedLockType sl (busChainLocks[(size_t) bus]);
    // After the swap the parameter holds the old chain, which leaves as the return value, so no
    // chain is destroyed under the spin lock.
    std::swap (busChains[(size_t) bus], chain);
    return chain;
}

void AudioEngine::retireFxChain (std::shared_ptr<TrackFxChain> chain)
{
    if (chain == nullptr)
        return;

    {
        const juce::SpinLock::ScopedLockType sl (retiredChainsLock);
        retiredChains.push_back (chain);
    }
    // A release pass that runs before this line counts two holders and leaves the chain for a
    // later pass.
    chain.reset();
}

int AudioEngine::releaseRetiredFxChains()
{
    std::vector<std::shared_ptr<TrackFxChain>> toDestroy;
    {
        const juce::SpinLock::ScopedLockType sl (retiredChainsLock);
        // Compacts in place. With use counts 1, 2, 1 the first and third chains are moved out, the
        // second is swapped into slot 0, and erase drops the two emptied slots.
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
    // The effects are destroyed with the lock already released, so a slow destructor does not hold
    // up a thread that is retiring another chain.
    toDestroy.clear();
    return destroyed;
}

bool AudioEngine::replaceChain (std::shared_ptr<TrackFxChain> current,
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

    // A dirty chain is rebuilt even when the text matches. The block size may be larger than
    // needed: a chain built for 512 samples is kept at 256 but rebuilt at 1024.
    const auto text = juce::JSON::toString (units, true, 15);
    if (current != nullptr && !current->dirty.load() && current->sourceJson == text
        && std::abs (current->sampleRate - chainSampleRate) <= 0.5 && current->blockSize >= chainBlockSize)
        return true; // same chain: the effects keep their state and tails

    // The new chain is complete before exchange is called, so the old one stays in place during
    // the build.
    retireFxChain (exchange (buildTrackFxChain (units, chainSampleRate, chainBlockSize)));
    return true;
}

bool AudioEngine::setBusFxChain (const juce::String& busName, const juce::var& units)
{
    const int bus = busIndexForName (busName);
    if (bus < 0)
        return false;

    return replaceChain (getBusFxChain (bus), units, [this, bus] (std::shared_ptr<TrackFxChain> chain)
                         { return exchangeBusFxChain (bus, std::move (chain)); });
}

bool AudioEngine::setBusFxParameter (const juce::String& busName, const juce::String& unitId,
                                     const juce::String& key, float value)
{
    const auto chain = getBusFxChain (busIndexForName (busName));
    return chain != nullptr && chain->setParameter (unitId, key, value);
}

juce::String AudioEngine::getBusFxChainState (const juce::String& busName) const
{
    const auto chain = getBusFxChain (busIndexForName (busName));
    return chain != nullptr ? chain->getStateAsVar() : juce::String();
}

bool AudioEngine::setTrackFxChain (int track, const juce::var& units)
{
    auto* slot = trackSlots.findTrackSlot (track);
    if (slot == nullptr)
        return false;

    // replaceChain calls the lambda before it returns, so the slot pointer is not kept beyond this
    // call.
    return replaceChain (slot->getFxChain(), units, [slot] (std::shared_ptr<TrackFxChain> chain)
                         { return slot->exchangeFxChain (std::move (chain)); });
}

bool AudioEngine::setTrackFxParameter (int track, const juce::String& unitId, const juce::String& key, float value)
{
    auto* slot = trackSlots.findTrackSlot (track);
    if (slot == nullptr)
        return false;

    const auto chain = slot->getFxChain();
    return chain != nullptr && chain->setParameter (unitId, key, value);
}

void AudioEngine::clearTrackFxChain (int track)
{
    if (auto* slot = trackSlots.findTrackSlot (track))
        retireFxChain (slot->exchangeFxChain ({}));
}

void AudioEngine::clearAllFxChains()
{
    for (int bus = 0; bus < 4; ++bus)
        retireFxChain (exchangeBusFxChain (bus, {}));

    // The list lock is held for the whole walk and retiredChainsLock is taken inside it, so code
    // holding retiredChainsLock must not ask for the list lock.
    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto& slot : trackSlots.getListLocked())
        retireFxChain (slot->exchangeFxChain ({}));
}

// Exchanges nothing, unlike clearAllFxChains: the same chains stay in place and just their units
// are reset.
void AudioEngine::resetAllFxChains()
{
    for (int bus = 0; bus < 4; ++bus)
        if (const auto chain = getBusFxChain (bus))
            chain->resetUnits();

    const juce::ScopedLock sl (trackSlots.getListLock());
    for (auto& slot : trackSlots.getListLocked())
        if (const auto chain = slot->getFxChain())
            chain->resetUnits();
}
} // namespace hxv
