/*
 * Builds the save/export and tools menus and the open dialog, and passes the user's choice on to
 * listeners or export callbacks. Building, showing and handling are separate steps tied together
 * by numeric item ids, so an id changed in a builder must change in its handler too. The show
 * methods return at once and the result arrives later, when the component may be gone, hence the
 * SafePointer checks.
 */
#include "ui/transport/TransportComponent.h"

#include "ui/transport/TransportColours.h"
#include "util/ThreadChecks.h"

namespace
{
/** The name after the last separator of either kind, since a project may come from Windows. */
juce::String fileNameOf (const juce::String& path)
{
    // A missing separator gives -1, so the larger index is the last one of either kind:
    // C:\songs\a.hxv yields a.hxv, and a bare name comes back whole.
    const auto cut = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return cut >= 0 ? path.substring (cut + 1) : path;
}
} // namespace

// Runs on each timer tick, so the button is left alone unless the dirty flag or the file's
// existence differs from the cached pair; force redraws regardless.
void TransportComponent::updateSaveButton (bool force)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool dirty = appState.hasUnsavedChanges();
    const auto path = appState.currentFile;
    // The absolute check comes before juce::File is built, because that class expects a full path.
    // A file deleted from disk counts as missing, which turns Save into Save As.
    const bool exists = path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();

    if (!force && dirty == lastDirty && exists == lastFileExists)
        return;

    lastDirty = dirty;
    lastFileExists = exists;

    if (exists)
    {
        saveButton.setButtonText (dirty ? "Save *" : "Save");
        saveButton.setTooltip ("Open Save / Export menu for " + fileNameOf (path)
                               + " (Save Project (.hxv), Export Master WAV, Export Live Mix WAV, Export MIDI).");
    }
    else
    {
        saveButton.setButtonText (dirty ? "Save As*" : "Save As");
        saveButton.setTooltip (
            "Open Save / Export menu (Save Project (.hxv), Export Master WAV, Export Live Mix WAV, Export MIDI).");
    }

    saveButton.setColour (juce::TextButton::buttonColourId,
                          juce::Colour (dirty ? Palette::accent : Palette::trackBackground));
    saveButton.setColour (juce::TextButton::textColourOffId,
                          juce::Colour (dirty ? 0xffffffff : Palette::primaryText));
    saveButton.repaint();
}

// Id 1 saves in place and is offered when the current file is on disk; otherwise id 2 takes the
// plain Save Project label. Ids do not follow the order on screen: MIDI is listed last but is 3.
juce::PopupMenu TransportComponent::buildSaveExportMenu() const
{
    const auto path = appState.currentFile;
    const bool exists = path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();

    juce::PopupMenu menu;

    if (exists)
        menu.addItem (1, "Save Project (.hxv)");

    menu.addItem (2, exists ? "Save Project As (.hxv)..." : "Save Project (.hxv)...");
    menu.addSeparator();
    const bool master = engine.getPlayback().isAudioFileLoaded() || engine.getPlayback().isMidiSequenceLoaded()
                        || engine.getAudioTrackEngine().hasClips();
    menu.addItem (4, "Export Master WAV...", master);
    menu.addItem (5, "Export Live Mix WAV...", engine.getPlayback().hasPlayableContent());
    menu.addSeparator();
    menu.addItem (3, "Export MIDI (.mid)...");
    return menu;
}

void TransportComponent::showSaveExportMenu()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<TransportComponent> safeThis (this);
    buildSaveExportMenu().showMenuAsync (juce::PopupMenu::Options()
                                             .withTargetComponent (&saveButton)
                                             .withMinimumWidth (210),
                                         [safeThis] (int id)
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->handleSaveExportMenuResult (id);
                                         });
}

void TransportComponent::handleSaveExportMenuResult (int id)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    switch (id)
    {
        case 1:
        case 2:
        case 3:
        {
            // Id 1 gives false and false, 2 gives true and false, 3 gives true and true, so a MIDI
            // export is also requested as a save under a new name.
            const bool saveAs = id != 1, asMidi = id == 3;
            listeners.call ([saveAs, asMidi] (Listener& l) { l.saveRequested (saveAs, asMidi); });
            break;
        }
        case 4:
        case 5:
        {
            // A callback that has been set takes the export alone; if it is empty, listeners get
            // one shared request that does not carry the id.
            auto& exporter = id == 4 ? onExportMasterWav : onExportLiveMixWav;

            if (exporter)
                exporter();
            else
                listeners.call ([] (Listener& l) { l.exportMixRequested(); });
            break;
        }
        // A menu closed without a choice reports 0 and ends here.
        default:
            break;
    }
}

juce::PopupMenu TransportComponent::buildToolsMenu() const
{
    // Both hooks are optional, with opposite defaults: an unset isToolWindowOpen ticks nothing,
    // while an unset isToolWindowAvailable greys nothing out.
    const auto ticked = [this] (int id) { return isToolWindowOpen != nullptr && isToolWindowOpen (id); };
    // An entry whose window this build cannot open yet is shown disabled rather than doing nothing.
    const auto available = [this] (int id) { return isToolWindowAvailable == nullptr || isToolWindowAvailable (id); };
    juce::PopupMenu menu;
    const char* const names[] = { "Instruments", "FX Chain", "Expansions", "Mixer", "Takes", "Controls" };

    // The array position fixes the id, so Mixer, at index 3, is reported as 4. Reordering the
    // names shifts the ids that the hooks and the panelRequested listeners receive.
    for (int i = 0; i < 6; ++i)
        menu.addItem (i + 1, names[i], available (i + 1), ticked (i + 1));

    menu.addSeparator();
    menu.addItem (7, "Mastering Suite", available (7), ticked (7));
    menu.addItem (8, "Spectrum / Tonal Balance", available (8), ticked (8));
    menu.addSeparator();
    // Greyed out while a scan runs, so a second one cannot be started from this menu.
    menu.addItem (9, "Scan VST3 Plugins...", available (9) && !engine.getInstruments().isVst3ScanRunning(), false);
    return menu;
}

void TransportComponent::showToolsMenu()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<TransportComponent> safeThis (this);
    buildToolsMenu().showMenuAsync (juce::PopupMenu::Options()
                                        .withTargetComponent (&toolsButton)
                                        .withMinimumWidth (160),
                                    [safeThis] (int id)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->handleToolsMenuResult (id);
                                    });
}

void TransportComponent::handleToolsMenuResult (int id)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (id > 0)
        listeners.call ([id] (Listener& l) { l.panelRequested (id); });
}

void TransportComponent::showOpenDialog()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // zenity matches its globs case-sensitively, hence the upper-case forms.
    auto chooser = std::make_shared<juce::FileChooser> (
        "Open Project, MIDI, Stem, or Audio File...",
        appState.getOutputFolder(),
        "*.hxv;*.mid;*.midi;*.wav;*.wave;*.flac;*.mp3;*.aiff;*.aif;*.ogg;"
        "*.HXV;*.MID;*.MIDI;*.WAV;*.WAVE;*.FLAC;*.MP3;*.AIFF;*.AIF;*.OGG",
        true);
    juce::Component::SafePointer<TransportComponent> safeThis (this);
    // The callback holds the shared chooser and so keeps it alive after this method returns; a
    // FileChooser destroyed early would take its dialog with it.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis, chooser] (const juce::FileChooser& fc)
                          {
                              if (safeThis != nullptr)
                                  safeThis->handleOpenDialogResult (fc.getResult());
                          });
}

void TransportComponent::handleOpenDialogResult (const juce::File& file)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // Cancelling returns an empty File, and a chosen file can vanish before this runs; in both
    // cases the test tone is left as it was.
    if (file == juce::File() || !file.existsAsFile())
        return;

    // The button is reset without a notification, so the engine must be told separately; both
    // happen before listeners start the open.
    testToneButton.setToggleState (false, juce::dontSendNotification);
    engine.getPlayback().setTestTone (false);
    listeners.call ([file] (Listener& l) { l.openFileRequested (file); });
}
