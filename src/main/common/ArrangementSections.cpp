/*
 * Finds the sections of a song, with 1-based bars and inclusive ends. The function read tries its
 * sources in order and returns the first that yields a section: the result's own list, the render
 * report, then the project metadata. Both JSON sources go through parse, which clamps bars but
 * does not fit them to the song length. If none yields a section, names are spread over the length
 * that songLengthBars works out.
 */
#include "main/common/ArrangementSections.h"

#include "backend/JsonFields.h"
#include "main/common/BackendPaths.h"
#include "main/common/ProjectMetadata.h"
#include "main/common/RenderReportSummary.h"
#include "util/Json.h"

#include <cmath>

namespace ArrangementSections
{
namespace
{
// A void value counts as absent, so a section whose start_bar is null is placed by the cursor.
bool present (const juce::var& object, const juce::Identifier& key)
{
    return jsonfields::has (object, key) && ! jsonfields::get (object, key).isVoid();
}

// Takes 64 bits so that a caller can add a length to a bar number before the limit is applied.
int clampBar (juce::int64 bar)
{
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) jsonfields::maxBarNumber, bar);
}

/** The first list of the keys' paths that yields any section. */
std::vector<ArrangementSection> firstSections (const juce::var& object,
                                               std::initializer_list<std::pair<const char*, const char*>> paths)
{
    std::vector<ArrangementSection> sections;

    for (const auto& [outer, inner] : paths)
    {
        // A null inner key means that the list sits directly in the object; otherwise outer names
        // the object that holds it.
        const auto holder = inner != nullptr ? jsonfields::get (object, outer) : object;
        parse (jsonfields::get (holder, inner != nullptr ? inner : outer), sections);

        if (! sections.empty())
            break;
    }

    return sections;
}
} // namespace

void parse (const juce::var& value, std::vector<ArrangementSection>& sections)
{
    const auto* items = value.getArray();

    if (items == nullptr)
        return;

    // The cursor is the next free bar. It starts at 1 on each call, even when the vector already
    // holds sections.
    int cursor = 1;

    for (const auto& item : *items)
    {
        if (! jsonfields::isObject (item))
            continue;

        ArrangementSection section;
        auto name = jsonfields::trimmedText (item, "name");
        auto type = jsonfields::trimmedText (item, "section_type");

        if (type.isEmpty())
            type = jsonfields::trimmedText (item, "type");

        if (name.isEmpty())
            name = type.isNotEmpty() ? type : "Section " + juce::String ((int) sections.size() + 1);

        // Zero stands for "no length given"; a length that is given counts as at least one bar.
        const int bars = present (item, "bars") ? juce::jmax (jsonfields::barNumber (jsonfields::get (item, "bars")), 1) : 0;

        // Both ends are needed. An item with just one of them is placed by the cursor like an item
        // with none.
        if (present (item, "start_bar") && present (item, "end_bar"))
        {
            auto start = jsonfields::barNumber (jsonfields::get (item, "start_bar"));

            // A start of 0 moves to bar 1 while the end stays, so 0 to 8 is read as 1 to 8.
            if (start < 1)
                start += 1;

            section.startBar = start;
            section.endBar = juce::jmax (jsonfields::barNumber (jsonfields::get (item, "end_bar")), start);
        }
        else
        {
            // The cursor is bounded too, so a long list of long sections cannot overflow it.
            section.startBar = clampBar (cursor);
            // Without a length a section takes four bars: at cursor 9 it covers 9 to 12, and with
            // 8 bars it covers 9 to 16.
            section.endBar = juce::jmax (section.startBar, clampBar ((juce::int64) cursor + (bars >= 1 ? bars : 4) - 1));
        }

        section.name = name;
        section.type = type;
        sections.push_back (section);
        // Sections with explicit bars move the cursor too, so a following item that has just a
        // length starts right after them.
        cursor = section.endBar + 1;
    }
}

int songLengthBars (const Sources& sources)
{
    double seconds = 0.0;

    if (sources.result != nullptr && sources.result->duration > 0.5f)
        seconds = sources.result->duration;
    else if (sources.loadedAudioSeconds > 0.5)
        seconds = sources.loadedAudioSeconds;
    else
        seconds = sources.engineTotalSeconds;

    // A rendered tempo from 30 up is used as it is, since the audio's seconds belong to it. The
    // app tempo is the fallback, held within 40 to 240, so the division below never meets zero.
    const double tempo = sources.renderedTempo >= 30.0 ? sources.renderedTempo
                                                       : (double) juce::jlimit (40, 240, sources.appTempo);
    juce::int64 bars = sources.appBars;

    // A bar is four beats, or 240 / tempo seconds: 60 seconds at 120 give 60 / 2 = 30 bars. The
    // cap comes before llround so that a huge duration stays within the integer's range. Without a
    // usable duration the app's bar count remains.
    if (std::isfinite (seconds) && seconds > 0.5 && tempo >= 30.0)
        bars = juce::jmax ((juce::int64) std::llround (juce::jmin (seconds / (240.0 / tempo), 1.0e6)), (juce::int64) 4);

    return (int) juce::jlimit ((juce::int64) 4, (juce::int64) 256, bars);
}

juce::StringArray numberRepeatedNames (const juce::StringArray& names)
{
    juce::StringArray seen, numbered;

    for (const auto& raw : names)
    {
        const auto name = raw.trim();

        if (name.isEmpty())
            continue;

        // Counting runs over the names before numbering and ignores case, so "Verse", "verse",
        // "Verse" gives "Verse", "verse 2", "Verse 3".
        int occurrence = 1;

        for (const auto& earlier : seen)
            if (earlier.equalsIgnoreCase (name))
                ++occurrence;

        seen.add (name);
        // A name that already holds a digit is left alone, so "Verse 1" never becomes "Verse 1 2".
        const bool hasDigit = name.containsAnyOf ("0123456789");
        numbered.add (occurrence > 1 && ! hasDigit ? name + " " + juce::String (occurrence) : name);
    }

    return numbered;
}

juce::StringArray defaultFormNames (int totalBars)
{
    if (totalBars <= 16)
        return { "Intro", "Verse 1", "Chorus 1", "Bridge", "Outro" };

    if (totalBars <= 47)
        return { "Intro", "Verse 1", "Chorus 1", "Verse 2", "Bridge", "Chorus 2", "Outro" };

    return { "Intro", "Verse 1", "Pre-Chorus", "Chorus 1", "Verse 2", "Chorus 2", "Bridge", "Solo", "Final Chorus", "Outro" };
}

std::vector<ArrangementSection> spread (const juce::StringArray& names, int totalBars)
{
    // At least one section is made: with no names, names[0] reads as empty and a single "Section
    // 1" takes the whole length.
    const int n = juce::jmax (1, names.size());
    std::vector<ArrangementSection> sections;
    int start = 1;

    for (int i = 0; i < n; ++i)
    {
        // The share is worked out anew from the bars still left, so rounding is spread out. Five
        // names over 18 bars get 3, 3, 4, 4 and 4.
        const int remaining = juce::jmax (totalBars - start + 1, 1);
        const int length = i == n - 1 ? remaining : juce::jmax (remaining / (n - i), 1);

        ArrangementSection section;
        section.name = names[i].trim();

        if (section.name.isEmpty())
            section.name = "Section " + juce::String (i + 1);

        section.startBar = start;
        section.endBar = juce::jmax (start + length - 1, start);
        // The type comes from the name: "Final Chorus" gives "final_chorus".
        section.type = section.name.toLowerCase().replace (" ", "_");
        sections.push_back (section);
        start = section.endBar + 1;
    }

    return sections;
}

std::vector<ArrangementSection> read (const Sources& sources)
{
    const auto total = songLengthBars (sources);
    const auto* result = sources.result;

    if (result != nullptr && ! result->sections.empty())
        return result->sections;

    const auto source = result != nullptr && result->midiPath.isNotEmpty() ? result->midiPath : sources.currentMidiPath;

    // The report and the metadata are looked up by the MIDI file, so both are skipped when that
    // file does not exist.
    if (namesExistingFile (source))
    {
        const auto midiFile = fileFromBackendPath (source);

        if (const auto reportFile = RenderReport::fileBeside (source); reportFile.existsAsFile())
        {
            const auto report = util::parseJsonFile (reportFile);

            if (jsonfields::isObject (report))
                if (auto found = firstSections (report, { { "sections", nullptr }, { "score_plan", "sections" } });
                    ! found.empty())
                    return found;
        }

        const auto entry = readProjectMetadataEntry (midiFile);

        if (jsonfields::isObject (entry))
            if (auto found = firstSections (entry, { { "sections", nullptr },
                                                     { "outputs", "sections" },
                                                     { "score_plan", "sections" } });
                ! found.empty())
                return found;
    }

    // Blank names are dropped here, so a result that has nothing but blank names also ends with
    // the default form.
    auto names = result != nullptr ? numberRepeatedNames (result->sectionNames) : juce::StringArray();

    if (names.isEmpty())
        names = defaultFormNames (total);

    return spread (names, total);
}
} // namespace ArrangementSections
