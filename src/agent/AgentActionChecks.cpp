/*
 * Checks agent actions against a table of supported tools and turns an accepted one into a change
 * that runs later. The entry point normalises the tool name, refuses destructive and unlisted
 * tools, and passes the action to the check in the tool's row. That check reads the params, looks
 * up its target in the batch's nodes and limits the values; it then either gives a reason and
 * returns false, or sets the outcome's flags and, for project edits, a change. Edits are left to
 * the change, which gets the undo manager when it is called, so a whole batch can be checked
 * before anything is written.
 */
#include "agent/AgentActionChecks.h"

#include "agent/AgentTargets.h"
#include "dsp/MixLimits.h"
#include "project/FxUnitParameters.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"

#include <cmath>

namespace IDs = Project::IDs;

namespace
{

/** The action's params, read leniently: a present key counts whatever its value (null reads 0). */
struct Params
{
    // Params that are not an object leave the pointer null; every read then acts as if the key
    // were absent.
    explicit Params (const juce::var& v) : object (v.getDynamicObject()) {}

    bool has (const char* key) const { return object != nullptr && object->hasProperty (key); }
    juce::var get (const char* key) const { return object != nullptr ? object->getProperty (key) : juce::var(); }
    // NaN becomes 0, but an infinity passes through so that the caller's clamp takes it to the
    // nearest limit: an infinite bpm ends as 240.
    double number (const char* key) const
    {
        const auto value = (double) get (key);
        return std::isfinite (value) ? value : (std::isnan (value) ? 0.0 : value);
    }
    juce::String text (const char* key) const { return get (key).toString(); }
    bool flag (const char* key) const { return (bool) get (key); }

    // Not owned: the action's params keep the object alive. Changes run after this struct is gone,
    // so they must capture the values read, not the struct.
    juce::DynamicObject* object;
};

/** Halves away from zero, inside the range. */
int roundedIn (double value, int lo, int hi)
{
    // Clamping comes before the cast because a double outside the int range has no defined
    // conversion. The value must not be NaN, which the clamp would let through.
    return (int) std::round (juce::jlimit ((double) lo, (double) hi, value));
}

/** A number as a card shows it: whole numbers without a fraction. */
juce::String numberText (double value)
{
    return std::round (value) == value ? juce::String ((juce::int64) value) : juce::String (value, 2);
}

// Callers pass the result of Params::number, so NaN does not reach the clamp.
float clampedFloat (double value, float lo, float hi) { return juce::jlimit (lo, hi, (float) value); }

juce::String trimmedFirst (const juce::String& text, int characters)
{
    // Trimming first keeps leading spaces from using up the character limit.
    return text.trim().substring (0, characters);
}

// The captured tree is a handle to the shared node, so the later call edits the project's own
// data, and does so through the undo manager.
AgentChange setProperty (juce::ValueTree node, const juce::Identifier& property, juce::var value)
{
    return [node, property, value] (juce::UndoManager& undo) mutable { node.setProperty (property, value, &undo); };
}

/** The notes of the track, or a reason: the track is missing, an audio track or has no notes. */
bool findNotes (const AgentBatchNodes& nodes, const juce::String& tool, const Params& p, const AgentAction& action,
                std::vector<juce::ValueTree>& notes, juce::String& reason)
{
    // The reason must be empty on entry, since the return value is read from it. The notes are
    // collected inside the last condition, so they are filled only for a valid track that is not
    // an audio track.
    const auto track = resolveAgentTrack (nodes.mixer, p.get ("track"), action.target);

    if (! track.isValid())
        reason = tool + ": track not found (" + p.text ("track") + ")";
    else if (Project::isAudioTrack (track))
        reason = tool + ": target track is an audio track";
    else if ((notes = collectAgentTrackNotes (nodes.notes, nodes.mixer, track)).empty())
        reason = tool + ": no MIDI notes on track " + track.getProperty (IDs::name).toString();

    return reason.isEmpty();
}

// The edit runs when the batch is applied and reads each note at that moment, so two
// transpositions of +2 on one track add up to +4.
AgentChange forEachNote (std::vector<juce::ValueTree> notes, std::function<void (juce::ValueTree&, juce::UndoManager&)> edit)
{
    return [notes, edit] (juce::UndoManager& undo) mutable
    {
        for (auto& note : notes)
            edit (note, undo);
    };
}

// Leaves the change unset because a script edits nothing in the project; the outcome's sandbox
// fields carry the request to the caller.
bool checkSandbox (const Params& p, const AgentAction& action, AgentApplyOutcome& flags, juce::String& reason)
{
    const auto script = p.text ("script");

    // Blank is judged on the trimmed text, but the length limit counts the script as given. A
    // missing or blank network value is accepted; any other must be "offline".
    if (script.trim().isEmpty())
        reason = "sandbox_exec missing or empty script";
    else if (script.length() > 4000)
        reason = "sandbox_exec script exceeds 4000 char limit";
    else if (const auto network = p.text ("network").trim().toLowerCase(); network.isNotEmpty() && network != "offline")
        reason = "sandbox_exec enforces offline network policy";

    if (reason.isNotEmpty())
        return false;

    // Read without Params::number so that NaN stays visible and falls back to 15 seconds instead
    // of becoming 0. A finite 90 is cut to 30, and 0 is raised to 1.
    const auto timeout = (double) p.get ("timeout_s");
    auto title = trimmedFirst (p.text ("title"), 120);

    // An absent or blank title falls back to the action's target, then to a fixed text.
    if (title.isEmpty())
        title = trimmedFirst (action.target, 120);

    flags.sandboxRequested = true;
    flags.sandboxScript = script;
    flags.sandboxTitle = title.isNotEmpty() ? title : juce::String ("Sandbox Script");
    flags.sandboxTimeoutSeconds = p.has ("timeout_s") && std::isfinite (timeout) ? roundedIn (timeout, 1, 30) : 15;
    return true;
}

// Handles the tools that write a single property on the generation node. That node may not be in
// the project tree yet; the batch attaches it after the changes have run.
bool checkGeneration (const AgentBatchNodes& nodes, const juce::String& tool, const Params& p,
                      AgentApplyOutcome& flags, AgentChange& change, juce::String& reason)
{
    auto generation = nodes.generation;

    if (tool == "set_bpm" || tool == "set_bars")
    {
        const bool bpm = tool == "set_bpm";

        // Only an absent key is refused. A null value is present, reads as 0 and is raised to the
        // lowest value.
        if (! p.has (bpm ? "bpm" : "bars"))
        {
            reason = bpm ? "set_bpm missing bpm" : "set_bars missing bars";
            return false;
        }

        const int lowest = bpm ? 40 : 4, highest = bpm ? 240 : 32;
        const double asked = p.number (bpm ? "bpm" : "bars");
        const int value = roundedIn (asked, lowest, highest);

        // The card tells what the project now holds, not what was asked for.
        if (std::isfinite (asked) && (asked < lowest || asked > highest))
        {
            const juce::String unit = bpm ? " BPM" : " bars";
            flags.adjustedValues.add ((bpm ? "Tempo set to " : "Length set to ") + juce::String (value) + unit
                                      + ", not " + numberText (asked) + unit + ": the range is "
                                      + juce::String (lowest) + "-" + juce::String (highest) + unit);
        }

        if (bpm)
        {
            // With several tempo actions in a batch the last accepted one wins, here and in the
            // project, because changes run in the order they were checked.
            flags.tempoChanged = true;
            flags.tempo = value;
        }

        change = setProperty (generation, bpm ? IDs::bpm : IDs::bars, value);
        return true;
    }

    // The property is held by reference in a static table, so it must refer to an identifier that
    // lives as long as the program.
    struct TextTool
    {
        const char* tool;
        const char* key;
        int limit;
        const juce::Identifier& property;
    };
    static const TextTool textTools[] = { { "set_key", "key", 32, IDs::key },
                                          { "set_genre", "genre", 48, IDs::genre },
                                          { "set_mastering_preset", "preset", 64, IDs::masteringPreset } };

    for (const auto& t : textTools)
    {
        if (tool != t.tool)
            continue;

        // A value of spaces only trims to nothing and is refused as missing.
        const auto value = trimmedFirst (p.text (t.key), t.limit);

        if (value.isEmpty())
        {
            reason = tool + " missing " + t.key;
            return false;
        }

        // Genre and mastering preset have fields in the outcome for the caller to act on; the key
        // is only written to the tree.
        if (tool == "set_genre")
        {
            flags.genreChanged = true;
            flags.genre = value;
        }
        else if (tool == "set_mastering_preset")
        {
            flags.masteringChanged = true;
            flags.masteringPreset = value;
        }

        change = setProperty (generation, t.property, value);
        return true;
    }

    // Reached when a table row sends a tool here that no branch handles; refusing keeps it from
    // being counted as applied.
    reason = tool + ": no check reads it";
    return false;
}

// Handles volume, pan, stereo width, mute and solo, each as one property on the track's node.
bool checkTrackTool (const AgentBatchNodes& nodes, const juce::String& tool, const Params& p,
                     const AgentAction& action, AgentChange& change, juce::String& reason)
{
    auto track = resolveAgentTrack (nodes.mixer, p.get ("track"), action.target);

    if (! track.isValid())
    {
        reason = tool + ": track not found (" + p.text ("track") + ")";
        return false;
    }

    // When several keys are present, volume_db wins over delta_db, and delta_db over volume.
    if (tool == "set_track_volume")
    {
        if (p.has ("volume_db"))
        {
            // Values below -60 are raised to -60, which agentDbToGain turns into silence, so a
            // request of -80 gives gain 0.
            const float gain = agentDbToGain (clampedFloat (p.number ("volume_db"), -60.0f, Audio::maxMixDb));
            change = setProperty (track, IDs::volume, (double) gain);
        }
        else if (p.has ("delta_db"))
        {
            const float step = clampedFloat (p.number ("delta_db"), -24.0f, Audio::maxMixDb);
            change = [track, step] (juce::UndoManager& undo) mutable
            {
                // Read when applied, so two steps on one track in a batch add up.
                float base = (float) (double) track.getProperty (IDs::volume, 0.8);
                // A silent track would stay silent under multiplication, so it starts from 0.001:
                // +6 dB then gives about 0.002. From 0.8, a step of -6 dB gives about 0.4.
                base = base > 0.0001f ? base : 0.001f;
                const float gain = juce::jlimit (0.0f, Audio::maxMixGain, base * std::pow (10.0f, step * 0.05f));
                track.setProperty (IDs::volume, (double) gain, &undo);
            };
        }
        else if (p.has ("volume"))
        {
            // This key is a linear gain, not decibels.
            change = setProperty (track, IDs::volume, (double) clampedFloat (p.number ("volume"), 0.0f, Audio::maxMixGain));
        }
        else
        {
            reason = "set_track_volume missing volume_db, delta_db, or volume";
            return false;
        }

        return true;
    }

    if (tool == "set_track_pan" || tool == "set_track_stereo_width")
    {
        const bool pan = tool == "set_track_pan";
        const char* key = pan ? "pan" : "width";

        if (! p.has (key))
        {
            reason = tool + " missing " + key;
            return false;
        }

        // Pan runs from -1 to 1 and width from 0 to 2, so a pan of 1.5 is stored as 1 and a width
        // of 3 as 2.
        const float value = pan ? clampedFloat (p.number (key), -1.0f, 1.0f) : clampedFloat (p.number (key), 0.0f, 2.0f);
        change = setProperty (track, pan ? IDs::pan : IDs::stereoWidth, (double) value);
        return true;
    }

    // The code below takes anything that is not mute for solo, so other tool names must be turned
    // away first.
    if (tool != "set_track_mute" && tool != "set_track_solo")
    {
        reason = tool + ": no check reads it";
        return false;
    }

    // Each tool accepts two spellings of its key; the first one decides when both are present.
    const bool mute = tool == "set_track_mute";
    const char* first = mute ? "muted" : "solo";
    const char* second = mute ? "mute" : "soloed";

    if (! p.has (first) && ! p.has (second))
    {
        reason = tool + " missing " + first;
        return false;
    }

    change = setProperty (track, mute ? IDs::mute : IDs::solo, p.flag (p.has (first) ? first : second));
    return true;
}

// Resolves the bus and then a unit on it, and refuses before any flag is set, so a refused action
// leaves the outcome untouched.
bool checkFxTool (const AgentBatchNodes& nodes, const juce::String& tool, const Params& p,
                  const AgentAction& action, AgentApplyOutcome& flags, AgentChange& change, juce::String& reason)
{
    auto busReference = p.text ("bus").trim();

    // The bus comes from the params, else from the action's target, else it is the master bus.
    if (busReference.isEmpty())
        busReference = action.target.trim();

    if (busReference.isEmpty())
        busReference = "master";

    const auto bus = findAgentFxBus (nodes.fxChains, nodes.mixer, busReference);
    const auto unitReference = p.text ("fx").trim();
    auto unit = findAgentFxUnit (bus, unitReference);

    // The first failing test gives the reason, so a missing bus is not reported as a missing unit.
    // The value is read raw in the last test because Params::number would turn NaN into 0 and hide
    // it.
    if (! bus.isValid())
        reason = tool + ": FX bus not found (" + busReference + ")";
    else if (! unit.isValid())
        reason = tool + ": FX unit not found (" + unitReference + " on " + busReference + ")";
    else if (tool == "set_fx_enabled" && ! p.has ("enabled"))
        reason = "set_fx_enabled missing enabled";
    else if (tool == "set_fx_param" && (p.text ("param").trim().isEmpty() || ! p.has ("value")))
        reason = "set_fx_param missing param or value";
    else if (tool == "set_fx_param" && ! std::isfinite ((double) p.get ("value")))
        reason = "set_fx_param non-finite value";

    if (reason.isNotEmpty())
        return false;

    flags.fxChanged = true;

    if (tool == "set_fx_enabled")
    {
        change = setProperty (unit, IDs::enabled, p.flag ("enabled"));
        return true;
    }

    const auto param = p.text ("param").trim();
    const auto value = (double) p.get ("value");
    // The existing keys are looked up when the change runs, so a key added by an earlier action in
    // the same batch is found too.
    change = [unit, param, value] (juce::UndoManager& undo) mutable
    {
        // An existing key keeps its own letter case.
        const auto held = unit.getChildWithName (IDs::FX_PARAMETERS);
        // An Identifier must not be empty; blank param names were refused above. If the unit holds
        // "mix" and the action says "Mix", the value goes to "mix"; without a match the name is
        // used as given.
        juce::Identifier key (param);

        for (int i = 0; i < held.getNumProperties(); ++i)
            if (held.getPropertyName (i).toString().equalsIgnoreCase (param))
                key = held.getPropertyName (i);

        Project::setFxParameter (unit, key, value, &undo);
    };
    return true;
}

// Needs a track with at least one note. The three tools differ only in the edit they build for
// each note.
bool checkNoteTool (const AgentBatchNodes& nodes, const juce::String& tool, const Params& p,
                    const AgentAction& action, AgentApplyOutcome& flags, AgentChange& change, juce::String& reason)
{
    std::vector<juce::ValueTree> notes;

    if (! findNotes (nodes, tool, p, action, notes, reason))
        return false;

    if (tool == "transpose_track_notes")
    {
        if (! p.has ("semitones"))
        {
            reason = "transpose_track_notes missing semitones";
            return false;
        }

        // The shift is limited to two octaves either way, and each resulting pitch to 0-127: pitch
        // 120 moved by 12 ends at 127. A note without a pitch counts as 60.
        const int semitones = roundedIn (p.number ("semitones"), -24, 24);
        change = forEachNote (notes, [semitones] (juce::ValueTree& note, juce::UndoManager& undo)
                              { note.setProperty (IDs::n, juce::jlimit (0, 127, (int) note.getProperty (IDs::n, 60) + semitones), &undo); });
    }
    else if (tool == "scale_track_velocity")
    {
        if (! p.has ("factor") && ! p.has ("delta"))
        {
            reason = "scale_track_velocity missing factor or delta";
            return false;
        }

        // When both keys are present the factor is used and the delta is ignored.
        const bool byFactor = p.has ("factor");
        const double factor = byFactor ? juce::jlimit (0.1, 2.0, p.number ("factor")) : 1.0;
        const int delta = byFactor ? 0 : roundedIn (p.number ("delta"), -64, 64);
        change = forEachNote (notes, [byFactor, factor, delta] (juce::ValueTree& note, juce::UndoManager& undo)
        {
            const int velocity = note.getProperty (IDs::v, 100);
            const int scaled = byFactor ? (int) std::round (velocity * factor) : velocity + delta;
            // The floor is 1 because MIDI reads a note-on with velocity 0 as a note-off. Velocity
            // 100 scaled by 1.5 gives 150 and is stored as 127.
            note.setProperty (IDs::v, juce::jlimit (1, 127, scaled), &undo);
        });
    }
    else if (tool == "quantize_track_notes")
    {
        // The lower limit also keeps the grid above zero, as the start is divided by it.
        const double grid = p.has ("grid_beats") ? juce::jlimit (0.0625, 2.0, p.number ("grid_beats")) : 0.25;
        const double strength = p.has ("strength") ? juce::jlimit (0.0, 1.0, p.number ("strength")) : 1.0;
        change = forEachNote (notes, [grid, strength] (juce::ValueTree& note, juce::UndoManager& undo)
        {
            const double start = note.getProperty (IDs::s, 0.0);
            // Strength sets how much of the way to the nearest grid line the note moves: start 1.1
            // with grid 0.25 and strength 0.5 aims at 1.0 and lands on 1.05.
            const double moved = start + (std::round (start / grid) * grid - start) * strength;
            note.setProperty (IDs::s, moved > 0.0 ? moved : 0.0, &undo);
        });
    }
    else
    {
        reason = tool + ": no check reads it";
        return false;
    }

    // Reached only when one of the tools above has built its change.
    flags.notesChanged = true;
    return true;
}

using ToolCheck = bool (*) (const AgentBatchNodes&, const juce::String& tool, const Params&, const AgentAction&,
                            AgentApplyOutcome&, AgentChange&, juce::String& reason);

// Gives the check the common signature so that the table can point to it; the generation tools do
// not use the action itself.
bool generationTool (const AgentBatchNodes& nodes, const juce::String& tool, const Params& p, const AgentAction&,
                     AgentApplyOutcome& flags, AgentChange& change, juce::String& reason)
{
    return checkGeneration (nodes, tool, p, flags, change, reason);
}

bool trackTool (const AgentBatchNodes& nodes, const juce::String& tool, const Params& p, const AgentAction& action,
                AgentApplyOutcome&, AgentChange& change, juce::String& reason)
{
    return checkTrackTool (nodes, tool, p, action, change, reason);
}

// Drops the change parameter, since a sandbox script never builds one.
bool sandboxTool (const AgentBatchNodes&, const juce::String&, const Params& p, const AgentAction& action,
                  AgentApplyOutcome& flags, AgentChange&, juce::String& reason)
{
    return checkSandbox (p, action, flags, reason);
}

/** Every tool the agent may use, with the check that reads it: a tool is supported only by a row here. */
struct ToolRow
{
    // Must be lower case: it is compared exactly with a lowered tool name.
    const char* name;
    ToolCheck check;
};

// Several rows share a check, which then tells them apart by name. A new row therefore also needs
// a branch in its check, or the action is refused as not read.
constexpr ToolRow toolRows[] = {
    { "set_bpm", generationTool },           { "set_key", generationTool },
    { "set_genre", generationTool },         { "set_bars", generationTool },
    { "set_mastering_preset", generationTool },
    { "set_track_volume", trackTool },       { "set_track_pan", trackTool },
    { "set_track_stereo_width", trackTool }, { "set_track_mute", trackTool },
    { "set_track_solo", trackTool },
    { "set_fx_enabled", checkFxTool },       { "set_fx_param", checkFxTool },
    { "transpose_track_notes", checkNoteTool }, { "scale_track_velocity", checkNoteTool },
    { "quantize_track_notes", checkNoteTool },
    { "sandbox_exec", sandboxTool },
};

// The returned pointer refers to the static table and stays valid; it is null for an unknown tool.
const ToolRow* findToolRow (const juce::String& toolName)
{
    const auto tool = toolName.trim().toLowerCase();

    for (const auto& row : toolRows)
        if (tool == row.name)
            return &row;

    return nullptr;
}
} // namespace

bool isSupportedAgentTool (const juce::String& toolName)
{
    return findToolRow (toolName) != nullptr;
}

// Built from the table on each call, in row order, so the list cannot drift from what
// checkAgentAction accepts.
juce::StringArray supportedAgentTools()
{
    juce::StringArray names;

    for (const auto& row : toolRows)
        names.add (row.name);

    return names;
}

// Expects an empty reason and an empty change for each action, while the flags are shared by the
// whole batch and collect what the accepted actions did.
bool checkAgentAction (const AgentBatchNodes& nodes, const AgentAction& action, AgentApplyOutcome& flags,
                       AgentChange& change, juce::String& reason)
{
    // The checks compare tool names exactly, so they must get this trimmed, lowered form: "
    // Set_BPM " is handled as "set_bpm".
    const auto tool = action.toolName.trim().toLowerCase();
    const Params p (action.params);
    const auto* row = findToolRow (tool);

    // Destructive names have no row in the table and would be refused anyway; testing them first
    // gives them their own reason.
    if (isDestructiveAgentTool (tool))
        reason = "Rejected destructive tool: " + tool;
    else if (row == nullptr)
        reason = "Rejected unsupported tool: " + tool;
    else if (p.object == nullptr)
        reason = "Missing params object for " + tool;

    if (reason.isNotEmpty())
        return false;

    // The row is not null here, because a missing one has set a reason above.
    return row->check (nodes, tool, p, action, flags, change, reason);
}
