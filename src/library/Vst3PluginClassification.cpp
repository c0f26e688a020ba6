/*
 * Picks an instrument's family, role and tags by testing the words of its name and category
 * against fixed word lists. One chain of tests settles the family and the first hit wins; for
 * bass, keys and brass a helper then runs a shorter chain over the same words to choose the role.
 * The order of the tests is therefore part of the result at both levels. The conversion to
 * catalogue entries at the end stands apart and classifies nothing.
 */
#include "library/Vst3PluginClassification.h"

#include "library/InstrumentNameWords.h"

namespace hxv
{
namespace
{
// Runs only once the Bass family is chosen, so it need not ask whether this is a bass at all, just
// which kind.
juce::String bassRole (const juce::StringArray& w)
{
    if (anyWordMatches (w, { "808", "sublab" }) || anyWordContains (w, { "808" }))
        return "808_bass";
    if (anyWordMatches (w, { "moog", "minimoog" }))
        return "moog_bass";
    if (anyWordMatches (w, { "acoustic", "upright", "electric", "modo" }))
        return "bass";
    // Bass words without a test above, such as "303" or "reese", end here.
    return "synth_bass";
}

juce::String keysRole (const juce::StringArray& w)
{
    // Tested before the piano words: a name holding both "ep" and "piano" becomes "rhodes", not
    // "piano".
    if (anyWordMatches (w, { "rhodes", "ep", "epiano", "lounge", "stage73" }))
        return "rhodes";
    if (anyWordMatches (w, { "organ", "b3", "hammond" }))
        return "organ";
    if (anyWordMatches (w, { "clav", "clavinet" }))
        return "clavinet";
    if (anyWordMatches (w, { "piano", "pianoteq", "ivory" }) || anyWordContains (w, { "piano" }))
        return "piano";
    // Reached by family words that have no role of their own here, such as "celesta" or
    // "harpsichord".
    return "keys";
}

juce::String brassRole (const juce::StringArray& w)
{
    if (anyWordMatches (w, { "sax", "saxophone" }))
        return "sax";
    if (anyWordMatches (w, { "trumpet" }))
        return "trumpet";
    // Horn, trombone, tuba and woodwind all share this role.
    return "brass_stabs";
}
} // namespace

InstrumentClassification classifyVst3Plugin (const PluginInstrumentInfo& plugin)
{
    InstrumentClassification result;

    result.displayName = plugin.displayName.trim();
    // A blank name falls back to the id's text after its first colon: "vst3:Foo" gives "Foo". An
    // id without a colon gives an empty string, so the fixed name below takes over and the result
    // never has an empty display name.
    if (result.displayName.isEmpty())
        result.displayName = plugin.id.fromFirstOccurrenceOf (":", false, false).trim();
    if (result.displayName.isEmpty())
        result.displayName = "VST3 Instrument";

    auto w = splitNameWords (result.displayName);
    // Category words join the name's words with equal weight, so a category alone can decide the
    // family when the name says nothing.
    w.addArray (splitNameWords (plugin.category));
    // Kept apart from the other words, so that a maker with "drum" in its name does not turn its
    // piano into Drums.
    const auto maker = splitNameWords (plugin.manufacturer);

    result.tags.add ("vst3");
    const auto decide = [&result] (const char* family, const juce::String& role, std::initializer_list<const char*> tags)
    {
        result.family = family;
        result.canonicalRole = role;
        for (auto* tag : tags)
            addTag (result.tags, tag);
    };
    // Also tags the role: an 808 bass ends with "vst3", "bass" and "808_bass". Families that call
    // decide directly get just the tags they list.
    const auto withRole = [&] (const char* family, const juce::String& role, const char* tag)
    {
        decide (family, role, { tag });
        addTag (result.tags, role);
    };

    // Moving a branch changes results. "Drum" beside "bass" gives Drums, and "string" beside
    // "synth" gives Strings, because the broad synth words come late and catch what no specific
    // family claimed. The last two branches give the same family and role; only a recognised synth
    // word adds the "lead" tag.
    if (anyWordMatches (w, { "drum", "drums", "drumkit", "kit", "kits", "drummer", "perc", "percussion", "kick", "snare",
                             "beat", "battery", "ezdrummer", "superior", "addictive", "powerdrumkit", "mtpower", "xo", "atlas" })
        || anyWordContains (w, { "drum", "perc" }))
        withRole ("Drums", "drum_kit", "drums");
    else if (anyWordMatches (w, { "bass", "sub", "808", "trilian", "sublab", "303", "tb303", "sh101", "moog", "reese" })
             || anyWordContains (w, { "bass", "808", "sublab" }))
        withRole ("Bass", bassRole (w), "bass");
    else if (anyWordMatches (w, { "keys", "key", "keyscape", "piano", "pianoteq", "rhodes", "wurli", "wurlitzer", "ep",
                                  "epiano", "organ", "b3", "hammond", "clav", "clavinet", "harpsichord", "celesta", "ivory",
                                  "dx7", "dexed", "lounge", "stage73", "addictivekeys" })
             || anyWordContains (w, { "piano", "keyscape", "rhodes", "wurli", "organ", "clav" }))
        withRole ("Keys", keysRole (w), "keys");
    else if (anyWordMatches (w, { "pad", "pads", "atmos", "atmosphere", "ambient", "drone", "texture", "choir", "omnisphere" })
             || anyWordContains (w, { "atmos", "ambient" }))
        withRole ("Pad", "warm_pad", "pad");
    else if (anyWordMatches (w, { "string", "strings", "violin", "viola", "cello", "orch", "orchestra", "orchestral",
                                  "symphony", "ensemble", "bbc", "harp" })
             || anyWordContains (w, { "string", "orch" }))
        decide ("Strings", "strings", { "strings" });
    else if (anyWordMatches (w, { "brass", "horn", "horns", "trumpet", "sax", "saxophone", "trombone", "tuba", "woodwind" })
             || anyWordContains (w, { "brass", "trumpet", "sax" }))
        withRole ("Brass", brassRole (w), "brass");
    else if (anyWordMatches (w, { "guitar", "guitars", "gtr", "strat", "tele", "nylon", "banjo", "mandolin", "ukulele",
                                  "sitar", "pluck" })
             || anyWordContains (w, { "guitar" }))
        decide ("Guitar", "guitar", { "guitar" });
    else if (anyWordMatches (w, { "fx", "sfx", "riser", "noise", "vox", "vocal", "vocals", "vocoder", "talkbox" }))
        decide ("FX", anyWordMatches (w, { "vox", "vocal", "vocals", "vocoder", "talkbox" }) ? "vocal" : "fx", { "fx" });
    else if (anyWordMatches (w, { "labs", "kontakt", "sampler", "decentsampler", "sforzando", "halion", "uvi", "workstation" })
             || anyWordMatches (maker, { "spitfire" }))
        decide ("Keys", "keys", { "sampler", "keys" });
    else if (anyWordMatches (w, { "synth", "synths", "synthesizer", "lead", "leads", "vital", "serum", "obxd", "ob", "diva",
                                  "surge", "pigments", "massive", "sylenth", "sylenth1", "prophet", "juno", "jupiter",
                                  "wavetable", "analog", "poly", "mono", "fm", "modular", "arp", "zebra", "hive", "repro",
                                  "helm", "tyrell", "odin", "odin2", "cardinal", "vcv" })
             || anyWordContains (w, { "synth", "obxd" }))
        decide ("Lead", "synth_lead", { "synth", "lead" });
    else
        decide ("Lead", "synth_lead", { "synth" });

    return result;
}

std::vector<PluginCatalogEntry> pluginCatalogEntries (const std::vector<PluginInstrumentInfo>& plugins)
{
    std::vector<PluginCatalogEntry> entries;
    entries.reserve (plugins.size());
    // The values are matched to the entry by position, so this order must follow the entry's own.
    // The display name goes in as it is, without the trimming and fallbacks used when classifying.
    for (const auto& plugin : plugins)
        entries.push_back ({ plugin.id, plugin.displayName, plugin.manufacturer, plugin.category, plugin.fileOrIdentifier });
    return entries;
}
} // namespace hxv
