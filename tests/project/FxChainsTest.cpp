/*
 * Writes FX chains as JSON text through setFxChainFromJson, reads them back through fxBusToJson,
 * and checks the state tree and the undo manager along the way. A chain lives under a bus key such
 * as "drums", "track_5" or "audio_track_7", as a bus node in the FX_CHAINS container with one node
 * for each unit and a child node for that unit's parameters. Tests that ask whether an edit
 * recorded anything call settle first, so that canUndo and dirty speak only of the edit that
 * follows. The later tests cover the edits that work on existing nodes, and the chains that must
 * follow their audio track when a new song arrives.
 */
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "util/Json.h"

#include "ProjectTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace IDs = Project::IDs;

// The first unit carries a "routing" and a "colour" beside its known fields, which must not come
// back, and another "routing" inside its parameters, which must. The second unit has no "enabled",
// so it shows the default.
const char* const twoUnits = R"([
  {"id": "eq1", "type": "eq", "display_name": "Tone", "enabled": false,
   "parameters": {"gain": -3.5, "routing": 2}, "routing": 1, "colour": "red"},
  {"id": "comp1", "type": "compressor", "display_name": "Glue", "parameters": {"ratio": 4}}
])";

using projecttest::settle;

// Parsing the text again lets a test index units and fields without depending on the spacing of
// the JSON.
juce::var chainOf (const Project::ProjectState& state, const juce::String& key)
{
    return util::parseJson (state.getFxChains().fxBusToJson (key));
}

// Generated ids are 32 lower-case hex digits. Dashes, braces or capitals fail, so a change to
// another id format shows up here.
bool isHexId (const juce::String& id) { return id.length() == 32 && id.containsOnly ("0123456789abcdef"); }

// Gives the keys in the order the object holds them, so a comparison with a vector checks the
// order as well as the set. A value that is no object gives an empty vector.
std::vector<juce::String> keysOf (const juce::var& object)
{
    std::vector<juce::String> keys;

    if (auto* dynamic = object.getDynamicObject())
        for (const auto& entry : dynamic->getProperties())
            keys.push_back (entry.name.toString());

    return keys;
}

TEST (FxChains, UnitsAreStoredNormalisedAndReadBack)
{
    Project::ProjectState state;
    state.getFxChains().setFxChainFromJson ("drums", twoUnits);
    EXPECT_EQ (state.undoManager.getUndoDescription(), "Update FX Chain");

    const auto chain = chainOf (state, "drums");
    ASSERT_EQ (chain.size(), 2);
    // The full list proves two things at once: the fields come out in a fixed order, and the
    // unit's own "routing" and "colour" were dropped.
    EXPECT_EQ (keysOf (chain[0]),
               (std::vector<juce::String>{ "id", "type", "display_name", "enabled", "parameters" }));
    EXPECT_EQ (chain[0]["id"].toString(), "eq1");
    EXPECT_EQ (chain[0]["display_name"].toString(), "Tone");
    EXPECT_FALSE ((bool) chain[0]["enabled"]);
    EXPECT_TRUE ((bool) chain[1]["enabled"]);
    EXPECT_DOUBLE_EQ ((double) chain[0]["parameters"]["gain"], -3.5);
    EXPECT_EQ ((int) chain[0]["parameters"]["routing"], 2); // routing travels as a parameter
    EXPECT_EQ ((int) chain[1]["parameters"]["ratio"], 4);

    const auto unit = state.tree.getChildWithName (IDs::FX_CHAINS).getChild (0).getChild (0);
    ASSERT_TRUE (unit.hasType (IDs::FX_UNIT));
    // The parameters are not among these properties because they sit in a child node, so exactly
    // four remain, in this order.
    const juce::Identifier order[] = { IDs::id, IDs::type, IDs::displayName, IDs::enabled };
    ASSERT_EQ (unit.getNumProperties(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (unit.getPropertyName (i), order[i]);

    // The knob values are typed values of their own node, not a text to parse.
    const auto parameters = unit.getChildWithName (IDs::FX_PARAMETERS);
    ASSERT_EQ (unit.getNumChildren(), 1);
    ASSERT_EQ (parameters.getNumProperties(), 2);
    // The number types of the JSON survive: -3.5 is stored as a double and 2 as an int, not both
    // as doubles or as text.
    EXPECT_TRUE (parameters["gain"].isDouble());
    EXPECT_TRUE (parameters["routing"].isInt());
    EXPECT_EQ (parameters.getPropertyName (0).toString(), "gain");

    // One undo takes the whole chain away and leaves nothing more to undo, so bus, units and
    // parameters all went in as a single step.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_EQ (state.getFxChains().fxBusToJson ("drums"), "[]");
    EXPECT_FALSE (state.undoManager.canUndo());
}

TEST (FxChains, WritingTheChainThatWasReadChangesNothing)
{
    Project::ProjectState state;
    state.getFxChains().setFxChainFromJson ("master", twoUnits);
    settle (state);

    // The incoming text is a full chain, yet it equals what is stored, so it must neither mark the
    // project dirty nor leave an empty undo step.
    state.getFxChains().setFxChainFromJson ("master", state.getFxChains().fxBusToJson ("master"));
    EXPECT_FALSE (state.undoManager.canUndo());
    EXPECT_FALSE (state.dirty);

    // After a save and an open every property is text; the chain must still compare equal.
    testsupport::TempFolder folder;
    const auto file = folder.getChildFile ("fx.hxv");
    ASSERT_TRUE (state.getFile().saveToFile (file));
    Project::ProjectState loaded;
    ASSERT_TRUE (loaded.getFile().loadFromFile (file));
    EXPECT_EQ (loaded.getFxChains().fxBusToJson ("master"), state.getFxChains().fxBusToJson ("master"));

    loaded.getFxChains().setFxChainFromJson ("master", loaded.getFxChains().fxBusToJson ("master"));
    EXPECT_FALSE (loaded.undoManager.canUndo());
    EXPECT_FALSE (loaded.dirty);
}

TEST (FxChains, UnitsWithoutIdsGetFreshIdsEveryTime)
{
    Project::ProjectState state;
    // A missing id and an empty one are treated alike: both units get a generated id.
    const auto text = R"([{"type": "reverb"}, {"type": "delay", "id": ""}])";
    state.getFxChains().setFxChainFromJson ("bass", text);
    const auto first = chainOf (state, "bass");
    ASSERT_EQ (first.size(), 2);
    EXPECT_TRUE (isHexId (first[0]["id"]));
    EXPECT_TRUE (isHexId (first[1]["id"]));
    EXPECT_NE (first[0]["id"].toString(), first[1]["id"].toString());

    settle (state);
    state.getFxChains().setFxChainFromJson ("bass", text);
    // Writing the same text again is a real change here, because units without ids get new ones on
    // each write. Only text that carries its ids, as fxBusToJson gives it, can be written back
    // without a step.
    EXPECT_TRUE (state.undoManager.canUndo());
    EXPECT_NE (chainOf (state, "bass")[0]["id"].toString(), first[0]["id"].toString());
}

TEST (FxChains, UnitFieldsTakeTheirDefaults)
{
    struct UnitCase
    {
        const char* label;
        const char* unitJson;
        const char* displayName;
        bool enabled;
        const char* parameters;
    };
    // When both spellings of the name are present, "display_name" wins over "displayName".
    // Parameters that are an array or a number are replaced by an empty object, and the unit
    // itself is kept.
    const UnitCase cases[] = {
        { "camel-case name", R"({"id": "a", "displayName": "Camel"})", "Camel", true, "{}" },
        { "both names",
          R"({"id": "a", "displayName": "Camel", "display_name": "Snake"})",
          "Snake",
          true,
          "{}" },
        { "no enabled key", R"({"id": "a", "enabled": true})", "", true, "{}" },
        { "disabled", R"({"id": "a", "enabled": false})", "", false, "{}" },
        { "parameters as an array", R"({"id": "a", "parameters": [1, 2]})", "", true, "{}" },
        { "parameters as a number", R"({"id": "a", "parameters": 3})", "", true, "{}" },
        { "parameters kept as given",
          R"({"id": "a", "parameters": {"mix": 0.25, "mode": "wide"}})",
          "",
          true,
          R"({"mix": 0.25, "mode": "wide"})" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        Project::ProjectState state;
        // Each unit is followed by a number, a string and a null. These entries are no objects and
        // must be skipped, which is why the chain is expected to hold one unit and not four.
        state.getFxChains().setFxChainFromJson ("melodic", juce::String ("[") + c.unitJson + ", 5, \"text\", null]");
        const auto chain = chainOf (state, "melodic");
        ASSERT_EQ (chain.size(), 1);
        EXPECT_EQ (chain[0]["display_name"].toString(), c.displayName);
        EXPECT_EQ ((bool) chain[0]["enabled"], c.enabled);
        // This compares the text itself, so the order of the parameters and the types of their
        // values must be as they were given.
        EXPECT_EQ (util::toJson (chain[0]["parameters"]), c.parameters);
    }
}

TEST (FxChains, EmptyOrBadTextRemovesAChainInOneStep)
{
    // An empty array, text that does not parse and an object in place of an array all count as a
    // chain with no units. Bad text therefore clears the stored chain; it does not leave the old
    // one standing.
    for (auto* text : { "[]", "not json", "{\"id\": \"a\"}" })
    {
        SCOPED_TRACE (text);
        Project::ProjectState state;
        state.getFxChains().setFxChainFromJson ("drums", twoUnits);
        settle (state);

        state.getFxChains().setFxChainFromJson ("drums", text);
        EXPECT_EQ (state.getFxChains().fxBusToJson ("drums"), "[]");
        // The bus node itself goes, so that no empty bus is left in the container.
        EXPECT_EQ (state.tree.getChildWithName (IDs::FX_CHAINS).getNumChildren(), 0);
        EXPECT_EQ (state.undoManager.getUndoDescription(), "Update FX Chain");

        // The removal is one step, and its undo brings back both units together.
        ASSERT_TRUE (state.undoManager.undo());
        EXPECT_EQ (chainOf (state, "drums").size(), 2);
        EXPECT_FALSE (state.undoManager.canUndo());
    }

    Project::ProjectState state;
    // Clearing a chain that does not exist is no change, so nothing is recorded.
    state.getFxChains().setFxChainFromJson ("drums", "[]");
    EXPECT_FALSE (state.dirty);
    EXPECT_FALSE (state.undoManager.canUndo());
}

TEST (FxChains, KeysAreTrimmedAndCaseSensitive)
{
    Project::ProjectState state;
    // The key is trimmed when writing and when reading, so "  drums ", " drums" and "drums" all
    // name one chain. Case is kept, which makes "Drums" a different key with no chain.
    state.getFxChains().setFxChainFromJson ("  drums ", twoUnits);
    EXPECT_EQ (chainOf (state, "drums").size(), 2);
    EXPECT_EQ (chainOf (state, " drums").size(), 2);
    EXPECT_EQ (state.getFxChains().fxBusToJson ("drums"), state.getFxChains().fxBusToJson ("drums"));
    EXPECT_EQ (state.getFxChains().fxBusToJson ("Drums"), "[]");

    settle (state);
    // A key of nothing but spaces is refused, and the refusal leaves the project as it was.
    state.getFxChains().setFxChainFromJson ("   ", twoUnits);
    EXPECT_EQ (state.getFxChains().fxBusToJson (""), "[]");
    EXPECT_FALSE (state.dirty);
}

TEST (FxChains, StoredParametersThatAreNoObjectReadAsEmpty)
{
    Project::ProjectState state;
    state.getFxChains().setFxChainFromJson ("master", R"([{"id": "a", "type": "gain"}, {"id": "b", "type": "gain"}])");
    // A ValueTree is a handle to a shared node, so the edits made through this variable change the
    // project's own tree.
    auto bus = state.tree.getChildWithName (IDs::FX_CHAINS).getChild (0);
    // As a file's text that is no object is kept, and as a unit with no parameters at all.
    bus.getChild (0).removeAllChildren (nullptr);
    // The parameters are now a text property on the unit in place of a child node, and the text is
    // cut off so that it cannot parse. Reading must fall back to an empty object without losing
    // the unit.
    bus.getChild (0).setProperty (IDs::parameters, "[1, 2", nullptr);
    bus.getChild (1).removeAllChildren (nullptr);
    bus.appendChild (juce::ValueTree (IDs::NOTE), nullptr); // not a unit: skipped

    const auto chain = chainOf (state, "master");
    ASSERT_EQ (chain.size(), 2);
    EXPECT_EQ (util::toJson (chain[0]["parameters"]), "{}");
    EXPECT_EQ (util::toJson (chain[1]["parameters"]), "{}");
}

TEST (FxChains, TrackChainPrefersAnAudioTrackChainWithUnits)
{
    Project::ProjectState state;
    state.getFxChains().setFxChainFromJson ("track_5", twoUnits);
    state.getFxChains().setFxChainFromJson ("audio_track_7", R"([{"id": "x", "type": "limiter"}])");

    struct TrackCase
    {
        int audioTrackId, trackIndex;
        int expectedUnits;
        const char* firstId;
    };
    // The audio track's chain is looked up by id and the other by track index. In the first row id
    // 3 has no units, so the two units of "track_5" are used; in the second, id 7 has one unit and
    // "track_5" is not looked at, even though its chain is longer.
    const TrackCase cases[] = {
        { 3, 5, 2, "eq1" },    // the audio track's chain is empty
        { 7, 5, 1, "x" },      // the audio track's chain wins
        { 0, 5, 2, "eq1" },    // no audio track
        { 3, -1, 0, nullptr }, // neither
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.audioTrackId) + "/" + juce::String (c.trackIndex));
        const int audioTrackId = c.audioTrackId;
        const int trackIndex = c.trackIndex;
        const auto chain = util::parseJson (state.getFxChains().getTrackFxChainJson (audioTrackId, trackIndex));
        // This has to be an ASSERT, since the check below reads the first unit.
        ASSERT_EQ (chain.size(), c.expectedUnits);
        if (c.firstId != nullptr)
        {
            EXPECT_EQ (chain[0]["id"].toString(), c.firstId);
        }
    }

    // A negative index is answered with an empty chain, and a valid one gives the same text as its
    // "track_" key.
    EXPECT_EQ (state.getFxChains().getTrackIndexFxChainJson (-2), "[]");
    EXPECT_EQ (state.getFxChains().getTrackIndexFxChainJson (5), state.getFxChains().fxBusToJson ("track_5"));
}

TEST (FxChains, AllChainsInOneObject)
{
    Project::ProjectState state;
    const auto onlyBuses = util::parseJson (state.getFxChains().fxChainsToJson());
    // These four buses are listed even when they have no units, each as an array, so a reader need
    // not test for them. "tracks" and "audio_tracks" appear only once such a chain exists.
    EXPECT_EQ (keysOf (onlyBuses), (std::vector<juce::String>{ "master", "drums", "bass", "melodic" }));
    EXPECT_TRUE (onlyBuses["master"].isArray());

    state.getFxChains().setFxChainFromJson ("audio_track_4", twoUnits);
    state.getFxChains().setFxChainFromJson ("track_2", R"([{"id": "t2", "type": "gain"}])");
    state.getFxChains().setFxChainFromJson ("bass", R"([{"id": "b", "type": "gain"}])");
    // This key is neither one of the four buses nor a track key. It can be stored, but the object
    // built below leaves it out.
    state.getFxChains().setFxChainFromJson ("sidechain", R"([{"id": "s", "type": "gain"}])");

    // A second bus with a key already seen does not replace the first one's chain.
    juce::ValueTree duplicate (IDs::FX_BUS);
    duplicate.setProperty (IDs::bus, "track_2", nullptr);
    juce::ValueTree unit (IDs::FX_UNIT);
    unit.setProperty (IDs::id, "later", nullptr);
    duplicate.appendChild (unit, nullptr);
    // The duplicate is put into the tree by hand, because writing through setFxChainFromJson would
    // change the existing "track_2" bus and not add a second one.
    state.getFxChains().getOrCreateFxChains().appendChild (duplicate, nullptr);

    const auto all = util::parseJson (state.getFxChains().fxChainsToJson());
    EXPECT_EQ (keysOf (all),
               (std::vector<juce::String>{ "master", "drums", "bass", "melodic", "tracks", "audio_tracks" }));
    EXPECT_EQ (all["bass"].size(), 1);
    // Track chains are grouped by the part of the key after its prefix, so "track_2" becomes "2"
    // under "tracks" and "audio_track_4" becomes "4" under "audio_tracks".
    EXPECT_EQ (keysOf (all["tracks"]), (std::vector<juce::String>{ "2" }));
    EXPECT_EQ (all["tracks"]["2"][0]["id"].toString(), "t2");
    EXPECT_EQ (keysOf (all["audio_tracks"]), (std::vector<juce::String>{ "4" }));
    EXPECT_EQ (all["audio_tracks"]["4"].size(), 2);
    EXPECT_EQ (all["audio_tracks"]["4"][0]["parameters"]["routing"].toString(), "2");
}

TEST (FxChains, AMissingContainerIsAddedOnTheFirstChange)
{
    Project::ProjectState state;
    // The container is taken out without the undo manager, and settle follows, so the two undo
    // steps counted at the end come from the write alone.
    state.tree.removeChild (state.tree.getChildWithName (IDs::FX_CHAINS), nullptr);
    settle (state);

    // Reading works without a container and must not add one, and neither must the write of an
    // empty chain. The container's absence is checked only after all three calls.
    EXPECT_EQ (state.getFxChains().fxBusToJson ("master"), "[]");
    EXPECT_EQ (util::parseJson (state.getFxChains().fxChainsToJson())["melodic"].size(), 0);
    state.getFxChains().setFxChainFromJson ("master", "[]");
    EXPECT_FALSE (state.tree.getChildWithName (IDs::FX_CHAINS).isValid());

    state.getFxChains().setFxChainFromJson ("master", twoUnits);
    EXPECT_EQ (chainOf (state, "master").size(), 2);

    // Undo of the chain leaves the container; it went in through the undo manager before the step.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_TRUE (state.tree.getChildWithName (IDs::FX_CHAINS).isValid());
    // The second undo takes out the container, which brings the tree back to where the test began.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_FALSE (state.tree.getChildWithName (IDs::FX_CHAINS).isValid());
}
} // namespace

// A new song replaces the MIDI tracks: chains kept by their positions go with them, and a kept audio
// track, whose position will change, keeps its chain under its own id.
TEST (FxChains, ANewSongTakesTheOldTracksChainsKeptByPosition)
{
    Project::ProjectState state;
    const int bass = state.getTracks().addMidiTrack ("Bass", {}, false)[IDs::index];
    const auto vocal = state.getTracks().addAudioTrack ("Vocal", false);
    const auto guitar = state.getTracks().addAudioTrack ("Guitar", false);
    const int vocalIndex = vocal[IDs::index], guitarIndex = guitar[IDs::index];
    const int vocalId = vocal[IDs::audioTrackId], guitarId = guitar[IDs::audioTrackId];
    ASSERT_GT (vocalId, 0);
    ASSERT_GT (guitarId, 0);

    const juce::String limiter = R"([{"id": "lim", "type": "limiter"}])";
    state.getFxChains().setFxChainFromJson ("master", limiter);
    state.getFxChains().setFxChainFromJson ("track_" + juce::String (bass), twoUnits);
    // The vocal track has a chain under its position only, while the guitar has one under its
    // position and another under its id. The two chains differ in length, so the unit count tells
    // which one survived.
    state.getFxChains().setFxChainFromJson ("track_" + juce::String (vocalIndex), twoUnits);
    state.getFxChains().setFxChainFromJson ("track_" + juce::String (guitarIndex), twoUnits);
    state.getFxChains().setFxChainFromJson ("audio_track_" + juce::String (guitarId), limiter);

    state.getFxChains().releaseTrackChainsForNewSong();

    // The vocal's two units must move from its position to its id. The guitar's own chain of one
    // unit must stay and not be overwritten by the two from its position. The master chain belongs
    // to no track and is left alone.
    const struct
    {
        juce::String key;
        int units;
    } cases[] = {
        { "master", 1 },
        { "track_" + juce::String (bass), 0 },
        { "track_" + juce::String (vocalIndex), 0 },
        { "track_" + juce::String (guitarIndex), 0 },
        { "audio_track_" + juce::String (vocalId), 2 },
        { "audio_track_" + juce::String (guitarId), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        EXPECT_EQ (chainOf (state, c.key).size(), c.units);
    }
}

// An edit that keeps the units and their order changes their nodes in place, so that the engine
// can take a parameter without building the chain again; one unit's parameter is set alone, and
// refused for an unknown chain, an unknown unit or a value that is not finite.
TEST (FxChains, SameUnitsChangeInPlaceAndOneParameterIsSetAlone)
{
    Project::ProjectState state;
    state.getFxChains().setFxChainFromJson ("drums", twoUnits);
    const auto bus = state.tree.getChildWithName (IDs::FX_CHAINS).getChild (0);
    const auto first = bus.getChild (0);

    auto edited = chainOf (state, "drums");
    // The parsed var shares its object, so setting the property here changes "edited" itself, and
    // the whole chain is then written back with one value altered.
    edited[0]["parameters"].getDynamicObject()->setProperty ("gain", -6.0);
    state.getFxChains().setFxChainFromJson ("drums", juce::JSON::toString (edited));
    // Comparing two ValueTrees asks whether they refer to the same node, not whether their
    // contents match. A chain that was rebuilt with equal values would fail here.
    EXPECT_EQ (bus.getChild (0), first) << "the same node";
    EXPECT_DOUBLE_EQ ((double) chainOf (state, "drums")[0]["parameters"]["gain"], -6.0);

    const int steps = state.undoManager.getUndoDescriptions().size();
    // The last argument says whether a new undo step begins: true opens one and false joins the
    // current one. A knob drag can so be recorded as one step, with true for its first value and
    // false for the rest.
    EXPECT_TRUE (state.getFxChains().setFxUnitParameter ("drums", "comp1", "ratio", 6.0f, true));
    EXPECT_TRUE (state.getFxChains().setFxUnitParameter ("drums", "comp1", "ratio", 8.0f, false));
    EXPECT_EQ (state.undoManager.getUndoDescriptions().size(), steps + 1) << "the second joined the first's step";
    EXPECT_DOUBLE_EQ ((double) chainOf (state, "drums")[1]["parameters"]["ratio"], 8.0);

    EXPECT_FALSE (state.getFxChains().setFxUnitParameter ("bass", "comp1", "ratio", 2.0f, true));
    EXPECT_FALSE (state.getFxChains().setFxUnitParameter ("drums", "nope", "ratio", 2.0f, true));
    EXPECT_FALSE (state.getFxChains().setFxUnitParameter ("drums", "comp1", "ratio", std::numeric_limits<float>::infinity(), true));
    // The three refused calls asked for a new step, yet none was opened, so a call must be checked
    // before it touches the undo manager.
    EXPECT_EQ (state.undoManager.getUndoDescriptions().size(), steps + 1);

    // The ratio went from 4 to 6 to 8 within one step, so a single undo goes back to 4 and not to
    // 6.
    state.undoManager.undo();
    EXPECT_EQ ((int) chainOf (state, "drums")[1]["parameters"]["ratio"], 4);
}

TEST (FxChains, AKnobStepChangesOneTypedValueAndUndoGivesItBack)
{
    Project::ProjectState state;
    state.getFxChains().setFxChainFromJson ("drums", twoUnits);
    const auto unit = state.tree.getChildWithName (IDs::FX_CHAINS).getChild (0).getChild (0);

    // Only property changes are recorded. Listening at the root of the state tree is enough,
    // because a ValueTree also reports the changes of its descendants.
    struct Changes final : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            seen.push_back (node.getType().toString() + "." + property.toString());
        }
        std::vector<juce::String> seen;
    } changes;
    state.tree.addListener (&changes);

    ASSERT_TRUE (state.getFxChains().setFxUnitParameter ("drums", "eq1", "gain", -9.0f, true));
    // Exactly one notification is expected. If the parameters were written anew as a whole, nodes
    // or properties other than "gain" could be touched, and a listener could no longer tell which
    // knob moved.
    EXPECT_EQ (changes.seen, (std::vector<juce::String>{ "FX_PARAMETERS.gain" }));
    const auto parameters = unit.getChildWithName (IDs::FX_PARAMETERS);
    EXPECT_TRUE (parameters["gain"].isDouble());
    EXPECT_DOUBLE_EQ ((double) parameters["gain"], -9.0);
    EXPECT_EQ ((int) parameters["routing"], 2) << "the other value is left alone";

    // A new knob of a unit is added beside the others.
    ASSERT_TRUE (state.getFxChains().setFxUnitParameter ("drums", "eq1", "q", 0.7f, false));
    EXPECT_EQ (parameters.getNumProperties(), 3);

    // The new "q" joined the step of the "gain" change, so this one undo restores -3.5 and removes
    // "q" again.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_DOUBLE_EQ ((double) parameters["gain"], -3.5);
    EXPECT_FALSE (parameters.hasProperty ("q"));
    // The listener is a local declared after the state and is therefore destroyed before it, so it
    // is taken off the tree first.
    state.tree.removeListener (&changes);
}
