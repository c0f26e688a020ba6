/*
 * Suggests an instrument for a track from its name and genre. The name is split into words that
 * give a family and a role; a matching pinned item then wins, and otherwise rules for each family
 * choose between the best-scoring sample item and a fixed built-in preset. Whatever is returned
 * has passed isItemPlayable, and an empty string means no suggestion. The order of the tests
 * matters throughout, since the first hit decides.
 */
#include "library/InstrumentCatalog.h"

#include "library/InstrumentNameWords.h"
#include "library/PlayableItemChecks.h"

namespace hxv
{
namespace
{
using Keywords = std::initializer_list<const char*>;

// Gives "Brass Stabs", "brass-stabs" and "brass_stabs" the same key, so that pins, roles and track
// names can be compared directly.
juce::String roleKey (const juce::String& text)
{
    return text.trim().toLowerCase().replaceCharacter (' ', '_').replaceCharacter ('-', '_');
}

// Case-sensitive, so the text must be in lower case like the parts.
bool containsAny (const juce::String& text, Keywords parts)
{
    for (auto* part : parts)
        if (text.contains (part))
            return true;
    return false;
}

// Expects a roleKey. These are the roles for which another instrument of the same family is no
// substitute; "bass" or "synth_lead" are absent, so other items of their family may stand in.
bool isMelodicRole (const juce::String& key)
{
    for (auto* role : { "rhodes", "wurlitzer", "clavinet", "piano", "organ", "strings", "brass", "brass_stabs", "sax",
                        "trumpet", "guitar", "krar", "harp", "flute" })
        if (key == role)
            return true;
    return false;
}

// Plug-ins and built-in presets fail this test, which keeps them out of
// findBestCatalogItemForFamily.
bool isSampleBasedKind (const juce::String& kind)
{
    for (auto* k : { "xpm", "sfz", "sf2", "multisample_folder", "multisample", "audio", "sample" })
        if (kind == k)
            return true;
    return false;
}

// A plain "audio" file that matches the role reaches 10 + 18 = 28 and still loses to an "sfz"
// without the match at 30.
int kindScore (const juce::String& kind)
{
    if (kind == "xpm" || kind == "sfz") return 30;
    if (kind == "multisample_folder" || kind == "multisample" || kind == "sf2") return 22;
    return 10;
}

struct FamilyAndRole
{
    juce::String family, role;
};

// Takes the lower-case text and its words, and tests from top to bottom: "bass drum" is Drums
// because drums come before bass. The word tests accept trailing digits, as in "bass2", while the
// tests on the whole text also find joined words such as "subbass". Both fields stay empty when
// nothing matches.
FamilyAndRole familyAndRoleFor (const juce::String& n, const juce::StringArray& w)
{
    const auto m = [&w] (Keywords keywords) { return anyWordMatches (w, keywords); };

    // Must come before the drums, whose test for "drum" would also take "kettledrum".
    if (m ({ "timpani", "timpanis", "tympani", "kettledrum", "kettledrums", "tubular", "glockenspiel", "marimba",
             "vibraphone", "xylophone", "celesta", "celeste", "chime", "chimes", "gong", "gongs", "tamtam" })
        || containsAny (n, { "timpani", "tympani", "kettledrum" }))
        return { "OrchestralPercussion", "timpani" };
    if (m ({ "drum", "drums", "drumkit", "kit", "kick", "snare", "hat", "hihat", "perc", "percussion" }) || n.contains ("drum"))
        return { "Drums", "drum_kit" };
    if (m ({ "flute", "washint", "panflute", "shakuhachi", "piccolo" }) || containsAny (n, { "flute", "washint" }))
        return { "Lead", "flute" };
    if (m ({ "talkbox", "vocoder" }))
        return { "Lead", "talkbox_lead" };
    if (m ({ "whine", "whistle" }))
        return { "Lead", "whine_lead" };
    if (m ({ "lead", "leads", "synthlead", "melody" }) || n.contains ("lead"))
        return { "Lead", "synth_lead" };
    if (m ({ "moog", "sub", "808", "synthbass", "bass", "begena" }) || n.contains ("bass"))
    {
        // The acoustic words are tried before the synth ones, so "acoustic synth bass" is
        // acoustic. A bare "808" matches neither list and gets the role "bass".
        if (m ({ "acoustic", "upright", "begena", "contrabass" }))
            return { "Bass", "acoustic_bass" };
        if (m ({ "moog", "sub", "synth", "synthbass" }) || containsAny (n, { "moog", "synth_bass", "sub_bass" }))
            return { "Bass", "moog_bass" };
        return { "Bass", "bass" };
    }
    // "vocal" and "vox" only refine a pad here; on their own they fall through to FX.
    if (m ({ "pad", "pads", "atmos", "ambient", "warmpad", "choir" }) || n.contains ("pad"))
        return { "Pad", m ({ "choir", "vocal", "vox" }) ? "vocal_pad" : "warm_pad" };
    if (m ({ "brass", "horn", "horns", "stab", "stabs", "trumpet", "trombone", "sax", "saxophone" }) || n.contains ("brass"))
        return { "Brass", m ({ "sax", "saxophone" }) ? "sax" : m ({ "trumpet", "trp" }) ? "trumpet" : "brass_stabs" };
    if (m ({ "clav", "clavinet" }))
        return { "Keys", "clavinet" };
    if (m ({ "rhodes", "rhds", "wurli", "wurlitzer", "ep", "epiano", "keys", "piano", "pno", "organ", "org", "b3",
             "hammond", "chords" })
        || n.contains ("key"))
    {
        // The more specific instruments come before the piano, so "rhodes piano" gets the role
        // "rhodes".
        if (m ({ "wurli", "wurlitzer" })) return { "Keys", "wurlitzer" };
        if (m ({ "rhodes", "rhds", "ep", "epiano" })) return { "Keys", "rhodes" };
        if (m ({ "organ", "org", "b3", "hammond" })) return { "Keys", "organ" };
        if (m ({ "piano", "pno" })) return { "Keys", "piano" };
        return { "Keys", "keys" };
    }
    if (m ({ "string", "strings", "violin", "cello", "orch", "harp", "masenqo", "masinko" }))
        return { "Strings", m ({ "harp" }) ? "harp" : "strings" };
    if (m ({ "guitar", "gtr", "krar", "lyre", "pluck" }))
        return { "Guitar", m ({ "krar", "lyre" }) ? "krar" : "guitar" };
    if (m ({ "fx", "sfx", "riser", "vocal", "vox" }))
        return { "FX", "fx" };
    return {};
}

// A pin matches the whole track name, the role, or the family with or without a plural "s": the
// pin "drum" fits the family "Drums".
bool pinnedRoleMatches (const juce::String& pinnedRole, const juce::String& trackText, const juce::String& role,
                        const juce::String& family)
{
    const auto pk = roleKey (pinnedRole), nk = roleKey (trackText), rk = roleKey (role), fk = roleKey (family);
    return pk.isNotEmpty()
           && (pk == nk || (rk.isNotEmpty() && pk == rk)
               || (fk.isNotEmpty() && (pk == fk || pk == fk + "s" || pk + "s" == fk)));
}

// Only melodic roles can conflict. For "rhodes" an item with the role "piano", "unknown" or none
// is refused; "brass" and "brass_stabs" may replace each other.
bool roleConflicts (const juce::String& wantedRole, const juce::String& itemRole)
{
    const auto wanted = roleKey (wantedRole);
    if (! isMelodicRole (wanted))
        return false;

    const auto have = roleKey (itemRole);
    if (have.isEmpty() || have == "unknown")
        return true;

    const auto brassLike = [] (const juce::String& k) { return k == "brass" || k == "brass_stabs"; };
    return have != wanted && ! (brassLike (have) && brassLike (wanted));
}
} // namespace

juce::String InstrumentCatalog::playableItemIdOrEmpty (const juce::String& id) const
{
    const auto* item = findItem (id);
    return item != nullptr && isItemPlayable (*item) ? item->id : juce::String();
}

// Filters by kind, family, role and playability, then keeps the highest score. On a tie the
// earlier item stays, because only a greater score replaces it. The genre and its words must be in
// lower case, as tags are compared with case.
juce::String InstrumentCatalog::findBestCatalogItemForFamily (const juce::String& family, const juce::String& role,
                                                              const juce::StringArray& genreWords,
                                                              const juce::String& genre) const
{
    const InstrumentCatalogItem* best = nullptr;
    int bestScore = 0;

    for (const auto& item : items)
    {
        if (! isSampleBasedKind (item.source_type) || ! item.family.equalsIgnoreCase (family)
            || roleConflicts (role, item.canonical_role) || ! isItemPlayable (item))
            continue;

        // A favourite "sf2" scores 22 + 15 = 37 and so beats a plain "sfz" at 30.
        int score = kindScore (item.source_type) + (item.favorite ? 15 : 0);
        if (role.isNotEmpty() && item.canonical_role.equalsIgnoreCase (role))
            score += 18;

        const auto pack = item.pack_name.toLowerCase();
        // Each word counts once, whether a tag or the pack name holds it: "west coast" adds 20 for
        // a pack named "West Coast Keys".
        for (const auto& word : genreWords)
            if (item.tags.contains (word) || pack.contains (word))
                score += 10;

        // The split words can't equal a tag such as "west_coast", so the whole genre is tried as
        // well. A one-word genre found among the tags therefore counts twice, for 20 in all.
        if (genre.isNotEmpty() && item.tags.contains (genre))
            score += 10;

        if (best == nullptr || score > bestScore)
        {
            best = &item;
            bestScore = score;
        }
    }

    return best != nullptr ? best->id : juce::String();
}

juce::String InstrumentCatalog::suggestInstrumentForTrack (const juce::String& trackText, const juce::String& genre) const
{
    const auto n = trackText.trim().toLowerCase();
    if (n.isEmpty())
        return {};

    const auto g = genre.trim().toLowerCase();
    const auto w = splitNameWords (n);
    const auto genreWords = splitNameWords (g);
    const auto [f, r] = familyAndRoleFor (n, w);
    const bool gf = containsAny (g, { "g_funk", "gfunk", "west_coast", "funk" });
    const bool lr = containsAny (g, { "lofi", "lo_fi", "rnb" });
    const auto m = [&w] (Keywords keywords) { return anyWordMatches (w, keywords); };

    // Pins come before any family rule and work without a known family, since a pin may equal the
    // track's own name.
    for (const auto& item : items)
        if (item.pinned_role.isNotEmpty() && isItemPlayable (item) && pinnedRoleMatches (item.pinned_role, n, r, f))
            return item.id;

    if (f.isNotEmpty() && f != "Unknown")
    {
        const auto nk = roleKey (n), fk = roleKey (f);
        // Holds only for a track named after its bare family, such as "keys" or "synth bass". Such
        // a general name also accepts a more specific pin: "bass" takes an item pinned as
        // "moog_bass", while "slap bass" does not.
        if (nk == fk || nk == fk + "s" || nk + "s" == fk || nk == "synth_" + fk)
        {
            for (const auto& item : items)
            {
                if (item.pinned_role.isEmpty() || ! isItemPlayable (item))
                    continue;

                const auto pk = roleKey (item.pinned_role);
                // The drum and keys pins are listed by name because they don't contain "drums" or
                // "keys" as the prefix and suffix tests require.
                if (pk.endsWith ("_" + fk) || pk.startsWith (fk + "_") || (fk == "drums" && (pk == "drum_kit" || pk == "drum"))
                    || (fk == "keys" && (pk == "piano" || pk == "rhodes" || pk == "wurlitzer" || pk == "clavinet" || pk == "organ")))
                    return item.id;
            }
        }
    }

    // A structured binding cannot be captured by clang 14.
    const auto role = r;
    const auto best = [&] (const juce::String& family) { return findBestCatalogItemForFamily (family, role, genreWords, g); };
    const auto fixed = [this] (const char* id) { return playableItemIdOrEmpty (id); };
    // Searches the packs first and turns to the preset only when no item qualifies.
    const auto bestOr = [&] (const juce::String& family, const char* fallback)
    {
        const auto found = best (family);
        return found.isNotEmpty() ? found : fixed (fallback);
    };

    // Leads go straight to the presets without a pack search; a pack item gets here only through a
    // pin.
    if (f == "Lead")
    {
        if (r == "flute") return fixed ("studio:airy_flute_washint");
        if (r == "talkbox_lead") return fixed ("analog:talkbox_lead");
        if (r == "whine_lead" || gf) return fixed ("analog:gfunk_whine_lead");
        if (m ({ "sine", "gfunk", "west" })) return fixed ("analog:gfunk_whine_lead");
        return fixed ("analog:classic_saw_lead");
    }

    if (f == "Bass")
    {
        if (m ({ "acoustic", "upright", "slap", "electric", "fretless", "begena", "contrabass" }))
            return bestOr ("Bass", "studio:upright_acoustic_bass");
        // A bare "bass", a synth name or a funk genre takes the preset at once, while a name such
        // as "finger bass" tries the packs first.
        if (r != "moog_bass" && ! gf && ! m ({ "synth", "moog", "sub", "808" }) && n != "bass")
            return bestOr ("Bass", "analog:moog_sub_bass");
        return fixed ("analog:moog_sub_bass");
    }

    if (f == "Pad")
        return fixed (r == "vocal_pad" ? "studio:vocal_choir_pad" : "analog:warm_analog_pad");

    if (f == "Brass")
    {
        // Horn words mean a real section unless "synth" or "poly" is there too: "horn section"
        // searches the packs, "synth horns" gets the synth preset.
        if (m ({ "sax", "saxophone", "solo" })
            || (m ({ "horn", "horns", "section", "trumpet", "trombone", "acoustic", "orchestral" }) && ! m ({ "synth", "poly" })))
            return bestOr ("Brass", "studio:section_brass_horns");
        return fixed ("analog:poly_synth_brass");
    }

    // Ends here so that a timpani track without a pin gets nothing rather than a drum kit.
    if (f == "OrchestralPercussion")
        return {};

    // There is no preset to fall back on, so without a suitable pack item the result is empty.
    if (f == "Drums")
        return best ("Drums");

    if (f == "Keys")
    {
        // With only pianos in the packs, a "rhodes" track finds nothing here, as roleConflicts
        // refuses them, and goes on to the Rhodes preset.
        if (const auto found = best ("Keys"); found.isNotEmpty()) return found;
        if (r == "rhodes") return fixed ("studio:rhodes_mk1");
        if (r == "wurlitzer") return fixed ("studio:wurlitzer_200a");
        if (r == "clavinet") return fixed ("studio:clavinet_d6");
        if (lr || m ({ "lofi", "warm" })) return fixed ("analog:lofi_warm_keys");
        return {};
    }

    // Strings, Guitar and FX arrive here; FX has no preset and stays empty without a pack item.
    if (f.isNotEmpty() && f != "Unknown")
    {
        if (const auto found = best (f); found.isNotEmpty()) return found;
        if (f == "Guitar") return fixed (r == "krar" ? "studio:ethiopian_krar" : "studio:acoustic_guitar");
        if (f == "Strings") return fixed (r == "harp" ? "studio:concert_harp" : "studio:warm_string_ensemble");
    }

    return {};
}
} // namespace hxv
