/*
 * Checks how diagnostics JSON is read into a DiagnosticsReport, how a report becomes a one-line
 * repair prompt, and how it is written back to JSON. The reading tests go through util::parseJson
 * and then parseDiagnosticsReport, while the prompt test fills the struct directly and so needs no
 * parser. The last test closes the loop by writing, reading and writing again. JSON is compared as
 * exact text, so key order and number format are pinned along with the values.
 */
#include "backend/DiagnosticsReport.h"
#include "backend/RecordTestUtils.h"

#include <gtest/gtest.h>

using recordtest::keysOf;

namespace
{
DiagnosticsReport reportFrom (const juce::String& json)
{
    return parseDiagnosticsReport (util::parseJson (json));
}

// Only the message and gate id are set; the other fields keep DiagnosticFault's defaults, which
// the tests below partly rely on.
DiagnosticFault faultWith (juce::String message, juce::String gate = {})
{
    DiagnosticFault fault;
    fault.message = message;
    fault.gateId = gate;
    return fault;
}
} // namespace

TEST (DiagnosticsReportTest, ReadsWithDefaults)
{
    struct Case
    {
        const char* json;
        juce::String schema, version;
        bool resolved, passed;
        double reward;
        size_t faults;
        juce::StringArray hints;
    };

    // A root that is not an object, and version strings that are empty, both give the defaults.
    // Scalars are converted across types: the text "0.75" reads as 0.75, the number 2 reads as
    // "2", and 0 reads as false.
    const Case cases[] = {
        { "[1]", "orvane_diag_v1", "1.0.0", true, true, 0.0, 0, {} },
        { "{\"schema_version\": \"\", \"verifier_version\": \"\"}", "orvane_diag_v1", "1.0.0", true, true, 0.0, 0, {} },
        { "{\"schema_version\": \"v2\", \"hard_gate_passed\": false, \"composite_reward\": \"0.75\", \"verifier_version\": 2}",
          "v2", "2", true, false, 0.75, 0, {} },
        { "{\"genre_pack_resolved\": 0, \"composite_reward\": null, \"faults\": [{}, 3, \"x\"]}",
          "orvane_diag_v1", "1.0.0", false, true, 0.0, 3, {} },
        { "{\"repair_hints\": [\"\", \"tighten kick\", 4], \"faults\": {\"gate_id\": \"g\"}}",
          "orvane_diag_v1", "1.0.0", true, true, 0.0, 0, { "tighten kick", "4" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        auto report = reportFrom (c.json);
        EXPECT_EQ (report.schemaVersion, c.schema);
        EXPECT_EQ (report.verifierVersion, c.version);
        EXPECT_EQ (report.genrePackResolved, c.resolved);
        EXPECT_EQ (report.hardGatePassed, c.passed);
        EXPECT_DOUBLE_EQ (report.compositeReward, c.reward);
        // Entries are counted even when they are not objects: [{}, 3, "x"] gives three faults. An
        // object in place of the array gives none.
        EXPECT_EQ (report.faults.size(), c.faults);
        // Empty hints are dropped and numbers become text, so ["", "tighten kick", 4] leaves two
        // hints.
        EXPECT_EQ (report.repairHints, c.hints);
    }
}

TEST (DiagnosticsReportTest, ReadsFaults)
{
    auto report = reportFrom ("{\"faults\": [{\"gate_id\": \"density\", \"message\": \"too busy\", \"bar_indices\": [\"3\", 4.9, \"x\", 1e20], "
                              "\"track_role\": \"lead\", \"metric_name\": \"notes_per_bar\", \"suggested_repair_tool\": \"thin\", "
                              "\"repair_params\": {\"keep\": 0.5}}, "
                              "{\"severity\": \"\", \"repair_params\": [1, 2]}, {\"severity\": \"warning\"}]}");

    ASSERT_EQ (report.faults.size(), 3u);
    auto& first = report.faults[0];
    EXPECT_EQ (first.gateId, "density");
    // The first fault has no severity key and the second has an empty one; both read as "error".
    EXPECT_EQ (first.severity, "error");
    EXPECT_EQ (first.message, "too busy");
    // Each entry keeps its place even if it cannot be converted: "3" becomes 3, 4.9 is cut to 4,
    // and both "x" and 1e20, which does not fit an int, become 0.
    EXPECT_EQ (first.barIndices, juce::Array<int> ({ 3, 4, 0, 0 }));
    EXPECT_EQ (first.trackRole, "lead");
    EXPECT_EQ (first.metricName, "notes_per_bar");
    EXPECT_EQ (first.suggestedRepairTool, "thin");
    // Compared as text because two juce::var objects are equal only when they are the same
    // instance.
    EXPECT_EQ (util::toJson (first.repairParams), "{\"keep\": 0.5}");

    EXPECT_EQ (report.faults[1].severity, "error");
    // Repair parameters are taken only from an object, so the array [1, 2] leaves the field void.
    EXPECT_TRUE (report.faults[1].repairParams.isVoid());
    EXPECT_EQ (report.faults[2].severity, "warning");
}

TEST (DiagnosticsReportTest, MakesTheRepairPrompt)
{
    struct Case
    {
        const char* name;
        juce::String genre;
        std::vector<DiagnosticFault> faults;
        juce::StringArray hints;
        juce::String expected;
    };

    // The limit of three is applied before blanks are skipped. With A, G, C and D the prompt stops
    // at C, and with three blank faults in front D is not reached. Hints depend on the fault list
    // being empty, not on the fix list being empty, so H1 is left out in the "lofi" row. An empty
    // genre reads as "current".
    const Case cases[] = {
        { "nothing", {}, {}, {}, "Repair current arrangement" },
        { "first three faults, gate id for an empty message", "trap",
          { faultWith ("A"), faultWith ("", "G"), faultWith ("C"), faultWith ("D") }, {}, "Repair trap arrangement: fix A; G; C" },
        { "blank faults are skipped", "trap", { faultWith (""), faultWith ("B") }, {}, "Repair trap arrangement: fix B" },
        { "first three all blank: no list and no hint", "lofi", { faultWith (""), faultWith (""), faultWith (""), faultWith ("D") },
          { "H1" }, "Repair lofi arrangement" },
        { "hints only when there are no faults", "trap", {}, { "H1", "H2" }, "Repair trap arrangement: H1" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DiagnosticsReport report;
        report.genreId = c.genre;
        report.faults = c.faults;
        report.repairHints = c.hints;
        EXPECT_EQ (report.makeRepairPrompt(), c.expected);
    }
}

TEST (DiagnosticsReportTest, WritesAndReadsBack)
{
    DiagnosticsReport empty;
    auto written = writeDiagnosticsReport (empty);
    // planId is empty here and has no key among these; the other fields are written even at their
    // defaults.
    EXPECT_EQ (keysOf (written).joinIntoString (","),
               "schema_version,genre_id,genre_pack_resolved,hard_gate_passed,composite_reward,verifier_version,faults,repair_hints");
    EXPECT_EQ (util::toJson (written),
               "{\"schema_version\": \"orvane_diag_v1\", \"genre_id\": \"\", \"genre_pack_resolved\": true, \"hard_gate_passed\": true, "
               "\"composite_reward\": 0.0, \"verifier_version\": \"1.0.0\", \"faults\": [], \"repair_hints\": []}");

    DiagnosticsReport report;
    report.genreId = "trap";
    report.hardGatePassed = false;
    report.compositeReward = 0.42;
    report.planId = "plan-7";
    report.repairHints = { "H" };

    auto fault = faultWith ("busy", "density");
    fault.barIndices = { 2, 3 };
    fault.trackRole = "lead";
    fault.repairParams = recordtest::object ({ { "keep", 0.5 } });
    report.faults = { fault, faultWith ("", "g2") };

    auto json = util::toJson (writeDiagnosticsReport (report));
    auto back = parseDiagnosticsReport (util::parseJson (json));
    // Comparing the two texts covers every written field at once. A field that the writer left out
    // would be missing from both and go unnoticed, which is why planId is checked on its own
    // below.
    EXPECT_EQ (util::toJson (writeDiagnosticsReport (back)), json);
    EXPECT_EQ (back.planId, "plan-7");

    // The fault has no metric name or suggested tool, so those keys are absent, while the role and
    // the parameters it does have are written.
    auto faultKeys = keysOf (fault.toVar()).joinIntoString (",");
    EXPECT_EQ (faultKeys, "gate_id,severity,message,bar_indices,track_role,repair_params");
    EXPECT_EQ (keysOf (faultWith ("").toVar()).joinIntoString (","), "gate_id,severity,message,bar_indices");
}
