#pragma once

#include "ui/arrangement/SharedInstrumentCatalog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace UI
{
struct Vst3InstrumentChoice;

// Sections of the instrument picker's menu, shared by the combo box and the search and browse menus.
void addAnalogPresetMenu (juce::PopupMenu& menu, const juce::String& currentId);
void addStudioPresetMenu (juce::PopupMenu& menu, const juce::String& currentId);
void addVst3InstrumentMenu (juce::PopupMenu& menu, const std::vector<Vst3InstrumentChoice>& instruments,
                            const juce::String& currentId);
void addSavedKitsMenu (juce::PopupMenu& menu, const juce::StringArray& kitPaths, const juce::String& currentKitPath);
void addCatalogCategoryMenus (juce::PopupMenu& menu, const SharedInstrumentCatalog& catalogue, const juce::String& currentId);
void addCatalogItemsChunked (juce::PopupMenu& menu, const SharedInstrumentCatalog::SourceGroup& sourceGroup,
                             const SharedInstrumentCatalog& catalogue, const juce::String& currentId);

juce::String getAnalogPresetDisplayText (const juce::String& id);
/** The drum kit of a General MIDI drum program (bank 128), by the kit families of the standard
    drum sets; a program between two families is the family below it. */
juce::String getGeneralMidiDrumKitName (int program);
juce::String getStudioPresetDisplayText (const juce::String& id);
juce::String getVst3DisplayText (const juce::String& id, const std::vector<Vst3InstrumentChoice>& instruments,
                                 const SharedInstrumentCatalog* catalogue);

/** The "*.xpm" kit files in the folder and its sub-folders, sorted; an empty folder means the user kit
    folder (Documents/Orvane/UserKits). */
juce::StringArray listUserKitFiles (const juce::File& folder = {});

/** The kit files the last scan of the folder found (empty before the first scan ends), and a fresh
    scan of it started on a worker thread unless one is running. The scan's result reaches the message
    thread as a post. Message thread only. */
juce::StringArray getUserKitFilesAndRescan (const juce::File& folder = {});
/** True while a scan of the folder started by getUserKitFilesAndRescan has not posted its result. */
bool isUserKitScanRunning (const juce::File& folder = {});
} // namespace UI
