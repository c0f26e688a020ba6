/*
 * Fills a result struct from the JSON text of a backend reply. Several fields may stand at the
 * root or in the metadata, so one reader is run over the possible places in turn and the earlier
 * find is kept. The readers append or overwrite, which is why a test for a still empty field
 * guards the later calls, either in the caller or inside the reader. Section lists may mix objects
 * and plain names; a running bar cursor places those that give no bars of their own.
 */
#include "backend/GenerationResult.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

#include <map>

using namespace jsonfields;

namespace
{
// A plain value or a missing one gives empty text, so the field holds a JSON container or nothing.
juce::String jsonTextOfContainer (const juce::var& value)
{
    return isObjectOrArray (value) ? util::toJson (value) : juce::String();
}

// Bars are clamped, so the cursor arithmetic stays far from int overflow for any section count.
int clampBar (juce::int64 bar)
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxBarNumber, bar);
}

// Appends to the result, so callers run it again only while no section has been found. The cursor
// is the next free bar, counted from 1. The list "Intro", an object named "Verse" with 8 bars,
// "Intro" gives Intro at 1 to 4, Verse at 5 to 12 and "Intro 2" at 13 to 16.
void readSections (const juce::var& value, GenerationResult& result)
{
    auto* items = value.getArray();

    if (items == nullptr || items->isEmpty())
        return;

    int cursor = 1;
    int appended = 0;
    std::map<juce::String, int> countByName;

    for (auto& item : *items)
    {
        ArrangementSection section;

        if (isObject (item))
        {
            auto name = trimmedText (item, "name");
            auto type = trimmedText (item, "section_type");

            if (type.isEmpty())
                type = trimmedText (item, "type");

            // Numbered by sections kept, not by place in the list: after one named section and one
            // skipped entry, a nameless third entry becomes "Section 2".
            if (name.isEmpty())
                name = type.isNotEmpty() ? type : "Section " + juce::String (appended + 1);

            section.name = name;
            section.type = type;

            // Both bars are needed; with just one of them the section is placed by the cursor.
            if (has (item, "start_bar") && has (item, "end_bar"))
            {
                auto start = barNumber (get (item, "start_bar"));

                // A start of 0 is moved to bar 1 while the end stays as given, so 0 to 8 becomes 1
                // to 8. An end before the start is raised to it: 5 to 3 becomes 5 to 5.
                if (start < 1)
                    start += 1;

                section.startBar = start;
                section.endBar = juce::jmax (start, barNumber (get (item, "end_bar")));
            }
            else
            {
                // Without "bars" a section spans four bars, and a count below one is taken as one.
                // The end bar is inclusive: cursor 5 with a span of 4 ends at bar 8.
                auto span = has (item, "bars") ? juce::jmax (1, barNumber (get (item, "bars"))) : 4;
                section.startBar = cursor;
                section.endBar = clampBar ((juce::int64) cursor + span - 1);
            }
        }
        else if (item.isString())
        {
            auto name = item.toString().trim();

            if (name.isEmpty())
                continue;

            section.name = name;
            // The name also supplies the type: "Pre Chorus" gives "pre_chorus".
            section.type = name.toLowerCase().replace (" ", "_");
            section.startBar = cursor;
            section.endBar = clampBar ((juce::int64) cursor + 3);
        }
        else
        {
            continue;
        }

        // Follows sections with explicit bars too, so the next one without bars starts right after
        // them. At the highest bar number the cursor stays put, and further sections share that
        // bar.
        cursor = clampBar ((juce::int64) section.endBar + 1);

        // Counted by the name before a number is added and without regard to case: "Verse" and
        // "verse" become "Verse" and "verse 2". A name that already holds a digit is left alone
        // even when it repeats.
        auto count = ++countByName[section.name.toLowerCase()];

        if (count > 1 && ! section.name.containsAnyOf ("0123456789"))
            section.name << " " << count;

        result.sections.push_back (section);
        result.sectionNames.add (section.name);
        ++appended;
    }
}

// Runs on the root and then on the metadata. Each block below first tests that its own field still
// has its default, so the two places can complete each other: bars from the root and tracks from
// the metadata both land. The isRegeneration flag is set here but not cleared, so a false in the
// second place does not undo the first.
void readRegeneration (const juce::var& object, GenerationResult& result)
{
    if (boolean (object, "regenerated") || boolean (object, "is_regeneration"))
        result.isRegeneration = true;

    if (result.regeneratedStartBar < 0)
    {
        auto bars = get (object, "regenerated_bars");
        bool found = false;
        int start = 0, end = 0;

        // The bars come either as a two-element array or as an object with both bounds; a lone
        // bound is ignored.
        if (bars.isArray() && bars.size() > 1)
        {
            start = barNumber (bars[0]);
            end = barNumber (bars[1]);
            found = true;
        }
        else if (has (bars, "start_bar") && has (bars, "end_bar"))
        {
            start = barNumber (get (bars, "start_bar"));
            end = barNumber (get (bars, "end_bar"));
            found = true;
        }

        if (found)
        {
            // Moves a start of 0 to bar 1 and leaves the end as it is: 0 and 3 give bars 1 to 3.
            if (start <= 0)
                start += 1;

            result.regeneratedStartBar = start;
            result.regeneratedEndBar = juce::jmax (start, end);
            result.isRegeneration = true;
        }
    }

    if (result.regeneratedTracks.isEmpty())
    {
        if (auto* tracks = get (object, "regenerated_tracks").getArray())
        {
            for (auto& track : *tracks)
            {
                auto name = toText (track).trim();

                // Blank names and repeats are dropped. The comparison respects case, so "Drums"
                // and "drums" both stay.
                if (name.isNotEmpty() && ! result.regeneratedTracks.contains (name))
                    result.regeneratedTracks.add (name);
            }

            if (! result.regeneratedTracks.isEmpty())
                result.isRegeneration = true;
        }
    }

    if (result.changedNoteCount <= 0 && has (object, "changed_note_count"))
    {
        auto count = integer (object, "changed_note_count");

        // A count of zero is no evidence of a regeneration and leaves the flag as it was.
        if (count > 0)
        {
            result.changedNoteCount = count;
            result.isRegeneration = true;
        }
    }
}

// Text-or-JSON fields: containers as JSON text, non-empty text trimmed, anything else unchanged.
void readTextOrJson (const juce::var& value, juce::String& field)
{
    if (isObjectOrArray (value))
    {
        field = util::toJson (value);
    }
    else if (value.isString())
    {
        auto text = value.toString().trim();

        if (text.isNotEmpty())
            field = text;
    }
}

// Text is kept even when it does not parse to an object, so verifierDiagnosticJson can be filled
// while hasVerifierDiagnostic is false. Test the flag before using the parsed report.
void readVerifierDiagnostic (const juce::var& value, GenerationResult& result)
{
    if (isObject (value))
    {
        result.hasVerifierDiagnostic = true;
        result.verifierDiagnostic = parseDiagnosticsReport (value);
        result.verifierDiagnosticJson = util::toJson (value);
    }
    else if (value.isString())
    {
        auto text = value.toString().trim();

        if (text.isEmpty())
            return;

        result.verifierDiagnosticJson = text;
        auto parsed = parseObject (text);

        if (isObject (parsed))
        {
            result.hasVerifierDiagnostic = true;
            result.verifierDiagnostic = parseDiagnosticsReport (parsed);
        }
    }
}

// Groups takes by track and keeps their order within each: takes for "a", "b", "a" give "a" the
// first and third and "b" the second. Entries that are not objects are skipped.
juce::String buildTakes (const juce::Array<juce::var>& takes)
{
    auto byTrack = newObject();
    auto* tracks = byTrack.getDynamicObject();

    for (auto& take : takes)
    {
        if (! isObject (take))
            continue;

        auto trackName = text (take, "track");
        // JUCE does not allow an Identifier to be made from an empty string, so takes without a
        // track name are gathered under the default, null one.
        auto key = trackName.isEmpty() ? juce::Identifier() : juce::Identifier (trackName);
        auto existing = tracks->getProperty (key);

        juce::Array<juce::var> list;

        // Works on a copy of the earlier list; setProperty then puts the longer list in its place.
        if (auto* earlier = existing.getArray())
            list = *earlier;

        list.add (take);
        tracks->setProperty (key, list);
    }

    auto result = newObject();
    result.getDynamicObject()->setProperty ("tracks", byTrack);
    return util::toJson (result);
}
} // namespace

void parseGenerationResult (const juce::String& text, GenerationResult& result)
{
    result = GenerationResult();

    auto root = parseObject (text);

    if (! isObject (root))
        return;

    result.taskId = jsonfields::text (root, "task_id");
    result.requestId = jsonfields::text (root, "request_id");
    result.success = boolean (root, "success");
    result.midiPath = jsonfields::text (root, "midi_path");
    result.audioPath = jsonfields::text (root, "audio_path");
    result.renderReportPath = jsonfields::text (root, "render_report_path");
    result.rendererPath = jsonfields::text (root, "renderer_path");
    result.pipelineStages = jsonTextOfContainer (get (root, "pipeline_stages"));
    result.trackPrograms = jsonTextOfContainer (get (root, "track_programs"));
    result.mpcPath = jsonfields::text (root, "mpc_path");

    auto stems = get (root, "stems_path");

    // Stems come as a list of paths or as one path, and both end up in the same array.
    if (stems.isArray())
        result.stemPaths = textArray (stems);
    else if (stems.isString() && stems.toString().isNotEmpty())
        result.stemPaths.add (stems.toString());

    // The places are tried in this order: the root's sections, the metadata's sections, the
    // metadata's score plan, the root's score plan. A list whose entries were all skipped leaves
    // the sections empty, so the next place is still tried.
    readSections (get (root, "sections"), result);

    auto metadata = get (root, "metadata");
    const bool hasMetadata = isObject (metadata);

    if (hasMetadata)
    {
        result.bpm = integer (metadata, "bpm");
        result.key = jsonfields::text (metadata, "key");
        result.genre = jsonfields::text (metadata, "genre");
        result.orchestralStagePreset = jsonfields::text (metadata, "orchestral_stage_preset");
        result.orchestralStagePresetResolved = jsonfields::text (metadata, "orchestral_stage_preset_resolved");

        if (result.sections.empty())
            readSections (get (metadata, "sections"), result);

        auto plan = get (metadata, "score_plan");

        if (result.sections.empty() && isObject (plan))
            readSections (get (plan, "sections"), result);
    }

    auto plan = get (root, "score_plan");

    if (result.sections.empty() && isObject (plan))
        readSections (get (plan, "sections"), result);

    readRegeneration (root, result);

    // Must follow the root's call, since the first bars, tracks or count found are the ones kept.
    if (hasMetadata)
        readRegeneration (metadata, result);

    result.duration = floatNumber (root, "duration");
    result.samplesGenerated = integer (root, "samples_generated");
    result.errorCode = integer (root, "error_code");
    result.errorMessage = jsonfields::text (root, "error_message");

    auto instrumentsUsed = get (root, "instruments_used");
    auto instrumentPatches = get (root, "instrument_patches");

    // Any other type leaves the field void, as the struct promises.
    if (instrumentsUsed.isArray())
        result.instrumentsUsed = instrumentsUsed;

    if (instrumentPatches.isArray())
        result.instrumentPatches = instrumentPatches;

    readVerifierDiagnostic (get (root, "verifier_diagnostic"), result);
    readTextOrJson (get (root, "audio_audit"), result.audioAudit);
    readTextOrJson (get (root, "synth_macros"), result.synthMacros);
    readTextOrJson (get (root, "motif_diagnostics"), result.motifDiagnostics);

    if (hasMetadata)
    {
        // Tests the text rather than the flag, so unparsed text from the root also keeps the
        // metadata's diagnostic out.
        if (result.verifierDiagnosticJson.isEmpty())
            readVerifierDiagnostic (get (metadata, "verifier_diagnostic"), result);

        if (result.audioAudit.isEmpty())
            readTextOrJson (get (metadata, "audio_audit"), result.audioAudit);

        if (result.synthMacros.isEmpty())
            readTextOrJson (get (metadata, "synth_macros"), result.synthMacros);

        if (result.motifDiagnostics.isEmpty())
            readTextOrJson (get (metadata, "motif_diagnostics"), result.motifDiagnostics);
    }

    // An empty array still gives JSON text with an empty "tracks" object, while a missing one
    // leaves the field empty.
    if (auto* takes = get (root, "takes").getArray())
        result.takes = buildTakes (*takes);
}
