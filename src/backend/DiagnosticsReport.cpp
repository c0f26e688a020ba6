/*
 * Converts the verifier's report between JSON values and structs, and words a repair prompt from
 * it. Reading starts from a default struct and replaces what the value supplies, so an incomplete
 * report still gives a usable one. The report functions handle their fault list through the
 * fault's own fromVar and toVar, which keeps the key names of a fault together.
 */
#include "backend/DiagnosticsReport.h"

#include "backend/JsonFields.h"

using namespace jsonfields;

// An entry that is not an object gives a default fault instead of being dropped, so the report
// keeps as many faults as the array had entries.
DiagnosticFault DiagnosticFault::fromVar (const juce::var& value)
{
    DiagnosticFault fault;

    if (! isObject (value))
        return fault;

    fault.gateId = text (value, "gate_id");
    fault.severity = text (value, "severity");

    // The assignment above replaces the struct's default, so an empty severity has to be set back
    // to "error".
    if (fault.severity.isEmpty())
        fault.severity = "error";

    fault.message = text (value, "message");
    fault.trackRole = text (value, "track_role");
    fault.metricName = text (value, "metric_name");
    fault.suggestedRepairTool = text (value, "suggested_repair_tool");

    // getArray gives null for anything but an array, which leaves the list empty.
    if (auto* bars = get (value, "bar_indices").getArray())
        for (auto& bar : *bars)
            fault.barIndices.add (toInt (bar));

    auto params = get (value, "repair_params");

    if (isObject (params))
        fault.repairParams = params;

    return fault;
}

juce::var DiagnosticFault::toVar() const
{
    juce::Array<juce::var> bars;

    for (auto bar : barIndices)
        bars.add (bar);

    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("gate_id", gateId);
    o->setProperty ("severity", severity);
    o->setProperty ("message", message);
    o->setProperty ("bar_indices", bars);

    // The four keys above are written even when empty; the ones from here on are left out when
    // they hold nothing.
    if (trackRole.isNotEmpty())
        o->setProperty ("track_role", trackRole);

    if (metricName.isNotEmpty())
        o->setProperty ("metric_name", metricName);

    if (suggestedRepairTool.isNotEmpty())
        o->setProperty ("suggested_repair_tool", suggestedRepairTool);

    // The object is shared, not copied: a change made through the written value also changes this
    // fault.
    if (isObject (repairParams))
        o->setProperty ("repair_params", repairParams);

    return result;
}

// For genre "jazz" and two faults, one with the message "too dense" and one with no message but
// the gate "g2", this gives "Repair jazz arrangement: fix too dense; g2".
juce::String DiagnosticsReport::makeRepairPrompt() const
{
    auto prompt = "Repair " + (genreId.isNotEmpty() ? genreId : juce::String ("current")) + " arrangement";

    // Faults take precedence over hints. If none of the faults looked at has a message or gate,
    // the prompt ends after "arrangement" and the hints stay unused.
    if (! faults.empty())
    {
        juce::StringArray fixes;

        // The limit counts faults looked at, not fixes found: a fault without text uses up one of
        // the three places.
        for (size_t i = 0; i < faults.size() && i < 3; ++i)
        {
            auto& fault = faults[i];
            auto fix = fault.message.isNotEmpty() ? fault.message : fault.gateId;

            if (fix.isNotEmpty())
                fixes.add (fix);
        }

        if (! fixes.isEmpty())
            prompt << ": fix " << fixes.joinIntoString ("; ");
    }
    else if (! repairHints.isEmpty())
    {
        prompt << ": " << repairHints[0];
    }

    return prompt;
}

DiagnosticsReport parseDiagnosticsReport (const juce::var& value)
{
    DiagnosticsReport report;

    if (! isObject (value))
        return report;

    auto schema = text (value, "schema_version");

    // An empty version keeps the struct's default; the verifier version below is treated the same
    // way.
    if (schema.isNotEmpty())
        report.schemaVersion = schema;

    report.genreId = text (value, "genre_id");

    // Both gate flags keep their default of true when the key is absent.
    if (has (value, "genre_pack_resolved"))
        report.genrePackResolved = boolean (value, "genre_pack_resolved", true);

    if (has (value, "hard_gate_passed"))
        report.hardGatePassed = boolean (value, "hard_gate_passed", true);

    report.compositeReward = number (value, "composite_reward");
    report.planId = text (value, "plan_id");

    auto version = text (value, "verifier_version");

    if (version.isNotEmpty())
        report.verifierVersion = version;

    if (auto* faults = get (value, "faults").getArray())
        for (auto& fault : *faults)
            report.faults.push_back (DiagnosticFault::fromVar (fault));

    report.repairHints = textArray (get (value, "repair_hints"), true);
    return report;
}

juce::var writeDiagnosticsReport (const DiagnosticsReport& report)
{
    juce::Array<juce::var> faults;

    for (auto& fault : report.faults)
        faults.add (fault.toVar());

    auto result = newObject();
    auto* o = result.getDynamicObject();
    o->setProperty ("schema_version", report.schemaVersion);
    o->setProperty ("genre_id", report.genreId);
    o->setProperty ("genre_pack_resolved", report.genrePackResolved);
    o->setProperty ("hard_gate_passed", report.hardGatePassed);
    o->setProperty ("composite_reward", report.compositeReward);

    if (report.planId.isNotEmpty())
        o->setProperty ("plan_id", report.planId);

    o->setProperty ("verifier_version", report.verifierVersion);
    o->setProperty ("faults", faults);
    o->setProperty ("repair_hints", stringArrayToVar (report.repairHints));
    return result;
}
