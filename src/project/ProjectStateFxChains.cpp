/*
 * Keeps the effect chains of buses and tracks in the project tree and exchanges them as JSON. A
 * chain is a bus node found by its key, with one child per unit, and a unit's parameters are kept
 * as JSON text in a single property. Incoming chains are normalised, compared with what is stored
 * and written only if they differ, in place where the units match and by rebuilding otherwise.
 * Undo steps are named after what changed, and each such name goes into a shared list so that
 * isFxChainStepName can recognise it later.
 */
#include "project/ProjectState.h"

#include "project/FxChainSteps.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

#include <cmath>
#include <map>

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
// Accepted when a chain is read in, but makeUnit always writes the underscore form.
const juce::Identifier displayNameCamel{ "displayName" };
const juce::Identifier enabled{ "enabled" };
const juce::Identifier parameters{ "parameters" };
const juce::Identifier tracks{ "tracks" };
const juce::Identifier audioTracks{ "audio_tracks" };
} // namespace Keys

// These chains appear in fxChainsToJson even when they are empty, unlike the chains of tracks.
constexpr const char* busChainKeys[] = { "master", "drums", "bass", "melodic" };
constexpr const char* trackChainPrefix = "track_";
constexpr const char* audioTrackChainPrefix = "audio_track_";

bool isPlainObject (const juce::var& value) { return value.getDynamicObject() != nullptr; }

// Gives an object in every case, empty for missing or unusable text, so callers can use
// getDynamicObject without a null check. The object is new on each call, and changing it does not
// touch the tree.
juce::var parseParameters (const juce::String& text)
{
    if (text.isNotEmpty())
    {
        auto parsed = util::parseJson (text);

        if (isPlainObject (parsed))
            return parsed;
    }

    return new juce::DynamicObject();
}

// Both stored and incoming units are built here, with the same keys in the same order, which lets
// chains be compared as JSON text.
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

// A unit without a display name goes by its type.
juce::String unitName (const juce::var& unit)
{
    const auto name = unit[Keys::displayName].toString();
    return name.isNotEmpty() ? name : unit[Keys::type].toString();
}

/** "drive_db" reads "Drive", "low_gain" "Low Gain". */
juce::String parameterName (const juce::String& parameterId)
{
    auto words = juce::StringArray::fromTokens (parameterId, "_", {});

    // The unit of measure is dropped only when another word remains, so "attack_ms" reads "Attack"
    // while "ms" alone reads "Ms".
    if (words.size() > 1 && juce::StringArray { "db", "ms", "hz", "khz", "pct", "percent", "sec", "s" }.contains (words[words.size() - 1], true))
        words.remove (words.size() - 1);

    // Only the first letter changes; the rest of a word keeps its case.
    for (auto& word : words)
        word = word.substring (0, 1).toUpperCase() + word.substring (1);

    return words.joinIntoString (" ");
}

/** The ids of a chain's units in order. */
juce::StringArray unitIds (const juce::Array<juce::var>& units)
{
    juce::StringArray ids;

    for (const auto& unit : units)
        ids.add (unit[Keys::id].toString());

    return ids;
}

/** The names every FX chain step was given, so that a step can be told for one by its name. */
juce::StringArray& fxStepNames()
{
    // One list for the whole process, shared by all projects. It starts with the general name and
    // grows by each new name a step receives.
    static juce::StringArray names { "Update FX Chain" };
    return names;
}

// Step names must pass through here on their way to beginNewTransaction, or isFxChainStepName will
// not know them.
juce::String recordedFxStepName (const juce::String& name)
{
    fxStepNames().addIfNotAlreadyThere (name);
    return name;
}

// The first bus with the key wins. An invalid fxChains node has no children and gives an invalid
// result, so callers need not check it first.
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

    // A missing bus gives an empty chain, the same as a bus without units.
    for (const auto& unit : findBus (root.getChildWithName (IDs::FX_CHAINS), key))
    {
        if (!unit.hasType (IDs::FX_UNIT))
            continue;

        // A unit with no enabled property counts as switched on.
        units.add (makeUnit (unit.getProperty (IDs::id).toString(),
                             unit.getProperty (IDs::type).toString(),
                             unit.getProperty (IDs::displayName).toString(),
                             unit.getProperty (IDs::enabled, true),
                             parseParameters (unit.getProperty (IDs::parameters).toString())));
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

// True means that child i of the bus belongs to unit i of the list, which the in-place update
// relies on. Children of other types count too, so a bus that contains one is rebuilt.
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

/** A normalised unit's five values onto its node; an equal value records nothing. */
void writeUnit (juce::ValueTree node, const juce::var& unit, juce::UndoManager* undo)
{
    node.setProperty (IDs::id, unit[Keys::id], undo);
    node.setProperty (IDs::type, unit[Keys::type], undo);
    node.setProperty (IDs::displayName, unit[Keys::displayName], undo);
    node.setProperty (IDs::enabled, unit[Keys::enabled], undo);
    // All parameters share one property, so changing one of them records the whole text anew.
    node.setProperty (IDs::parameters, util::toJson (unit[Keys::parameters], true), undo);
}

// One unit as the caller gave it, reduced to the five keys a chain keeps; other keys are dropped.
juce::var normaliseUnit (const juce::var& given)
{
    // The value given must be an object, since it is used below without a null check;
    // setFxChainFromJson filters out everything else.
    auto id = given[Keys::id].toString();

    // A unit without an id gets a fresh one on each call, so sending the same chain again without
    // ids counts as a change.
    if (id.isEmpty())
        id = makeRandomHexId();

    const auto* object = given.getDynamicObject();
    // The underscore key wins whenever it is present, even with an empty value.
    const auto displayName = object->hasProperty (Keys::displayName)
                                 ? given[Keys::displayName].toString()
                                 : given[Keys::displayNameCamel].toString();
    const bool enabled = object->hasProperty (Keys::enabled) ? (bool) given[Keys::enabled] : true;

    // Stereo routing is one of the parameters ("routing"), so it is copied with them.
    auto* parameters = new juce::DynamicObject();

    // The entries go into a new object, so adding or replacing one later does not alter the
    // caller's. Parameters that are not an object leave it empty.
    if (auto* givenParameters = given[Keys::parameters].getDynamicObject())
        for (const auto& entry : givenParameters->getProperties())
            parameters->setProperty (entry.name, entry.value);

    return makeUnit (id, given[Keys::type].toString(), displayName, enabled, parameters);
}
} // namespace

//==============================================================================
juce::String ProjectState::fxBusToJson (const juce::String& busKey) const
{
    return util::toJson (readChain (tree, busKey), false);
}

juce::String ProjectState::getBusFxChainJson (const juce::String& busKey) const
{
    return fxBusToJson (busKey);
}

juce::String ProjectState::getTrackIndexFxChainJson (int trackIndex) const
{
    // A negative index means no track and gives an empty array without a lookup.
    return trackIndex < 0 ? juce::String ("[]") : fxBusToJson (makeTrackId (trackIndex));
}

void ProjectState::releaseTrackChainsForNewSong()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto fxChains = tree.getChildWithName (IDs::FX_CHAINS);

    if (!fxChains.isValid())
        return;

    // Chains stored under a track's index are cleared or moved to the track's audio id. The loop
    // walks the mixer and not the bus list, so removing buses does not upset it. No undo manager
    // is passed, so these changes cannot be undone.
    for (const auto& node : getMixerNode())
    {
        if (!node.hasType (IDs::TRACK))
            continue;

        auto bus = findBus (fxChains, makeTrackId (node.getProperty (IDs::index, -1)));

        if (!bus.isValid())
            continue;

        const int audioTrackId = node.getProperty (IDs::audioTrackId, -1);

        // The chain under the index is kept only for an audio track with a positive id whose own
        // chain is empty; an existing chain under that id takes precedence.
        if (isAudioTrack (node) && audioTrackId > 0 && readChain (tree, makeAudioTrackId (audioTrackId)).isEmpty())
        {
            // The audio id can have a bus without units. It has to go first, or findBus would keep
            // returning that empty bus instead of the one about to take over its key.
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

juce::String ProjectState::getTrackFxChainJson (int audioTrackId, int trackIndex) const
{
    if (audioTrackId > 0)
    {
        // The chain under the audio id comes first, and the one under the track index serves only
        // if the former is empty.
        const auto audioChain = readChain (tree, makeAudioTrackId (audioTrackId));

        if (!audioChain.isEmpty())
            return util::toJson (audioChain, false);
    }

    return getTrackIndexFxChainJson (trackIndex);
}

juce::String ProjectState::fxChainsToJson() const
{
    auto* all = new juce::DynamicObject();
    // The var holds a reference to the object, which keeps the raw pointer valid until the text is
    // made.
    juce::var result (all);

    for (auto* key : busChainKeys)
        all->setProperty (key, readChain (tree, key));

    auto* trackChains = new juce::DynamicObject();
    auto* audioTrackChains = new juce::DynamicObject();
    // These two need holders of their own, because an object without entries is never attached to
    // the result and would otherwise not be released.
    juce::var trackChainsHolder (trackChains), audioTrackChainsHolder (audioTrackChains);

    for (const auto& bus : tree.getChildWithName (IDs::FX_CHAINS))
    {
        if (!bus.hasType (IDs::FX_BUS))
            continue;

        const auto key = bus.getProperty (IDs::bus).toString();
        juce::DynamicObject* target = nullptr;
        juce::String number;

        // The prefix picks the group and the remainder becomes the key in it: "audio_track_7" goes
        // under audio_tracks as "7" and "track_3" under tracks as "3". Keys with neither prefix
        // are skipped.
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

        const auto chain = readChain (tree, key);

        // Empty track chains are left out, and so is a whole group without entries.
        if (!chain.isEmpty())
            target->setProperty (number, chain);
    }

    if (!trackChains->getProperties().isEmpty())
        all->setProperty (Keys::tracks, trackChainsHolder);

    if (!audioTrackChains->getProperties().isEmpty())
        all->setProperty (Keys::audioTracks, audioTrackChainsHolder);

    return util::toJson (result, false);
}

juce::ValueTree ProjectState::getOrCreateFxChains()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto fxChains = tree.getOrCreateChildWithName (IDs::FX_CHAINS, &undoManager);

    return fxChains;
}

// Compares the exact text with the names recorded so far.
bool isFxChainStepName (const juce::String& stepName) { return fxStepNames().contains (stepName); }

namespace
{
/** What a chain's owner is called in step names: the track's name, or the bus's. */
juce::String fxChainOwnerName (const ProjectState& project, const juce::String& key)
{
    static const std::map<juce::String, juce::String> buses{
        { "master", "Master" }, { "drums", "Drums Bus" }, { "bass", "Bass Bus" }, { "melodic", "Melodic Bus" }
    };

    // The fixed buses are settled first, as they have no track to take a name from.
    if (const auto it = buses.find (key); it != buses.end())
        return it->second;

    juce::ValueTree track;
    juce::String fallback;

    if (key.startsWith (audioTrackChainPrefix))
    {
        track = project.getTrackByAudioTrackId (key.substring ((int) strlen (audioTrackChainPrefix)).getIntValue());
        fallback = "Audio Track";
    }
    else if (key.startsWith (trackChainPrefix))
    {
        const int index = key.substring ((int) strlen (trackChainPrefix)).getIntValue();
        track = project.getTrack (index);
        // People count tracks from 1, so "track_2" without a name reads "Track 3".
        fallback = "Track " + juce::String (index + 1);
    }

    const auto name = track.getProperty (IDs::name).toString().trim();
    // The track's own name comes first, then the fallback, and the bare key for anything else.
    return name.isNotEmpty() ? name : (fallback.isNotEmpty() ? fallback : key);
}

/** A chain's step named for what changed between the two lists of units. */
juce::String fxChainStepName (const ProjectState& project, const juce::String& key, const juce::Array<juce::var>& before,
                              const juce::Array<juce::var>& after)
{
    // Compares the ids first, to tell an added, removed or reordered unit from a changed one.
    // Whatever fits none of the cases keeps the general name.
    const auto was = unitIds (before), now = unitIds (after);
    juce::String name = "Update FX Chain";

    // One unit more or one fewer, the others as they were.
    const auto oneApart = [] (const juce::StringArray& longer, const juce::StringArray& shorter)
    {
        // Leaves out one id after another until the lists agree. For a, b, c against a, c it
        // returns 1, the place of the extra unit in the longer list; -1 means that more than one
        // thing changed.
        for (int i = 0; i < longer.size(); ++i)
        {
            auto without = longer;
            without.remove (i);

            if (without == shorter)
                return i;
        }

        return -1;
    };

    if (now.size() == was.size() + 1)
    {
        // The index refers to the longer list, which is the new one for an added unit and the old
        // one for a removed unit.
        if (const int added = oneApart (now, was); added >= 0)
            name = "Add " + unitName (after.getReference (added));
    }
    else if (now.size() + 1 == was.size())
    {
        if (const int removed = oneApart (was, now); removed >= 0)
            name = "Remove " + unitName (before.getReference (removed));
    }
    else if (now == was)
    {
        int changed = -1;

        for (int i = 0; i < after.size(); ++i)
        {
            if (util::toJson (before.getReference (i), true) == util::toJson (after.getReference (i), true))
                continue;

            // With a second changed unit no single name fits, so the general one is used.
            if (changed >= 0)
                return recordedFxStepName (name);

            changed = i;
        }

        if (changed >= 0)
        {
            const auto& old = before.getReference (changed);
            const auto& unit = after.getReference (changed);
            const auto oldParameters = util::toJson (old[Keys::parameters], true);
            const auto newParameters = util::toJson (unit[Keys::parameters], true);

            // Named as a switch only if the parameters stayed the same. If both changed, neither
            // branch applies and the general name remains.
            if ((bool) old[Keys::enabled] != (bool) unit[Keys::enabled] && oldParameters == newParameters)
                name = ((bool) unit[Keys::enabled] ? "Enable " : "Bypass ") + unitName (unit);
            else if ((bool) old[Keys::enabled] == (bool) unit[Keys::enabled])
            {
                // Parameters that are new or have a new value. Removed ones are not counted, so a
                // pure removal gives an empty list and the name "Change" with the unit's name.
                juce::StringArray moved;

                if (auto* object = unit[Keys::parameters].getDynamicObject())
                    for (const auto& property : object->getProperties())
                        if (! old[Keys::parameters].hasProperty (property.name)
                            || old[Keys::parameters][property.name] != property.value)
                            moved.add (property.name.toString());

                // With only "drive_db" changed on the drums chain, the step is called "Drive on
                // Drums Bus".
                name = moved.size() == 1 ? parameterName (moved[0]) + " on " + fxChainOwnerName (project, key)
                                         : "Change " + unitName (unit);
            }
        }
    }
    else if (now.size() == was.size())
    {
        auto sortedWas = was, sortedNow = now;
        sortedWas.sort (false);
        sortedNow.sort (false);

        // The same ids once sorted means that only the order changed; a replaced unit fails this
        // test.
        if (sortedWas == sortedNow)
            name = "Reorder FX on " + fxChainOwnerName (project, key);
    }

    return recordedFxStepName (name);
}
} // namespace

void ProjectState::setFxChainFromJson (const juce::String& busKey, const juce::String& chainJson, bool newStep)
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

    // Read back through text, as the given chain was, so that both sides of the comparison have
    // been through the parser.
    const auto current = util::parseJson (fxBusToJson (key));

    // An equal chain leaves the tree alone and opens no undo step.
    if (util::toJson (units, true) == util::toJson (current, true))
        return;

    // Called only when a step is opened, because building the name also records it. The lists it
    // compares were read before the tree changes.
    const auto stepName = [&]
    {
        juce::Array<juce::var> before;

        if (const auto* list = current.getArray())
            before = *list;

        return fxChainStepName (*this, key, before, units);
    };

    auto fxChains = getOrCreateFxChains();
    auto bus = findBus (fxChains, key);

    // An empty chain is stored as no bus at all, which readChain reads the same way.
    if (units.isEmpty())
    {
        if (bus.isValid())
        {
            // Without a new step the change joins the open transaction, so a run of small changes
            // can be undone together.
            if (newStep)
                undoManager.beginNewTransaction (stepName());

            fxChains.removeChild (bus, &undoManager);
        }
        return;
    }

    if (newStep)
        undoManager.beginNewTransaction (stepName());

    // The same units in the same order change in place, so that a parameter edit reaches the
    // running unit instead of rebuilding its chain.
    if (bus.isValid() && sameUnitsInOrder (bus, units))
    {
        for (int i = 0; i < units.size(); ++i)
            writeUnit (bus.getChild (i), units.getReference (i), &undoManager);

        return;
    }

    if (bus.isValid())
    {
        // The bus node itself stays in place with its key, and just its units are replaced.
        bus.removeAllChildren (&undoManager);
    }
    else
    {
        // The key is set while the node is detached, so that the recorded append brings in a bus
        // that can already be found.
        bus = juce::ValueTree (IDs::FX_BUS);
        bus.setProperty (IDs::bus, key, nullptr);
        fxChains.appendChild (bus, &undoManager);
    }

    for (const auto& unit : units)
    {
        juce::ValueTree node (IDs::FX_UNIT);
        // Written before the append for the same reason: the unit enters the tree complete, and
        // undo needs to remove one node only.
        writeUnit (node, unit, nullptr);
        bus.appendChild (node, &undoManager);
    }
}

bool ProjectState::setFxUnitParameter (const juce::String& busKey, const juce::String& unitId,
                                       const juce::String& parameterId, float value, bool newStep)
{
    // NaN and infinity are refused before anything is looked up or changed.
    if (unitId.isEmpty() || parameterId.isEmpty() || ! std::isfinite (value))
        return false;

    auto unit = findUnit (findBus (tree.getChildWithName (IDs::FX_CHAINS), busKey.trim()), unitId);

    if (! unit.isValid())
        return false;

    auto parameters = parseParameters (unit.getProperty (IDs::parameters).toString());
    const auto* object = parameters.getDynamicObject();
    const juce::Identifier key (parameterId);

    // A value that is already there counts as success and opens no step. The presence test matters
    // because a missing parameter reads as 0, and setting it to 0 must still write it.
    if (object->hasProperty (key) && (double) object->getProperty (key) == (double) value)
        return true;

    parameters.getDynamicObject()->setProperty (key, (double) value);

    // Built the same way as the name fxChainStepName gives to a single changed parameter, so both
    // routes read alike in the undo history.
    if (newStep)
        undoManager.beginNewTransaction (
            recordedFxStepName (parameterName (parameterId) + " on " + fxChainOwnerName (*this, busKey.trim())));

    // The unit's node stays where it is and its other parameters are written back with the new
    // one, so the chain is not rebuilt.
    unit.setProperty (IDs::parameters, util::toJson (parameters, true), &undoManager);
    return true;
}
} // namespace Project
