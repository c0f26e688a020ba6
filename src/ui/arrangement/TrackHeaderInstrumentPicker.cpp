/*
 * Keeps a track header's instrument combo in step with instrumentId and turns a menu choice back
 * into an id. rebuildInstrumentMenu fills the combo in a compact or a full form, and
 * setInstrumentById selects the matching item; each can call the other, and the chain ends because
 * the second visit finds the id unchanged. A choice goes through handleInstrumentChoice and
 * handleCatalogMenuResult, which decode the item number, and mostly ends in applyInstrumentId,
 * which tells the listeners. Item numbers are therefore a contract between the code that builds a
 * menu and the code that reads its result.
 */
#include "ui/arrangement/TrackHeaderComponent.h"

#include "engine/slots/DefaultSoundFont.h"
#include "instruments/BuiltInSynthPresets.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/TrackInstrumentMenuSections.h"

namespace UI
{
namespace IDs = Project::IDs;

namespace
{
// Both prefixes are matched case-sensitively, unlike the studio:, vst3: and sf2: tests further
// down.
bool isGeneralMidiId (const juce::String& id) { return id.startsWith ("gm_program:") || id.startsWith ("midi:"); }

/** The General MIDI name a track shows: on channel 10 the drum kit its program selects, since
    the program's melodic name (program 0 is a piano) means nothing there. */
juce::String generalMidiNameOf (const juce::ValueTree& track, const juce::String& id)
{
    // The id "midi:drums" counts as drums even without a valid track; the kit name then comes from
    // program 0.
    const bool drums = id == "midi:drums" || (track.isValid() && Project::isDrumChannelTrack (track));

    if (drums)
        return getGeneralMidiDrumKitName (track.isValid() ? (int) track.getProperty (IDs::midiProgram, 0) : 0);

    return track.getProperty (IDs::midiInstrumentName).toString();
}

/** A SoundFont file by name, never by path: on the General MIDI font the track plays its own
    program, so it shows that program's name; another font shows its file's name. */
juce::String soundFontDisplayText (const juce::ValueTree& track, const juce::String& id)
{
    // Cuts at the first colon only, so "sf2:C:\Fonts\Grand.sf2" keeps its drive letter and gives
    // "C:\Fonts\Grand.sf2".
    const auto path = id.fromFirstOccurrenceOf (":", false, false).trim();
    // juce::File expects an absolute path, so anything else becomes an empty File and skips the
    // comparison below.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // The empty test comes first so that a path that could not be used never equals a default font
    // that was not found. With no program name the text falls through to the file name.
    if (file != juce::File() && file == hxv::findDefaultSoundFontFile())
        if (const auto name = generalMidiNameOf (track, id).trim(); name.isNotEmpty())
            return name + " (GM)";

    // Accepts any text as a path: "Grand.sf2" shows as "Grand (SF2)", and an id with nothing after
    // the colon as "SoundFont (SF2)".
    const auto base = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
    return (base.isNotEmpty() ? base : juce::String ("SoundFont")) + " (SF2)";
}
} // namespace

void TrackHeaderComponent::ensureCatalogue()
{
    // Fetched on first need and kept, so a catalogue given through setInstrumentCatalog is not
    // replaced here.
    if (instrumentCatalog == nullptr)
        instrumentCatalog = getDefaultSharedInstrumentCatalog();
}

void TrackHeaderComponent::setInstrumentCatalog (std::shared_ptr<SharedInstrumentCatalog> catalogue)
{
    // Null asks for the shared default.
    instrumentCatalog = catalogue != nullptr ? std::move (catalogue) : getDefaultSharedInstrumentCatalog();
    // While the full menu is open its items must stay: the choice is looked up in the combo and resolved
    // through the catalogue that menu was built from. The choice's compact rebuild picks up the new one.
    if (instrumentCombo.isPopupActive())
        return;
    rebuildInstrumentMenu (false);
}

void TrackHeaderComponent::setVst3Instruments (std::vector<Vst3InstrumentChoice> instruments)
{
    vst3Instruments = std::move (instruments);
    // The text of a plug-in item is looked up in this list, so the current item is built again
    // with the new names.
    rebuildInstrumentMenu (false);
}

// Gives the position in the catalogue's entries, or -1 for an empty id, an unknown id or no
// catalogue yet. Callers must test for >= 0 before indexing.
int TrackHeaderComponent::findCatalogIndex (const juce::String& id) const
{
    if (id.isEmpty() || instrumentCatalog == nullptr)
        return -1;
    auto found = instrumentCatalog->indexById.find (id.toStdString());
    return found == instrumentCatalog->indexById.end() ? -1 : found->second;
}

// The order of the tests decides the text. Ids with their own naming rule come first, then the
// catalogue's display name, and only then names made from a file path, so an sf2: id that the
// catalogue lists shows its catalogue name.
juce::String TrackHeaderComponent::getInstrumentDisplayText() const
{
    const auto& id = instrumentId;
    if (id == "mpc_pads")
    {
        const auto kit = trackTree.getProperty (IDs::mpcKitName).toString().trim();
        return kit.isNotEmpty() ? "Sample Kit: " + kit : juce::String ("Sample Pad Track");
    }
    if (isGeneralMidiId (id))
    {
        const auto name = generalMidiNameOf (trackTree, id);
        // Without a stored name the part after the colon stands in: "gm_program:12" shows as "12
        // (GM)".
        return (name.isNotEmpty() ? name : id.fromFirstOccurrenceOf (":", false, false)) + " (GM)";
    }
    if (hxv::isAnalogSynthPresetId (id))
        return getAnalogPresetDisplayText (id);
    if (id.startsWithIgnoreCase ("studio:"))
        return getStudioPresetDisplayText (id);
    if (id.startsWithIgnoreCase ("vst3:"))
        return getVst3DisplayText (id, vst3Instruments, instrumentCatalog.get());
    if (const int index = findCatalogIndex (id); index >= 0)
        return instrumentCatalog->entries[(size_t) index].displayName;
    if (id.startsWithIgnoreCase ("sf2:"))
        return soundFontDisplayText (trackTree, id);
    if (id.isNotEmpty() && id != "default_sine")
    {
        if (id.startsWith ("sample:") || id.startsWithIgnoreCase ("sfz:"))
        {
            // "sfz:/samples/Strings.sfz" shows as "Strings". If no file name can be found, the raw
            // id is returned below.
            const auto base = juce::File::createFileWithoutCheckingPath (id.fromFirstOccurrenceOf (":", false, false))
                                  .getFileNameWithoutExtension();
            if (base.isNotEmpty())
                return base;
        }
        return id;
    }
    return "Default (Sine)";
}

void TrackHeaderComponent::refreshSavedKits()
{
    // Kit item ids index this list, so it changes only here, when a menu is built from it.
    savedKitPaths = getUserKitFilesAndRescan (userKitFolder);
}

// The compact form holds just the current instrument and a few fixed items; the full form also
// scans the saved kits and adds presets, plug-ins and the whole catalogue. Both end by selecting
// the item for instrumentId.
void TrackHeaderComponent::rebuildInstrumentMenu (bool full)
{
    ensureCatalogue();
    // Cleared without notification, so that emptying the combo is not taken for a choice by the
    // user.
    instrumentCombo.clear (juce::dontSendNotification);
    // Maps item ids to catalogue positions and is valid just for the items being built, so it is
    // emptied with them.
    comboItemCatalogIndex.clear();
    // Remembered for full builds only: handleInstrumentChoice reads catalogue items through it,
    // and a compact rebuild must not replace it.
    if (full)
        fullMenuCatalog = instrumentCatalog;

    const auto& id = instrumentId;
    const bool gm = isGeneralMidiId (id);
    const bool pad = id == "mpc_pads";
    const auto gmName = generalMidiNameOf (trackTree, id);

    auto* menu = instrumentCombo.getRootMenu();
    menu->addSectionHeader ("Track Instrument");
    // Offered, unticked, even while another instrument is in use, so the user can go back to the
    // track's own program. A General MIDI id with no name still gets the item, with its display
    // text.
    if (gmName.isNotEmpty())
        menu->addItem (1000003, gmName + " (GM)", true, gm);
    else if (gm)
        menu->addItem (1000003, getInstrumentDisplayText(), true, true);

    // Item 2 stands for a current instrument that has no fixed item of its own. Its catalogue
    // position is stored only if the catalogue knows the id; handleInstrumentChoice tells the two
    // cases apart by that.
    if (id.isNotEmpty() && id != "default_sine" && ! gm && ! pad)
    {
        menu->addItem (2, getInstrumentDisplayText(), true, true);
        if (const int index = findCatalogIndex (id); index >= 0)
            comboItemCatalogIndex[2] = index;
    }
    menu->addItem (3, pad ? getInstrumentDisplayText() : juce::String ("Sample Pad Track"), true, pad);

    if (full)
    {
        refreshSavedKits();
        addSavedKitsMenu (*menu, savedKitPaths, pad ? trackTree.getProperty (IDs::mpcKitPath).toString().trim() : juce::String());
    }

    // Item 1 exists only if the catalogue lists the sine, which is why setInstrumentById checks
    // the map before selecting it.
    if (const int sine = findCatalogIndex ("default_sine"); sine >= 0)
    {
        menu->addItem (1, "Default (Sine)", true, id == "default_sine");
        comboItemCatalogIndex[1] = sine;
    }

    if (full)
    {
        menu->addSeparator();
        menu->addSectionHeader ("Built-In Synth");
        // The item ids these helpers hand out must stay within the ranges that
        // handleCatalogMenuResult decodes.
        addAnalogPresetMenu (*menu, id);
        addStudioPresetMenu (*menu, id);
        addVst3InstrumentMenu (*menu, vst3Instruments, id);
        menu->addSeparator();
        menu->addItem (1000004, "Search Instruments...");
        menu->addSeparator();
        menu->addSectionHeader ("Browse by Type -> Collection");
        addCatalogCategoryMenus (*menu, *instrumentCatalog, id);
        menu->addSeparator();
        menu->addSectionHeader ("External Instruments");
        menu->addItem (1000000, "Load SF2/SoundFont...");
        menu->addItem (1000001, "Load SFZ Instrument...");
    }

    // The id passed is instrumentId itself, so setInstrumentById sees no change and selects
    // without rebuilding again.
    if (id.isNotEmpty())
        setInstrumentById (id);
    else if (! instrumentCatalog->entries.empty())
        instrumentCombo.setSelectedId (1, juce::dontSendNotification);
}

// Stores the id and shows it without telling listeners or writing to the track. When the items on
// hand don't fit the new id, it starts a compact rebuild, which calls back here to make the
// selection.
void TrackHeaderComponent::setInstrumentById (const juce::String& id)
{
    // Must be worked out before the assignment below; afterwards the two would always be equal and
    // no rebuild would happen.
    const bool changed = id != instrumentId;
    instrumentId = id;
    updatePluginEditorButton();
    updateSynthControlsButton();

    auto hasItem = [this] (int itemId) { return instrumentCombo.indexOfItemId (itemId) >= 0; };
    if (id == "mpc_pads")
    {
        // The text of item 3 carries the kit name while pads are in use, so a change to pads needs
        // new items and not just a new selection.
        if (changed)
        {
            rebuildInstrumentMenu (false);
            return;
        }
        instrumentCombo.setSelectedId (3, juce::dontSendNotification);
        repaint();
    }
    else if (id == "default_sine")
    {
        if (! hasItem (1) && changed)
        {
            rebuildInstrumentMenu (false);
            return;
        }
        if (comboItemCatalogIndex.count (1) > 0)
            instrumentCombo.setSelectedId (1, juce::dontSendNotification);
        if (changed)
            repaint();
    }
    else if (isGeneralMidiId (id))
    {
        // The item may already be there from an earlier build; if not, the compact rebuild adds it
        // for any General MIDI id.
        if (hasItem (1000003))
        {
            instrumentCombo.setSelectedId (1000003, juce::dontSendNotification);
            if (changed)
                repaint();
        }
        else if (changed)
        {
            rebuildInstrumentMenu (false);
        }
    }
    else if (id.isEmpty())
    {
        if (comboItemCatalogIndex.count (1) > 0)
            instrumentCombo.setSelectedId (1, juce::dontSendNotification);
    }
    else if (changed)
    {
        // Item 2 is missing or still names the previous instrument, so it has to be built anew.
        rebuildInstrumentMenu (false);
    }
    else
    {
        instrumentCombo.setSelectedId (2, juce::dontSendNotification);
    }
}

// The path for a choice made by the user: shows the id, tells the listeners, then writes the
// header's state to the track.
void TrackHeaderComponent::applyInstrumentId (const juce::String& id)
{
    instrumentId = id;
    rebuildInstrumentMenu (false);
    setInstrumentById (id);
    // Taken before the call because a listener may delete this header; the track is synced only if
    // it is still there.
    juce::WeakReference<TrackHeaderComponent> self (this);
    listeners.call ([this, &id] (Listener& l) { l.instrumentSelected (this, id); });
    if (self != nullptr)
        syncStateToTree();
}

void TrackHeaderComponent::selectCatalogEntry (int index)
{
    ensureCatalogue();
    selectCatalogEntryFrom (instrumentCatalog, index);
}

// The index counts in the catalogue passed in, which may be older than the current one. A missing
// catalogue, an index out of range, an empty id and a General MIDI id are all ignored.
void TrackHeaderComponent::selectCatalogEntryFrom (const std::shared_ptr<SharedInstrumentCatalog>& catalogue, int index)
{
    if (catalogue == nullptr || index < 0 || index >= (int) catalogue->entries.size())
        return;
    // A copy, so the id stays valid if a listener replaces the catalogue while applyInstrumentId
    // runs.
    const auto id = catalogue->entries[(size_t) index].id;
    if (id.isEmpty() || isGeneralMidiId (id))
        return;
    applyInstrumentId (id);
}

void TrackHeaderComponent::handleInstrumentChoice()
{
    const int n = instrumentCombo.getSelectedId();
    if (n == 0)
        return;
    // The user picked the current instrument again and the catalogue doesn't know it, so there is
    // nothing to look up; it is just selected again.
    if (n == 2 && comboItemCatalogIndex.count (2) == 0)
    {
        setInstrumentById (instrumentId);
        return;
    }
    // Only items 1 and 2 are ever put in this map; other ids are decoded by range.
    if (auto found = comboItemCatalogIndex.find (n); found != comboItemCatalogIndex.end())
    {
        selectCatalogEntry (found->second);
        return;
    }
    if (n >= 200000 && n <= 999999)
    {
        // The ids index the catalogue the open menu was built from, even if a new one arrived since.
        handleCatalogMenuResult (n, fullMenuCatalog != nullptr ? fullMenuCatalog : instrumentCatalog);
        return;
    }
    handleCatalogMenuResult (n, instrumentCatalog);
}

// Decodes item ids for both the combo and the browse popup. An id that fits no branch, or whose
// index lies past the end of its list, does nothing.
void TrackHeaderComponent::handleCatalogMenuResult (int n, const std::shared_ptr<SharedInstrumentCatalog>& builtFrom)
{
    if (n == 3)
    {
        applyInstrumentId ("mpc_pads");
    }
    else if (n == 1000000 || n == 1000001)
    {
        // Asking for a file doesn't change the instrument yet, but the combo now shows the
        // "Load..." item, so the current instrument is selected again if a listener has not
        // deleted the header.
        juce::WeakReference<TrackHeaderComponent> self (this);
        if (n == 1000000)
            listeners.call ([this] (Listener& l) { l.loadSoundFontRequested (this); });
        else
            listeners.call ([this] (Listener& l) { l.loadSfzRequested (this); });
        if (self != nullptr && instrumentId.isNotEmpty())
            setInstrumentById (instrumentId);
    }
    else if (n == 1000003)
    {
        // A General MIDI id already in use is kept. Otherwise a drum track gives "midi:drums", a
        // stored program 24 gives "gm_program:24", and the stored name is used only when there is
        // no program.
        juce::String gmId;
        if (isGeneralMidiId (instrumentId))
            gmId = instrumentId;
        else if (Project::isDrumChannelTrack (trackTree))
            gmId = "midi:drums";
        else if (! trackTree.isValid())
            gmId = "gm_program:Acoustic Grand Piano";
        else if (trackTree.hasProperty (IDs::midiProgram))
            gmId = "gm_program:" + juce::String ((int) trackTree.getProperty (IDs::midiProgram));
        else
            gmId = "gm_program:" + trackTree.getProperty (IDs::midiInstrumentName).toString();
        applyInstrumentId (gmId);
    }
    else if (n == 1000004)
    {
        // Search is a command and not an instrument, so the combo goes back to the current one
        // before the dialog opens.
        if (instrumentId.isNotEmpty())
            setInstrumentById (instrumentId);
        showInstrumentSearchDialog();
    }
    else if (n >= 1001000 && n < 1001100)
    {
        // 1001003 means preset 3 counted from zero. The list is asked for again here, so the index
        // is checked against its present size.
        const auto presets = hxv::getAnalogSynthPresets();
        if (n - 1001000 < presets.size())
            applyInstrumentId (presets[n - 1001000].id);
    }
    else if (n >= 1001100 && n < 1001999)
    {
        const auto presets = hxv::getStudioSynthPresets();
        if (n - 1001100 < presets.size())
            applyInstrumentId (presets[n - 1001100].id);
    }
    else if (n >= 1002000 && n <= 1002999 && n < 1002000 + (int) vst3Instruments.size())
    {
        applyInstrumentId (vst3Instruments[(size_t) (n - 1002000)].id);
    }
    else if (n >= 1003000 && n < 1003000 + savedKitPaths.size())
    {
        const auto kitPath = savedKitPaths[n - 1003000];
        // The header keeps the plain pad id, while listeners receive "mpc_kit:" with the path,
        // which is the only place the chosen kit is passed on.
        instrumentId = "mpc_pads";
        rebuildInstrumentMenu (false);
        setInstrumentById ("mpc_pads");
        listeners.call ([this, &kitPath] (Listener& l) { l.instrumentSelected (this, "mpc_kit:" + kitPath); });
    }
    else if (n >= 200000 && n <= 999999)
    {
        // 200017 is entry 17 of the catalogue the menu was built from.
        selectCatalogEntryFrom (builtFrom, n - 200000);
    }
}
} // namespace UI
