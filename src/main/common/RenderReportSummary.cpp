/*
 * Builds a short text of labelled lines about a generation result, and reads single lines back out
 * of such a text. buildSummary takes what the result itself carries first, then turns to the
 * report file that findFile locates and lets it fill in the parts still unshown; the analysis line
 * comes from the report alone. The append functions add to the caller's text and hold no state.
 * The reading functions recognise a line by its prefix, not its position, so the labels written
 * here and the prefixes searched for must stay in step.
 */
#include "main/common/RenderReportSummary.h"

#include "backend/JsonFields.h"
#include "main/common/BackendPaths.h"
#include "util/Json.h"

namespace RenderReport
{
namespace
{
const juce::String reportSuffix { "_render_report.json" };

/** Scalars as their ordinary text; containers and other values of the wrong kind read as empty. */
juce::String valueText (const juce::var& value)
{
    return jsonfields::isObjectOrArray (value) ? juce::String() : jsonfields::toText (value);
}

juce::String propertyText (const juce::var& object, const juce::Identifier& key)
{
    return valueText (jsonfields::get (object, key));
}

void appendLine (juce::String& text, const juce::String& line) { text << line << "\n"; }
} // namespace

// Builds the name without checking that the report is there: "/out/song.wav" gives
// "/out/song_render_report.json". Audio and MIDI files with the same folder and base name
// therefore lead to the same report.
juce::File fileBeside (const juce::String& path)
{
    if (! namesExistingFile (path))
        return {};

    const auto file = fileFromBackendPath (path);
    return file.getSiblingFile (file.getFileNameWithoutExtension() + reportSuffix);
}

juce::File findFile (const GenerationResult& result)
{
    // A report path that names no existing file is passed over, and the search goes on beside the
    // audio and then the MIDI.
    if (namesExistingFile (result.renderReportPath))
        return fileFromBackendPath (result.renderReportPath);

    for (const auto* path : { &result.audioPath, &result.midiPath })
        if (const auto beside = fileBeside (*path); beside.existsAsFile())
            return beside;

    return {};
}

juce::String joinFirstThreeValues (const juce::var& values)
{
    const auto* items = values.getArray();

    if (items == nullptr)
        return {};

    juce::StringArray texts;

    // An unusable value keeps its place as an empty text: "Piano", an object and "Bass" give
    // "Piano, , Bass".
    for (int i = 0; i < juce::jmin (3, items->size()); ++i)
        texts.add (valueText (items->getReference (i)));

    return texts.joinIntoString (", ");
}

bool appendPrograms (juce::String& text, const juce::var& tracks)
{
    const auto* items = tracks.getArray();

    if (items == nullptr)
        return false;

    juce::StringArray entries;

    for (const auto& item : *items)
    {
        // The limit counts entries written, not items visited, so skipped tracks do not use up the
        // six places.
        if (entries.size() >= 6)
            break;

        if (! jsonfields::isObject (item))
            continue;

        const auto name = propertyText (item, "track_name");
        const auto programs = joinFirstThreeValues (jsonfields::get (item, "gm_program_names"));
        const auto family = propertyText (item, "patch_family");
        const auto quality = propertyText (item, "source_quality");

        // Program names win over the patch family, and the quality is shown with programs alone:
        // "Bass=Finger Bass [high]", but "Bass=strings" for a family. A track with neither is left
        // out.
        if (programs.isNotEmpty())
            entries.add (name + "=" + programs + (quality.isNotEmpty() ? " [" + quality + "]" : juce::String()));
        else if (family.isNotEmpty())
            entries.add (name + "=" + family);
    }

    // The text is still untouched here, and the false lets buildSummary try the report's track
    // list instead.
    if (entries.isEmpty())
        return false;

    appendLine (text, "Programs: " + entries.joinIntoString ("; "));
    return true;
}

bool appendStages (juce::String& text, const juce::var& stages)
{
    auto* object = stages.getDynamicObject();

    if (object == nullptr)
        return false;

    juce::StringArray names;

    for (const auto& property : object->getProperties())
    {
        const auto key = property.name.toString();
        // Cutting at the first dot groups the settings of one stage: "mix.gain" and "mix.peak"
        // give a single "mix", at the place where it first occurs. A key that starts with a dot
        // gives an empty name and is dropped.
        const auto name = key.containsChar ('.') ? key.upToFirstOccurrenceOf (".", false, false) : key;

        if (name.isNotEmpty() && ! names.contains (name))
            names.add (name);
    }

    bool added = false;

    if (! names.isEmpty())
    {
        appendLine (text, "Stages: " + names.joinIntoString (", "));
        added = true;
    }

    // Each of these is one property name with the dot as part of it, like the keys cut above.
    const auto profile = propertyText (stages, "fluidsynth_file_mastering.profile");
    const auto gainFloor = propertyText (stages, "fluidsynth_file_mastering.gain_floor");
    const auto reverbSend = propertyText (stages, "fluidsynth_file_mastering.reverb_send");

    const std::pair<const char*, juce::String> lines[] = { { "Profile: ", profile },
                                                           { "Reverb send: ", reverbSend },
                                                           { "Gain floor: ", gainFloor } };

    for (const auto& [label, value] : lines)
    {
        if (value.isNotEmpty())
        {
            appendLine (text, label + value);
            added = true;
        }
    }

    return added;
}

void appendAudioAnalysisLine (juce::String& text, const juce::var& report)
{
    const auto analysis = jsonfields::get (report, "audio_analysis");

    if (! jsonfields::isObject (analysis))
        return;

    // The type is tested before the cast, so a text "true" or a number 1 does not count as passed
    // and reads "needs review".
    const bool passed = jsonfields::get (analysis, "passed").isBool() && (bool) jsonfields::get (analysis, "passed");
    appendLine (text, juce::String ("Analysis: ") + (passed ? "passed" : "needs review")
                          + ", score=" + propertyText (analysis, "genre_match_score"));
}

juce::String buildSummary (const GenerationResult& result)
{
    juce::String text;
    bool rendererShown = false, programsShown = false, stagesShown = false;

    if (result.rendererPath.isNotEmpty())
    {
        appendLine (text, "Renderer: " + result.rendererPath);
        rendererShown = true;
    }

    // Text that does not parse to a usable list adds no line and leaves the flag false, so the
    // report can still supply the programs. The stages below work the same way.
    if (result.trackPrograms.isNotEmpty())
        programsShown = appendPrograms (text, util::parseJson (result.trackPrograms));

    if (result.pipelineStages.isNotEmpty())
        stagesShown = appendStages (text, util::parseJson (result.pipelineStages));

    const auto reportFile = findFile (result);

    // The "not found" and "unreadable" notices appear when the result gave no line at all;
    // otherwise its own lines stand without a notice.
    if (! reportFile.existsAsFile())
        return text.isNotEmpty() ? text : juce::String ("Render report: (not found)\n");

    const auto report = util::parseJsonFile (reportFile);

    if (! jsonfields::isObject (report))
        return text.isNotEmpty() ? text : juce::String ("Render report: (unreadable)\n");

    // Lines from the report follow those of the result, so the order varies: with stages from the
    // result alone, "Stages:" comes before "Renderer:".
    if (! rendererShown)
        appendLine (text, "Renderer: " + propertyText (report, "renderer_path"));

    if (! programsShown)
        appendPrograms (text, jsonfields::get (report, "track_realization_statuses"));

    appendAudioAnalysisLine (text, report);

    if (! stagesShown)
        appendStages (text, jsonfields::get (report, "pipeline_stages"));

    return text;
}

juce::String displayNameFromPathText (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Text without a slash is taken as a name already and keeps any extension. When baseNameOf
    // finds no name, the whole trimmed text is returned.
    if (trimmed.containsChar ('/') || trimmed.containsChar ('\\'))
        if (const auto name = baseNameOf (trimmed); name.isNotEmpty())
            return name;

    return trimmed;
}

juce::String findSummaryLineValue (const juce::String& summary, const juce::String& prefix)
{
    for (const auto& line : juce::StringArray::fromLines (summary))
    {
        if (! line.trim().startsWithIgnoreCase (prefix))
            continue;

        // The position is sought in the untrimmed line, so leading blanks are skipped with the
        // prefix: "  Renderer: Synth" with "Renderer:" has it at 2, and the text from 11 on trims
        // to "Synth".
        const auto at = line.indexOfIgnoreCase (prefix);
        return line.substring (at + prefix.length()).trim();
    }

    return {};
}

juce::String firstSummaryHeadline (const juce::String& summary)
{
    // Written in lower case because they are compared with the lowered line. A new kind of detail
    // line needs its prefix here, or it can be returned as the headline; "Renderer:" and
    // "Analysis:" lines do count as headlines.
    static const char* const detailPrefixes[] = { "programs:", "stages:", "profile:", "gain floor:", "reverb send:" };

    for (const auto& line : juce::StringArray::fromLines (summary))
    {
        const auto trimmed = line.trim();

        if (trimmed.isEmpty())
            continue;

        const auto lower = trimmed.toLowerCase();
        bool detail = false;

        for (const auto* prefix : detailPrefixes)
            detail = detail || lower.startsWith (prefix);

        if (! detail)
            return trimmed;
    }

    return {};
}
} // namespace RenderReport
