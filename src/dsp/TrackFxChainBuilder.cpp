/*
 * Turns a variant array of unit descriptions into a ready TrackFxChain. Each element passes
 * through type lookup, settings and the description's build function, and joins the chain only if
 * a processor results. The source is kept as text, and each unit remembers its element's index, so
 * getStateJson can later write values back to the right place.
 */
#include "dsp/TrackFxChain.h"

#include "dsp/FxUnitDescriptions.h"

#include <cmath>

namespace hxv
{
namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

std::shared_ptr<TrackFxChain> buildTrackFxChain (const juce::var& units, double sampleRate, int blockSize)
{
    const auto* elements = units.getArray();

    if (elements == nullptr || elements->isEmpty())
        return nullptr;

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // 0 becomes 512, 32 becomes 64 and 1024 stays.
    const int block = blockSize < 1 ? 512 : juce::jmax (64, blockSize);

    auto chain = std::make_shared<TrackFxChain>();
    chain->sampleRate = rate;
    chain->blockSize = block;
    chain->sourceJson = juce::JSON::toString (units, true, 15);
    chain->midSideScratch.setSize (2, 2 * block);
    chain->units.reserve ((size_t) elements->size());

    for (int i = 0; i < elements->size(); ++i)
    {
        const auto& element = elements->getReference (i);
        const auto type = element.getProperty ("type", {}).toString().trim().toLowerCase();

        if (type.isEmpty())
            continue;

        auto unit = std::make_unique<FxChainUnit>();
        unit->type = type;
        const auto enabled = element.getProperty ("enabled", {});
        // A missing or null "enabled" means on.
        unit->enabled = enabled.isVoid() ? true : (bool) enabled;
        unit->id = element.getProperty ("id", {}).toString();

        // setParameter refuses empty ids, so the unit needs one to be editable. It differs on
        // every build.
        if (unit->id.isEmpty())
            unit->id = juce::Uuid().toString();

        // Position in the source, not in the chain: if element 0 is dropped, element 1 becomes
        // unit 0 but keeps index 1.
        unit->sourceIndex = i;

        const auto parametersVar = element.getProperty ("parameters", {});
        const FxUnitParameters parameters (parametersVar.isObject() ? parametersVar : juce::var());

        // Older chains kept "routing" beside "parameters"; it is read there only when
        // "parameters" has none.
        float routing = parameters.get ("routing", 0.0f);

        if (! parameters.has ("routing") && ! element.getProperty ("routing", {}).isVoid())
            routing = (float) (double) element.getProperty ("routing", {});

        unit->routing.store (Audio::ProcessorBase::roundChoice (std::isfinite (routing) ? routing : 0.0f, 0, 2), relaxed);

        const auto* description = findFxUnitDescription (type);

        if (description == nullptr)
            continue;

        // The unit already carries its type, id, enabled state and routing when the build function
        // receives it.
        auto built = description->build (*description, parameters, *unit, rate, block);

        if (built.processor == nullptr)
            continue;

        unit->processor = std::move (built.processor);
        unit->hasTail = built.hasTail;

        // A disabled unit's tail does not count.
        if (unit->enabled && unit->hasTail)
            chain->hasTailUnit = true;

        chain->units.push_back (std::move (unit));
    }

    if (chain->units.empty())
        return nullptr;

    return chain;
}
} // namespace hxv
