/*
 * Holds the instrument list, the user's edits to it and an id index, and answers lookups, lists
 * and searches from them. A change goes to the items first, then the edits are laid over them, and
 * last a copied snapshot is published for readers on other threads. Listing filters and sorts
 * afresh on each call; a search base does that once per family filter, so a later search only
 * tests words. Both ways have to pick the same candidates and use the same order. Studio presets
 * live outside the items and are mixed in by lookups and searches.
 */
#include "library/InstrumentCatalog.h"

#include "library/BuiltInCatalogPresets.h"
#include "library/InstrumentNameWords.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace hxv
{
/** What readers on other threads see: a copy of the items and their id index. Search bases share
    the items, so they are only ever let go on the message thread. */
struct InstrumentCatalog::Snapshot
{
    std::shared_ptr<const std::vector<InstrumentCatalogItem>> items;
    // Positions refer to the items above, so both must describe the same ids in the same order.
    // Several snapshots may share one index when an edit moved nothing.
    std::shared_ptr<const std::map<juce::String, size_t>> index;
};

namespace
{
enum class ListMode
{
    all,
    analog,
    studio,
    plugins,
    family
};

// The listed names are reserved and compared ignoring case after trimming, so " analog " picks the
// analog view. Other text is taken as a family name, which means a family should not bear one of
// the reserved names.
ListMode listModeFor (const juce::String& filter)
{
    const auto f = filter.trim();
    const auto is = [&f] (std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            if (f.equalsIgnoreCase (name))
                return true;
        return false;
    };

    if (f.isEmpty() || is ({ "All" }))
        return ListMode::all;
    if (is ({ "Analog", "Orvane Analog" }))
        return ListMode::analog;
    if (is ({ "Studio", "Orvane Studio" }))
        return ListMode::studio;
    if (is ({ "VST3", "VST3 Plugins", "Plugins" }))
        return ListMode::plugins;
    return ListMode::family;
}

void appendLowerCase (std::string& text, const juce::String& field)
{
    for (auto p = field.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // ASCII characters are lower-cased with plain arithmetic and need no encoding step; only
        // the rest go through the slower path below.
        if (c < 0x80)
        {
            text.push_back ((char) (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            continue;
        }

        // One character takes at most four bytes of UTF-8, so the buffer is large enough. write
        // moves out forward, and its distance from the start is the number of bytes to append.
        char bytes[8] = {};
        juce::CharPointer_UTF8 out (bytes);
        out.write (juce::CharacterFunctions::toLowerCase (c));
        text.append (bytes, (size_t) (out.getAddress() - bytes));
    }
}

// The fields and tags joined by spaces and lower-cased, built in one buffer, as a catalogue's
// search base makes one for every item.
juce::String searchTextOf (const InstrumentCatalogItem& item)
{
    // One buffer per thread is used again for each item, so its memory usually needs to grow only
    // for a longer text than before. The result is copied out of it at the end.
    thread_local std::string text;
    text.clear();

    // The space after each field keeps the end of one and the start of the next from forming a
    // false match. The concert harp preset's text begins "concert harp strings strings orvane
    // studio orvane_studio".
    const juce::String* before[] = { &item.display_name, &item.family, &item.canonical_role, &item.pack_name,
                                     &item.source_type, &item.pinned_role };
    for (const auto* field : before)
    {
        appendLowerCase (text, *field);
        text.push_back (' ');
    }

    for (int i = 0; i < item.tags.size(); ++i)
    {
        if (i > 0)
            text.push_back (' ');
        appendLowerCase (text, item.tags[i]);
    }

    text.push_back (' ');
    appendLowerCase (text, item.id);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

bool textHasWords (const juce::String& text, const juce::StringArray& words)
{
    // All words must occur, in whatever order, and a part of a longer word is enough: "harp" also
    // matches "harpsichord". An empty list passes. contains respects case, so a word with capitals
    // would not match the lower-cased text.
    for (const auto& word : words)
        if (! text.contains (word))
            return false;

    return true;
}

bool matchesWords (const InstrumentCatalogItem& item, const juce::StringArray& words)
{
    // Building the text is the costly part, so it is skipped when there is nothing to look for.
    return words.isEmpty() || textHasWords (searchTextOf (item), words);
}

// Favourites come first, then pinned items, then family, pack and display name. makeSearchBase
// repeats this order with ranks, so a change here has to be made there too.
bool listedBefore (const InstrumentCatalogItem& a, const InstrumentCatalogItem& b)
{
    if (a.favorite != b.favorite)
        return a.favorite;

    const bool aPinned = a.pinned_role.isNotEmpty(), bPinned = b.pinned_role.isNotEmpty();
    if (aPinned != bPinned)
        return aPinned;

    using Field = juce::String InstrumentCatalogItem::*;
    for (const Field field : { &InstrumentCatalogItem::family, &InstrumentCatalogItem::pack_name,
                               &InstrumentCatalogItem::display_name })
        if (const int order = (a.*field).compareIgnoreCase (b.*field); order != 0)
            return order < 0;

    // Full ties answer false both ways, as std::stable_sort needs a strict ordering; tied items
    // then keep the order in which they were gathered.
    return false;
}

// Each candidate's field as its place among the field's distinct values, compared ignoring case
// (values equal but for case share a place).
void rankIgnoringCase (const std::vector<std::pair<const InstrumentCatalogItem*, bool>>& candidates,
                       juce::String InstrumentCatalogItem::*field, std::vector<int>& ranks)
{
    // For "Keys", "keys", "Bass" the first loop finds three distinct values and gives ranks 0, 1,
    // 2. Sorting puts value 2 first, so the places by value are 1, 1, 0, and the last loop turns
    // the ranks into 1, 1, 0.
    std::unordered_map<juce::String, int> valueIndex;
    std::vector<juce::String> values;
    ranks.resize (candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const auto& value = candidates[i].first->*field;
        const auto [found, added] = valueIndex.emplace (value, (int) values.size());
        if (added)
            values.push_back (value);
        ranks[i] = found->second;
    }

    std::vector<int> sorted (values.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = (int) i;
    // Only the distinct values are sorted, so the costly text comparison does not grow with the
    // number of items that share a family or pack.
    std::sort (sorted.begin(), sorted.end(),
               [&values] (int a, int b) { return values[(size_t) a].compareIgnoreCase (values[(size_t) b]) < 0; });

    std::vector<int> place (values.size());
    int next = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        if (i > 0 && values[(size_t) sorted[i - 1]].compareIgnoreCase (values[(size_t) sorted[i]]) != 0)
            ++next;
        place[(size_t) sorted[i]] = next;
    }

    // Up to here a rank held the index of its value; now it becomes the place of that value.
    for (auto& rank : ranks)
        rank = place[(size_t) rank];
}

// Ignores case, while the id index compares ids exactly. The pointer leads into the shared vector
// and so outlives the call.
const InstrumentCatalogItem* findStudioPreset (const juce::String& id)
{
    if (id.isEmpty())
        return nullptr;

    for (const auto& preset : getSharedStudioPresets())
        if (preset.id.equalsIgnoreCase (id))
            return &preset;

    return nullptr;
}
} // namespace

InstrumentCatalog::InstrumentCatalog()
{
    // Built here, so that no reader on another thread is the first to need it.
    getSharedStudioPresets();
    resetToBuiltIns();
    // makeSearchBase uses the latest snapshot without a null check, so one has to exist from
    // construction on.
    publishSnapshot();
}

InstrumentCatalog::~InstrumentCatalog() = default;

double InstrumentCatalog::now() { return (double) juce::Time::currentTimeMillis() / 1000.0; }

// Drops the user's edits along with the items. Nothing is published here, so readers of the
// snapshot keep the old state until the caller publishes.
void InstrumentCatalog::resetToBuiltIns()
{
    sources.clear();
    items.clear();
    overrides.clear();
    idIndex.clear();
    updatedAt = now();
    addMissingBuiltInPresets();
}

void InstrumentCatalog::rebuildIdIndex()
{
    idIndex.clear();

    // With duplicate ids the later item wins.
    for (size_t i = 0; i < items.size(); ++i)
        idIndex[items[i].id] = i;
}

void InstrumentCatalog::addMissingBuiltInPresets()
{
    // The items may have been replaced since the index was built, so it is renewed before it is
    // asked which presets are missing.
    rebuildIdIndex();

    std::vector<InstrumentCatalogItem> missing;
    // The range-for keeps the returned temporary vector alive for the whole loop, and nobody else
    // sees it, so presets can be moved out of it.
    for (auto& preset : getBuiltInAnalogPresets())
        if (idIndex.find (preset.id) == idIndex.end())
            missing.push_back (std::move (preset));

    if (missing.empty())
        return;

    items.insert (items.begin(), std::make_move_iterator (missing.begin()), std::make_move_iterator (missing.end()));
    // Inserting at the front shifts the existing items: with all eight presets missing, the item
    // at position 0 moves to 8. The positions stored above are out of date by then.
    rebuildIdIndex();
}

void InstrumentCatalog::applyUserOverrides()
{
    for (auto& item : items)
    {
        const auto found = overrides.find (item.id);
        if (found == overrides.end())
            continue;

        // Empty text and an empty tag list mean that the edit says nothing about that field, so
        // the item keeps its own value.
        const auto& edit = found->second;
        if (edit.display_name.isNotEmpty())
            item.display_name = edit.display_name;
        if (edit.family.isNotEmpty())
            item.family = normaliseFamilyName (edit.family);
        if (edit.canonical_role.isNotEmpty())
            item.canonical_role = edit.canonical_role;
        if (! edit.tags.isEmpty())
            item.tags = edit.tags;

        // Favourite and pin are copied even when false or empty, since that is how an edit takes
        // them away.
        item.favorite = edit.favorite;
        item.pinned_role = edit.pinned_role;
        item.user_edited = true;
    }
}

// Meant for changes that add, remove or replace items. Missing presets go in before the edits, so
// that an edit of a restored preset applies to it again, and publishing comes last, so that other
// threads do not see items without their edits.
void InstrumentCatalog::finishItemChange()
{
    updatedAt = now();
    addMissingBuiltInPresets();
    applyUserOverrides();
    rebuildIdIndex();
    publishSnapshot();
}

void InstrumentCatalog::publishSnapshot (bool sameIds)
{
    // The new count marks the cached search texts as stale; makeSearchBase compares it with the
    // count they were built for.
    ++changeCount;
    auto snapshot = std::make_unique<Snapshot>();
    // A full copy lets the live items change again while readers still use the published ones.
    snapshot->items = std::make_shared<const std::vector<InstrumentCatalogItem>> (items);
    const auto* last = published.latest();
    // sameIds is the caller's promise that no id or position has changed since the last publish.
    // The old index is then shared instead of copying the map; with a broken promise its positions
    // would lead to the wrong items.
    snapshot->index = sameIds && last != nullptr ? last->index : std::make_shared<const std::map<juce::String, size_t>> (idIndex);
    published.publish (std::move (snapshot));
}

const InstrumentCatalogItem* InstrumentCatalog::lookUp (const Snapshot* snapshot, const juce::String& id)
{
    // With no snapshot or no match the studio presets are tried. A pointer found here leads into
    // the snapshot, so the caller has to keep that alive while using it.
    if (snapshot != nullptr)
        if (const auto found = snapshot->index->find (id);
            found != snapshot->index->end() && found->second < snapshot->items->size())
            return &(*snapshot->items)[found->second];

    return findStudioPreset (id);
}

const InstrumentCatalogItem* InstrumentCatalog::findItem (const juce::String& id) const
{
    // Looks in the live items without a lock, and the pointer is good only until the items change.
    // An item is preferred to a studio preset with the same id.
    if (const auto found = idIndex.find (id); found != idIndex.end() && found->second < items.size())
        return &items[found->second];

    return findStudioPreset (id);
}

std::optional<InstrumentCatalogItem> InstrumentCatalog::findItemCopy (const juce::String& id) const
{
    std::optional<InstrumentCatalogItem> copy;
    // The copy is made inside the callback, and the result stays empty if the callback is not
    // called.
    readItem (id, [&copy] (const InstrumentCatalogItem& item) { copy = item; });
    return copy;
}

std::vector<InstrumentCatalogItem> InstrumentCatalog::listItems (const juce::String& searchText,
                                                                 const juce::String& familyFilter) const
{
    const auto mode = listModeFor (familyFilter);
    // Edited families are stored in normalised form, so the filter goes through the same function
    // before it is compared.
    const auto wantedFamily = mode == ListMode::family ? normaliseFamilyName (familyFilter.trim()) : juce::String();
    const auto words = splitNameWords (searchText);

    std::vector<InstrumentCatalogItem> result;
    result.reserve (items.size() + 16);

    const auto familyPasses = [&] (const InstrumentCatalogItem& item)
    { return mode != ListMode::family || item.family.equalsIgnoreCase (wantedFamily); };

    if (mode == ListMode::studio)
    {
        for (const auto& preset : getSharedStudioPresets())
            if (matchesWords (preset, words))
                result.push_back (preset);
    }
    else
    {
        for (const auto& item : items)
        {
            const bool passes = mode == ListMode::analog    ? item.source_type == "orvane_analog"
                                : mode == ListMode::plugins ? item.source_type == "vst3"
                                                            : familyPasses (item);
            if (passes && matchesWords (item, words))
                result.push_back (item);
        }

        // A search also offers the studio presets that no item stands in for.
        if ((mode == ListMode::all || mode == ListMode::family) && ! words.isEmpty())
            for (const auto& preset : getSharedStudioPresets())
                if (idIndex.find (preset.id) == idIndex.end() && familyPasses (preset) && matchesWords (preset, words))
                    result.push_back (preset);
    }

    std::stable_sort (result.begin(), result.end(), listedBefore);
    return result;
}

// Although const, this fills the cached search texts without taking a lock, so calls must not
// overlap with each other or with a change to the catalogue.
InstrumentCatalog::SearchBase InstrumentCatalog::makeSearchBase (const juce::String& familyFilter) const
{
    // The published copy equals items (every change publishes), and a base can hold on to it.
    const auto sharedItems = published.latest()->items;
    const auto& listed = *sharedItems;
    const auto& studioPresets = getSharedStudioPresets();
    if (searchTexts == nullptr || searchTextsChangeCount != changeCount)
    {
        // A new vector is made instead of refilling the old one, because earlier bases still point
        // into that. Item texts come first and studio texts follow: with 8 items, the text of
        // studio preset 2 is at index 10.
        auto texts = std::make_shared<std::vector<juce::String>>();
        texts->reserve (listed.size() + studioPresets.size());
        for (const auto& item : listed)
            texts->push_back (searchTextOf (item));
        for (const auto& preset : studioPresets)
            texts->push_back (searchTextOf (preset));
        searchTexts = std::move (texts);
        searchTextsChangeCount = changeCount;
    }

    const auto mode = listModeFor (familyFilter);
    const auto wantedFamily = mode == ListMode::family ? normaliseFamilyName (familyFilter.trim()) : juce::String();
    const auto familyPasses = [&] (const InstrumentCatalogItem& item)
    { return mode != ListMode::family || item.family.equalsIgnoreCase (wantedFamily); };

    // The same candidates in the same order as listItems gathers them, so one stable sort gives its
    // order and any subset of it keeps that order.
    std::vector<std::pair<const InstrumentCatalogItem*, bool>> candidates;
    std::vector<const juce::String*> candidateTexts;
    candidates.reserve (listed.size() + studioPresets.size());
    candidateTexts.reserve (listed.size() + studioPresets.size());
    const auto& texts = *searchTexts;
    const auto addPreset = [&] (size_t index, bool searchOnly)
    {
        // Candidates and their texts are added in pairs, so that one index serves both lists after
        // sorting.
        candidates.emplace_back (&studioPresets[index], searchOnly);
        candidateTexts.push_back (&texts[listed.size() + index]);
    };

    if (mode == ListMode::studio)
    {
        for (size_t i = 0; i < studioPresets.size(); ++i)
            addPreset (i, false);
    }
    else
    {
        for (size_t i = 0; i < listed.size(); ++i)
        {
            const auto& item = listed[i];
            if (mode == ListMode::analog    ? item.source_type == "orvane_analog"
                : mode == ListMode::plugins ? item.source_type == "vst3"
                                            : familyPasses (item))
            {
                candidates.emplace_back (&item, false);
                candidateTexts.push_back (&texts[i]);
            }
        }

        // These presets are marked search-only and so stay hidden until words are typed, which
        // matches listItems. One whose id an item already carries is left out.
        if (mode == ListMode::all || mode == ListMode::family)
            for (size_t i = 0; i < studioPresets.size(); ++i)
                if (idIndex.find (studioPresets[i].id) == idIndex.end() && familyPasses (studioPresets[i]))
                    addPreset (i, true);
    }

    // listedBefore's order, with families and packs (few, and shared by many items) compared once
    // each as ranks: the sort then compares a name only between items of one pack.
    std::vector<int> familyRank, packRank;
    // Names that differ only in case get equal ranks, so the sort moves on to the next key just as
    // listedBefore does when a comparison gives 0.
    rankIgnoringCase (candidates, &InstrumentCatalogItem::family, familyRank);
    rankIgnoringCase (candidates, &InstrumentCatalogItem::pack_name, packRank);

    std::vector<size_t> order (candidates.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;

    // Sorts positions rather than the candidates themselves, since the ranks and texts are looked
    // up by the original position.
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t ia, size_t ib)
                      {
                          const auto& a = *candidates[ia].first;
                          const auto& b = *candidates[ib].first;
                          if (a.favorite != b.favorite)
                              return a.favorite;

                          const bool aPinned = a.pinned_role.isNotEmpty(), bPinned = b.pinned_role.isNotEmpty();
                          if (aPinned != bPinned)
                              return aPinned;
                          if (familyRank[ia] != familyRank[ib])
                              return familyRank[ia] < familyRank[ib];
                          if (packRank[ia] != packRank[ib])
                              return packRank[ia] < packRank[ib];
                          return a.display_name.compareIgnoreCase (b.display_name) < 0;
                      });

    SearchBase base;
    base.items.reserve (candidates.size());
    base.texts.reserve (candidates.size());
    base.searchOnly.reserve (candidates.size());
    // The three lists of the base are filled in step: entry i of each describes the same row, and
    // search returns such row numbers.
    for (const auto index : order)
    {
        const auto& [item, searchOnly] = candidates[index];
        base.items.push_back (item);
        base.texts.push_back (candidateTexts[index]);
        base.searchOnly.push_back (searchOnly);
    }
    // The base holds bare pointers, so it also has to own a share of the vectors behind them;
    // otherwise a later publish or text rebuild could free them. Pointers to studio presets need
    // no share.
    base.itemsHeld = sharedItems;
    base.textsHeld = searchTexts;
    return base;
}

std::vector<int> InstrumentCatalog::search (const SearchBase& base, const juce::String& searchText)
{
    const auto words = splitNameWords (searchText);
    std::vector<int> shown;
    shown.reserve (base.items.size());

    // Rows are already sorted, so ascending numbers give the display order. With rows A, P and C,
    // where P is search-only, no words give 0 and 2, and a word found only in P gives 1.
    for (size_t i = 0; i < base.items.size(); ++i)
        if (words.isEmpty() ? ! base.searchOnly[i] : textHasWords (*base.texts[i], words))
            shown.push_back ((int) i);

    return shown;
}

void InstrumentCatalog::setUserOverride (const juce::String& id, const juce::String& family, const juce::String& role,
                                         const juce::String& displayName, const juce::StringArray& tags, bool favorite,
                                         const juce::String& pinnedRole)
{
    if (id.isEmpty())
        return;

    const auto* current = findItem (id);
    // Stands in for blank arguments. The stored edit therefore carries the present values too and
    // keeps applying them if the item is later replaced by one with other values. With an unknown
    // id they stay empty, which applyUserOverrides skips.
    const auto currentOr = [current] (juce::String InstrumentCatalogItem::*field)
    { return current != nullptr ? current->*field : juce::String(); };

    InstrumentCatalogUserOverride edit;
    edit.display_name = displayName.trim().isNotEmpty() ? displayName.trim() : currentOr (&InstrumentCatalogItem::display_name);
    edit.family = family.trim().isNotEmpty() ? normaliseFamilyName (family) : currentOr (&InstrumentCatalogItem::family);
    edit.canonical_role = role.trim().isNotEmpty() ? role.trim().toLowerCase()
                                                   : currentOr (&InstrumentCatalogItem::canonical_role);
    edit.tags = ! tags.isEmpty() ? tags : (current != nullptr ? current->tags : juce::StringArray());
    edit.favorite = favorite;
    // Unlike the fields above, a blank pin does not fall back to the current one: it unpins the
    // item.
    edit.pinned_role = pinnedRole.trim().toLowerCase();

    // A pinned role belongs to one id, so pinning it here takes it from the others. Clearing only
    // the items would not last, as applyUserOverrides copies the pins of the edits back; clearing
    // only the edits would miss an item that has a pin but no edit.
    if (edit.pinned_role.isNotEmpty())
    {
        for (auto& [otherId, other] : overrides)
            if (otherId != id && other.pinned_role.equalsIgnoreCase (edit.pinned_role))
                other.pinned_role.clear();

        for (auto& item : items)
            if (item.id != id && item.pinned_role.equalsIgnoreCase (edit.pinned_role))
                item.pinned_role.clear();
    }

    // An edit changes no id and no place, so the id index stands.
    overrides[id] = std::move (edit);
    updatedAt = now();
    // The edits are applied before publishing, so the snapshot already shows the new one,
    // including pins taken from other items.
    applyUserOverrides();
    publishSnapshot (true);
}
} // namespace hxv
