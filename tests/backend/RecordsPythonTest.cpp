/*
 * Fills the records the backend exchanges with text and numbers that are hard to write as JSON,
 * and has Python read every result. Each record's JSON goes through the add helper into a pair of
 * lists, names and texts, and one call to Python then parses the whole batch. The final check
 * compares one dump character by character, so a writer that quietly changes text is caught as
 * well as one that writes bad syntax.
 */
#include "backend/AgentActionCard.h"
#include "backend/AgentToolActivity.h"
#include "backend/AgentAction.h"
#include "backend/AgentChatRequest.h"
#include "backend/AnalyzeRequest.h"
#include "backend/DiagnosticsReport.h"
#include "backend/GenerationRequest.h"
#include "backend/GenerationResult.h"
#include "backend/GenreMix.h"
#include "backend/PreferenceFeedback.h"
#include "backend/ProcessorDescriptor.h"
#include "backend/RegenerationRequest.h"
#include "backend/RequestId.h"
#include "backend/ScorePlanRequest.h"
#include "backend/TakeRequests.h"
#include "util/Json.h"
#include "util/PythonJson.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Text with the characters JUCE's own writer gets wrong: BEL, other controls, an emoji.
const juce::String awkward = juce::String ("Beat \"one\"\a\x01\t") + juce::String::fromUTF8 (" caf\xc3\xa9 \xf0\x9f\x8e\xb9");
// JSON has no form for infinity or NaN, so a writer that prints them as they are produces text a
// strict reader refuses.
const double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds a new object on each call, so records don't share one. The returned var holds the
// reference that keeps the object alive.
juce::var awkwardObject()
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("text", awkward);
    // Besides the awkward text this holds a number that is not finite, an undefined value and, in
    // the list, both kinds of trouble one level deeper.
    o->setProperty ("not_finite", notANumber);
    o->setProperty ("gone", juce::var::undefined());
    o->setProperty ("list", juce::Array<juce::var> { inf, awkward, 0.1 });
    return juce::var (o);
}
} // namespace

TEST (RecordsPythonTest, EveryWrittenRecordIsStrictJson)
{
    // Parallel lists: the same index gives a record's name, its JSON and, later, Python's dump of
    // it. Filling them through add alone keeps them in step.
    juce::StringArray names, texts;
    auto add = [&] (const char* name, const juce::String& json)
    {
        names.add (name);
        texts.add (json);
    };

    GenerationRequest generate;
    assignNewUuidString (generate.requestId);
    generate.prompt = awkward;
    generate.durationSeconds = 12.5;
    generate.vocalPocket = true;
    GenreMix mix;
    mix.baseGenre = "trap";
    mix.slots.rhythm = awkward;
    mix.blendWeights = { { "lofi", notANumber } };
    mix.displayName = awkward;
    // The mix and the score plan are handed over as JSON text while the options are a var, so the
    // request has to cope with both forms.
    generate.genreMix = util::toJson (writeGenreMix (mix));
    generate.scorePlan = util::toJson (awkwardObject());
    generate.options = awkwardObject();
    generate.instruments = { awkward };
    add ("generation request", generate.toJson());

    RegenerationRequest regenerate;
    regenerate.tracks = { awkward };
    regenerate.options = awkwardObject();
    add ("regeneration request", regenerate.toJson());

    AnalyzeRequest analyze;
    analyze.url = awkward;
    add ("analyze request", analyze.toJson());

    TakeSelectRequest select;
    select.takeId = awkward;
    add ("take select", select.toJson());

    TakeRenderRequest render;
    // The awkward text is used as a key too, since property names need the same escaping as
    // values.
    render.selectedTakes[awkward] = awkward;
    add ("take render", render.toJson());

    DiagnosticsReport report;
    report.genreId = awkward;
    report.compositeReward = inf;
    DiagnosticFault fault;
    fault.message = awkward;
    fault.repairParams = awkwardObject();
    report.faults.push_back (fault);
    add ("diagnostics report", util::toJson (writeDiagnosticsReport (report)));

    AgentChatRequest chat;
    chat.message = awkward;
    chat.durationSeconds = notANumber;
    chat.sessionContext.dawState = awkwardObject();
    chat.sessionContext.tracks = { awkward };
    chat.history.add (awkwardObject());
    add ("agent chat request", chat.toJson());

    AgentAction action;
    action.summary = awkward;
    action.params = awkwardObject();
    add ("agent action", util::toJson (action.toVar()));

    AgentToolActivity activity;
    activity.summary = awkward;
    add ("tool activity", util::toJson (activity.toVar()));

    AgentActionCard card;
    card.prompt = awkward;
    add ("action card", util::toJson (card.toVar()));

    PreferenceFeedback feedback;
    feedback.opinionMarkdown = awkward;
    feedback.dwellSeconds = inf;
    feedback.verifierReward = notANumber;
    feedback.highlightedBarRanges = { { 3, 1 } };
    add ("preference feedback", util::toJson (feedback.toVar()));

    ScorePlanRequest plan;
    plan.bpm = inf;
    plan.scorePlan = awkwardObject();
    plan.sendPocketSettings = true;
    plan.vocalPocket.leadVelocityScale = notANumber;
    plan.vocalPocket.keyHint = awkward;
    add ("score plan request", util::toJson (plan.toVar()));

    ProcessorDescriptor unit;
    unit.displayName = awkward;
    unit.parameters = { { awkward, std::numeric_limits<float>::infinity() }, { "mix", 0.05f } };
    add ("fx unit", util::toJson (unit.toVar()));

    // The result goes the other way, from JSON into the record. The escapes in the second input
    // stand for real control characters once parsed, so the stored text has to escape them again.
    // 1e308 is close to the largest double but still finite.
    GenerationResult result;
    parseGenerationResult (util::toJson (juce::var (awkwardObject())), result);
    parseGenerationResult ("{\"takes\": [{\"track\": \"a\\u0007\", \"gain\": 1e308}], \"audio_audit\": {\"x\": \"\\u0001\"}}", result);
    add ("result takes text", result.takes);
    add ("result audio audit text", result.audioAudit);

    auto python = testjson::readWithPython (texts);

    // Without an interpreter nothing has been checked, so the test is reported as skipped, not
    // passed.
    if (! python.available)
        GTEST_SKIP() << "python3 not available";

    ASSERT_TRUE (python.ok) << python.error << "\n" << texts.joinIntoString ("\n").toStdString();
    ASSERT_EQ (python.dumps.size(), texts.size());

    // Python reads the awkward text back unchanged
    EXPECT_TRUE (python.dumps[names.indexOf ("tool activity")].contains (
        "\"summary\": \"Beat \\\"one\\\"\\u0007\\u0001\\t caf\\u00e9 \\ud83c\\udfb9\""))
        << python.dumps[names.indexOf ("tool activity")];
}
