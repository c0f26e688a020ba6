/*
 * Keeps the owned slots, the sixteen-entry fast table and the published list in step. A new slot
 * is set up fully, then pushed to the owned list, entered in the fast table and published, all
 * under listLock. The getters for slot settings hold that lock and index the owned list, while the
 * setters find their slot without it and leave any locking to the slot. Shutdown needs
 * clearFastTable() before clear().
 */
#include "engine/slots/TrackSlots.h"

#include "engine/slots/TrackInstrumentSlot.h"

namespace hxv
{
TrackSlots::TrackSlots (juce::AudioFormatManager& formats, std::array<MpcPadSampler, 16>& samplers,
                        const std::atomic<double>& rate, const std::atomic<int>& block)
    : formatManager (formats), padSamplers (samplers), sampleRate (rate), blockSize (block)
{
    // Publishing an empty list at once gives readers a list to look at before the first slot
    // exists.
    published.publish (std::make_unique<SlotList>());
    fastSlots.fill (nullptr);
    slots.reserve (64);
}

TrackSlots::~TrackSlots() { clear(); }

// Affects only findTrackSlot() for tracks 0..15: it doesn't fall back to the list, so it gives
// null while getTrackSlot() still finds the slot.
void TrackSlots::clearFastTable()
{
    const juce::ScopedLock sl (listLock);
    fastSlots.fill (nullptr);
}

void TrackSlots::clear()
{
    const juce::ScopedLock sl (listLock);
    // The empty list goes out before the slots are freed, so a new lookup in it can't return a
    // pointer to a destroyed slot. fastSlots isn't touched, which is why it has to be emptied
    // beforehand.
    published.publish (std::make_unique<SlotList>());
    slots.clear();
}

TrackInstrumentSlot* TrackSlots::addTrackSlot (const juce::String& name)
{
    const juce::ScopedLock sl (listLock);
    const int index = (int) slots.size();
    auto slot = std::make_unique<TrackInstrumentSlot> (index, name, formatManager);

    if (index < 16)
        slot->bindPadSampler (&padSamplers[(size_t) index]);

    slot->bindSoloCount (&soloedCount);

    // Preparing comes before publishing, since a lock-free reader may use the slot as soon as it
    // can find it.
    if (sampleRate.load() > 0.0)
        slot->prepareToPlay (sampleRate.load(), blockSize.load());

    // Taken before the move, which leaves slot null. The object itself stays put when the vector
    // grows, so the pointer remains good.
    auto* raw = slot.get();
    slots.push_back (std::move (slot));
    if (index < 16)
        fastSlots[(size_t) index] = raw;

    republishLocked();
    return raw;
}

void TrackSlots::republishLocked()
{
    // Readers may still be walking the old list, so a fresh one is built and published rather than
    // the old one appended to.
    auto list = std::make_unique<SlotList>();
    list->reserve (slots.size());

    for (const auto& slot : slots)
        list->push_back (slot.get());

    published.publish (std::move (list));
}

TrackInstrumentSlot* TrackSlots::getTrackSlot (int track) const
{
    return published.read ([track] (const SlotList* list) -> TrackInstrumentSlot*
                           {
                               return list != nullptr && juce::isPositiveAndBelow (track, (int) list->size())
                                          ? (*list)[(size_t) track]
                                          : nullptr;
                           });
}

int TrackSlots::getTrackSlotCount() const
{
    return published.read ([] (const SlotList* list) { return list != nullptr ? (int) list->size() : 0; });
}

// Track 3 reads the table, track 20 the list. A negative index fails the range test and reaches
// getTrackSlot(), which gives null.
TrackInstrumentSlot* TrackSlots::findTrackSlot (int index) const
{
    if (juce::isPositiveAndBelow (index, 16))
        return fastSlots[(size_t) index];

    return getTrackSlot (index);
}

void TrackSlots::ensureTrackSlot (int track, bool padMode)
{
    if (track < 0)
        return;

    // Each addTrackSlot() republishes before it returns, so the count grows and the loop ends.
    // With two slots and track 4 it adds Track 3, Track 4 and Track 5, and stops at a count of
    // five.
    if (padMode)
        while (track >= getTrackSlotCount())
            addTrackSlot ("Track " + juce::String (getTrackSlotCount() + 1));

    if (auto* slot = getTrackSlot (track))
        slot->setPadMode (padMode);
}

bool TrackSlots::isTrackPadMode (int track) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) && slots[(size_t) track]->isPadMode();
}

//==============================================================================
// The first sixteen tracks are reached through the fast table; the list lock is kept for the
// calls that read the slot's synthesiser state.

bool TrackSlots::getSynthScopeSamples (int track, float* destination, int count)
{
    if (destination == nullptr || count <= 0)
        return false;

    const juce::ScopedLock sl (listLock);
    if (juce::isPositiveAndBelow (track, (int) slots.size()))
        return slots[(size_t) track]->getSynthScopeSamples (destination, count);

    // A missing track fills silence, as a slot without an active synth does.
    std::fill (destination, destination + count, 0.0f);
    return false;
}

juce::String TrackSlots::getTrackSynthDeepParamsJson (int track) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getSynthDeepParamsJson()
                                                                : juce::String();
}

bool TrackSlots::setTrackSynthDeepParamsJson (int track, const juce::String& json)
{
    auto* slot = findTrackSlot (track);
    return slot != nullptr && slot->setSynthDeepParamsJson (json);
}

DrumVoiceSettings TrackSlots::getTrackDrumVoiceSettings (int track, int voice) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getDrumVoiceSettings (voice)
                                                                : DrumVoiceSettings {};
}

void TrackSlots::setTrackDrumVoiceSettings (int track, int voice, const DrumVoiceSettings& settings)
{
    if (auto* slot = findTrackSlot (track))
        slot->setDrumVoiceSettings (voice, settings);
}

float TrackSlots::getTrackSynthParameter (int track, int index) const
{
    const juce::ScopedLock sl (listLock);
    if (!juce::isPositiveAndBelow (track, (int) slots.size()) || !slots[(size_t) track]->hasBuiltInSynth())
        return 0.0f;

    return slots[(size_t) track]->getSynthParameter (index);
}

void TrackSlots::setTrackSynthParameter (int track, int index, float value)
{
    if (auto* slot = findTrackSlot (track))
        slot->setSynthParameter (index, value);
}

// False covers both a missing track and a macro index outside 0..7.
bool TrackSlots::setTrackMacro (int track, int macro, float value)
{
    auto* slot = findTrackSlot (track);
    return slot != nullptr && slot->setMacro (macro, value);
}

void TrackSlots::setTrackMacros (int track, const float values[8])
{
    if (auto* slot = findTrackSlot (track))
        slot->setMacros (values);
}

void TrackSlots::resetTrackMacrosToPreset (int track)
{
    if (auto* slot = findTrackSlot (track))
        slot->resetMacrosToPreset();
}

float TrackSlots::getDefaultSynthParameter (int track, int param) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getDefaultVoiceParameter (param)
                                                                : 0.0f;
}

void TrackSlots::setDefaultSynthParameter (int track, int param, float value)
{
    // Looked up in the published list for every track, so it doesn't depend on the fast table.
    if (auto* slot = getTrackSlot (track))
        slot->setDefaultVoiceParameter (param, value);
}

int TrackSlots::getDefaultSynthWaveform (int track) const
{
    const juce::ScopedLock sl (listLock);
    return juce::isPositiveAndBelow (track, (int) slots.size()) ? slots[(size_t) track]->getDefaultWaveform() : 0;
}

void TrackSlots::setDefaultSynthWaveform (int track, int waveform)
{
    if (auto* slot = getTrackSlot (track))
        slot->setDefaultWaveform (waveform);
}
} // namespace hxv
