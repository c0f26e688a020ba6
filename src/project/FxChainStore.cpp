/*
 * Converts effect chains between their JSON form and the FX_CHAINS node, where each FX_BUS holds
 * the FX_UNIT nodes of one key in chain order. Reading rebuilds plain objects from the nodes.
 * Writing reduces the given units to the same five keys, compares them with what is stored, and
 * then either edits the nodes in place or replaces them. Lookups take the first bus with a
 * matching key, so a key should be held by one bus. Edits go through the project's undo manager,
 * except the clean-up before a new song.
 */
#include "project/FxChainStore.h"

#include "project/ProjectState.h"

#include "project/FxUnitParameters.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace Project
{
namespace
{
// Keys of the effect-chain JSON the editors, the engine's chain builder and the backend exchange.
namespace Keys
{
const juce::Identifier id{ "id" };
const juce::Identifier type{ "type" };
const juce::Identifier displayName{ "display_name" };
const juce::Identifier displayNameCamel{ "displayName" };
const juce::Identifier enabled{ "enabled" };
const juce::Identifier parameters{ "parameters" };
const juce::Identifier tracks{ "tracks" };
const juce::Identifier audioTracks{ "audio_tracks" };
} // namespace Keys

constexpr const char* busChainKeys[] = { "master", "drums", "bass", "melodic" };
constexpr const char* trackChainPrefix = "track_";
constexpr const char* audioTrackChainPrefix = "audio_track_";

bool isPlainObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

// Reading and normalising both build their units here, so the two sides carry the same keys in the
// same order when setFxChainFromJson compares them as text. The returned var takes over the new
// object by reference count.
juce::var makeUnit (const juce::String& id,
                    const juce::String& type,
                    const juce::String& displayName,
                    bool enabled,
                    const juce::var& parameters)
{
    auto* unit = new juce::DynamicObject();
    unit->setProperty (Keys::id, id);
    unit->setProperty (Keys::type, type);
    unit->setProperty (Keys::displayName, displayName);
    unit->setProperty (Keys::enabled, enabled);
    unit->setProperty (Keys::parameters, parameters);
    return unit;
}

// Gives an invalid tree when the key has no bus or fxChains is itself invalid. Callers can loop
// over that result or search it further, as an invalid tree has no children.
juce::ValueTree findBus (const juce::ValueTree& fxChains, const juce::String& key)
{
    for (const auto& child : fxChains)
        if (child.hasType (IDs::FX_BUS) && child.getProperty (IDs::bus).toString() == key)
            return child;

    return {};
}

juce::Array<juce::var> readChain (const juce::ValueTree& root, const juce::String& busKey)
{
    const auto key = busKey.trim();
    juce::Array<juce::var> units;

    if (key.isEmpty())
        return units;

    for (const auto& unit : findBus (root.getChildWithName (IDs::FX_CHAINS), key))
    {
        if (!unit.hasType (IDs::FX_UNIT))
            continue;

        // A unit stored without an enabled property counts as enabled, the same default
        // normaliseUnit applies to incoming units.
        units.add (makeUnit (unit.getProperty (IDs::id).toString(),
                             unit.getProperty (IDs::type).toString(),
                             unit.getProperty (IDs::displayName).toString(),
                             unit.getProperty (IDs::enabled, true),
                             readFxParameters (unit)));
    }

    return units;
}

juce::ValueTree findUnit (const juce::ValueTree& bus, const juce::String& unitId)
{
    for (const auto& unit : bus)
        if (unit.hasType (IDs::FX_UNIT) && unit.getProperty (IDs::id).toString() == unitId)
            return unit;

    return {};
}

// Compares ids only, not types or values. The child count includes nodes that are not units, so a
// bus holding a foreign child never matches and has its children replaced.
bool sameUnitsInOrder (const juce::ValueTree& bus, const juce::Array<juce::var>& units)
{
    if (bus.getNumChildren() != units.size())
        return false;

    for (int i = 0; i < units.size(); ++i)
        if (! bus.getChild (i).hasType (IDs::FX_UNIT)
            || bus.getChild (i).getProperty (IDs::id).toString() != units.getReference (i)[Keys::id].toString())
            return false;

    return true;
}

/** A normalised unit's five values onto its node (its parameters typed, in its FX_PARAMETERS); an equal value records nothing. */
void writeUnit (juce::ValueTree node, const juce::var& unit, juce::UndoManager* undo)
{
    // Pass a null undo manager only for a node that is not in the tree yet; adding that node
    // afterwards is then the one recorded action.
    node.setProperty (IDs::id, unit[Keys::id], undo);
    node.setProperty (IDs::type, unit[Keys::type], undo);
    node.setProperty (IDs::displayName, unit[Keys::displayName], undo);
    node.setProperty (IDs::enabled, unit[Keys::enabled], undo);
    writeFxParameters (node, unit[Keys::parameters], undo);
}

// One unit as the caller gave it, reduced to the five keys a chain keeps; other keys are dropped.
juce::var normaliseUnit (const juce::var& given)
{
    // A unit given without an id gets a fresh random one on each call, so sending the same text
    // twice does not compare as unchanged.
    auto id = given[Keys::id].toString();

    if (id.isEmpty())
        id = makeRandomHexId();

    // The caller must have checked that the value is an object, because the pointer is used
    // without a test.
    const auto* object = given.getDynamicObject();
    // The snake-case name wins whenever its key is present, even with an empty value; the
    // camel-case one is only the fallback.
    const auto displayName = object->hasProperty (Keys::displayName)
                                 ? given[Keys::displayName].toString()
                                 : given[Keys::displayNameCamel].toString();
    const bool enabled = object->hasProperty (Keys::enabled) ? (bool) given[Keys::enabled] : true;

    // Stereo routing is one of the parameters ("routing"), so it is copied with them.
    auto* parameters = new juce::DynamicObject();

    if (auto* givenParameters = given[Keys::parameters].getDynamicObject())
        for (const auto& entry : givenParameters->getProperties())
            parameters->setProperty (entry.name, entry.value);

    return makeUnit (id, given[Keys::type].toString(), displayName, enabled, parameters);
}
} // namespace

//==============================================================================
juce::String FxChainStore::fxBusToJson (const juce::String& busKey) const
{
    return util::toJson (readChain (project.tree, busKey), false);
}

juce::String FxChainStore::getTrackIndexFxChainJson (int trackIndex) const
{
    return trackIndex < 0 ? juce::String ("[]") : fxBusToJson (makeTrackId (trackIndex));
}

void FxChainStore::releaseTrackChainsForNewSong()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto fxChains = project.tree.getChildWithName (IDs::FX_CHAINS);

    if (!fxChains.isValid())
        return;

    for (const auto& node : project.getMixerNode())
    {
        if (!node.hasType (IDs::TRACK))
            continue;

        auto bus = findBus (fxChains, makeTrackId (node.getProperty (IDs::index, -1)));

        if (!bus.isValid())
            continue;

        const int audioTrackId = node.getProperty (IDs::audioTrackId, -1);

        // An audio track's positional chain is kept only if the track has no units under its own
        // id, matching getTrackFxChainJson, which prefers the id's chain. For index 3 and audio
        // track id 7, "track_3" becomes "audio_track_7"; if that chain already has units,
        // "track_3" is removed instead.
        if (isAudioTrack (node) && audioTrackId > 0 && readChain (project.tree, makeAudioTrackId (audioTrackId)).isEmpty())
        {
            // A bus without units may still sit under the id's key. It goes first, or findBus
            // could return it in place of the renamed one.
            if (auto own = findBus (fxChains, makeAudioTrackId (audioTrackId)); own.isValid())
                fxChains.removeChild (own, nullptr);

            bus.setProperty (IDs::bus, makeAudioTrackId (audioTrackId), nullptr);
        }
        else
        {
            fxChains.removeChild (bus, nullptr);
        }
    }
}

juce::String FxChainStore::getTrackFxChainJson (int audioTrackId, int trackIndex) const
{
    if (audioTrackId > 0)
    {
        const auto audioChain = readChain (project.tree, makeAudioTrackId (audioTrackId));

        if (!audioChain.isEmpty())
            return util::toJson (audioChain, false);
    }

    return getTrackIndexFxChainJson (trackIndex);
}

juce::String FxChainStore::fxChainsToJson() const
{
    auto* all = new juce::DynamicObject();
    juce::var result (all);

    // These four keys are written even when their chain is empty, whereas the track groups below
    // appear only if they hold a chain.
    for (auto* key : busChainKeys)
        all->setProperty (key, readChain (project.tree, key));

    auto* trackChains = new juce::DynamicObject();
    auto* audioTrackChains = new juce::DynamicObject();
    // The holders own the two objects, so a group that is left out of the result is still freed.
    juce::var trackChainsHolder (trackChains), audioTrackChainsHolder (audioTrackChains);

    for (const auto& bus : project.tree.getChildWithName (IDs::FX_CHAINS))
    {
        if (!bus.hasType (IDs::FX_BUS))
            continue;

        const auto key = bus.getProperty (IDs::bus).toString();
        juce::DynamicObject* target = nullptr;
        juce::String number;

        // The rest of the key after the prefix becomes the property name: "audio_track_7" is
        // stored as "7" in the audio group, "track_3" as "3" in the other.
        if (key.startsWith (audioTrackChainPrefix))
        {
            target = audioTrackChains;
            number = key.substring ((int) strlen (audioTrackChainPrefix));
        }
        else if (key.startsWith (trackChainPrefix))
        {
            target = trackChains;
            number = key.substring ((int) strlen (trackChainPrefix));
        }

        // A key that is there twice gives the chain of its first bus.
        if (target == nullptr || number.isEmpty() || target->hasProperty (number))
            continue;

        const auto chain = readChain (project.tree, key);

        if (!chain.isEmpty())
            target->setProperty (number, chain);
    }

    if (!trackChains->getProperties().isEmpty())
        all->setProperty (Keys::tracks, trackChainsHolder);

    if (!audioTrackChains->getProperties().isEmpty())
        all->setProperty (Keys::audioTracks, audioTrackChainsHolder);

    return util::toJson (result, false);
}

juce::ValueTree FxChainStore::getOrCreateFxChains()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto fxChains = project.tree.getOrCreateChildWithName (IDs::FX_CHAINS, &project.undoManager);

    return fxChains;
}

void FxChainStore::setFxChainFromJson (const juce::String& busKey, const juce::String& chainJson, bool newStep)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto key = busKey.trim();

    if (key.isEmpty())
        return;

    // Text that does not parse, or is not an array, is an empty chain.
    juce::Array<juce::var> units;
    const auto parsed = util::parseJson (chainJson);

    if (auto* given = parsed.getArray())
        for (const auto& element : *given)
            if (isPlainObject (element))
                units.add (normaliseUnit (element));

    // The stored chain also goes through text and back, so its numbers have the types a parser
    // gives, like those of the incoming chain. Comparing the tree's own values could report a
    // difference in type alone.
    const auto current = util::parseJson (fxBusToJson (key));

    if (util::toJson (units, true) == util::toJson (current, true))
        return;

    auto fxChains = getOrCreateFxChains();
    auto bus = findBus (fxChains, key);

    // An empty chain is stored as no bus at all, so fxChainsToJson and the fallback to the MIDI
    // track's chain see nothing there.
    if (units.isEmpty())
    {
        if (bus.isValid())
        {
            if (newStep)
                project.undoManager.beginNewTransaction ("Update FX Chain");

            fxChains.removeChild (bus, &project.undoManager);
        }
        return;
    }

    if (newStep)
        project.undoManager.beginNewTransaction ("Update FX Chain");

    // The same units in the same order change in place, so that a parameter edit reaches the
    // running unit instead of rebuilding its chain.
    if (bus.isValid() && sameUnitsInOrder (bus, units))
    {
        for (int i = 0; i < units.size(); ++i)
            writeUnit (bus.getChild (i), units.getReference (i), &project.undoManager);

        return;
    }

    if (bus.isValid())
    {
        bus.removeAllChildren (&project.undoManager);
    }
    else
    {
        // The key is set before the bus joins the tree, so whoever listens to the tree never sees
        // a bus without one, and undo removes the bus in one action.
        bus = juce::ValueTree (IDs::FX_BUS);
        bus.setProperty (IDs::bus, key, nullptr);
        fxChains.appendChild (bus, &project.undoManager);
    }

    for (const auto& unit : units)
    {
        juce::ValueTree node (IDs::FX_UNIT);
        // Filled while detached for the same reason: the append brings in a complete unit with its
        // parameters.
        writeUnit (node, unit, nullptr);
        bus.appendChild (node, &project.undoManager);
    }
}

bool FxChainStore::setFxUnitParameter (const juce::String& busKey, const juce::String& unitId,
                                       const juce::String& parameterId, float value, bool newStep)
{
    // Refuses NaN and infinity before the lookup, so a bad value neither opens an undo step nor
    // reaches the tree.
    if (unitId.isEmpty() || parameterId.isEmpty() || ! std::isfinite (value))
        return false;

    auto unit = findUnit (findBus (project.tree.getChildWithName (IDs::FX_CHAINS), busKey.trim()), unitId);

    if (! unit.isValid())
        return false;

    // A knob step changes one typed value, so the engine side hears just that parameter.
    const juce::Identifier key (parameterId);

    // An unchanged value counts as success without opening a step. Both sides are compared as
    // doubles: a held 0.5 equals 0.5f, but a 0.1 parsed from JSON differs from 0.1f, which widens
    // to about 0.1000000015, so that write goes through.
    if (const auto* held = unit.getChildWithName (IDs::FX_PARAMETERS).getPropertyPointer (key);
        held != nullptr && (double) *held == (double) value)
        return true;

    if (newStep)
        project.undoManager.beginNewTransaction ("Update FX Chain");

    return setFxParameter (unit, key, (double) value, &project.undoManager);
}
} // namespace Project
