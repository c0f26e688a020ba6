/*
 * Reads the per-track synth presets and macro settings out of JSON text. Entries that are not
 * objects or name no preset are dropped, while a preset without macros is still returned.
 */
#include "backend/TrackTemplate.h"

#include "backend/JsonFields.h"
#include "util/Json.h"

#include <cmath>

using namespace jsonfields;

const std::array<const char*, TrackTemplate::numMacros>& TrackTemplate::macroNames()
{
    // The order is the index into macroSet and macroValues, so it must not change on its own.
    static const std::array<const char*, numMacros> names { "tone", "resonance", "drive", "attack",
                                                            "release", "glide", "breath", "space" };
    return names;
}

std::vector<TrackTemplate> parseTrackTemplates (const juce::String& synthMacrosJson)
{
    std::vector<TrackTemplate> templates;
    auto root = parseObject (synthMacrosJson);
    auto* tracks = get (root, "tracks").getArray();

    if (tracks == nullptr)
        return templates;

    for (auto& track : *tracks)
    {
        if (! isObject (track))
            continue;

        TrackTemplate t;
        t.preset = trimmedText (track, "preset");
        t.source = trimmedText (track, "source");

        if (t.preset.isEmpty())
            continue;

        auto ref = get (track, "track_ref");

        if (isObject (ref))
        {
            if (has (ref, "index"))
                t.trackIndex = integer (ref, "index", -1);

            t.name = trimmedText (ref, "name");
            t.role = trimmedText (ref, "role");
        }

        auto macros = get (track, "macros");

        if (isObject (macros))
        {
            bool anySet = false;

            for (int i = 0; i < TrackTemplate::numMacros; ++i)
            {
                auto name = TrackTemplate::macroNames()[(size_t) i];

                if (! has (macros, name))
                    continue;

                // NaN is the fallback, so the finite test below skips an unreadable value and its
                // macro keeps 0.5 with macroSet false.
                auto value = toDouble (get (macros, name), std::nan (""));

                if (! std::isfinite (value))
                    continue;

                t.macroSet[(size_t) i] = true;
                // A value of 1.7 is stored as 1.0, but macrosJson below is written from the object
                // as received and still says 1.7.
                t.macroValues[(size_t) i] = (float) juce::jlimit (0.0, 1.0, value);
                anySet = true;
            }

            if (anySet)
                t.macrosJson = util::toJson (macros);
        }

        templates.push_back (t);
    }

    return templates;
}
