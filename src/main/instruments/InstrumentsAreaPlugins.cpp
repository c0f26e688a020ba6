// The window's side of plug-in instruments: a track's editor window and the plug-in state the
// project keeps, the VST3 scan from the Tools menu, and what the backend's catalogue is told.
#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/PluginEditorWindow.h"
#include "instruments/PluginHostManager.h"
#include "main/CatalogPost.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "ui/workspace/VisualizationPanel.h"

namespace IDs = Project::IDs;

namespace
{
/** Takes the editor out of the window before the window goes, so nothing outlives its plug-in. */
void detachEditorWindow (juce::DocumentWindow& window)
{
    // A JUCE window holds its constrainer as a plain pointer and a plug-in editor can own one, so
    // the pointer is dropped before the content goes.
    window.setConstrainer (nullptr);
    window.clearContentComponent();
}

/** The "midiChannel" of the MIDI track with that index, -1 when there is none. */
int midiChannelOfTrack (Project::ProjectState& project, int index)
{
    // An audio track gives -1 as well, as does a track for which trackMidiChannel falls back to
    // its default.
    const auto track = project.getTracks().getTrack (index);

    if (! track.isValid() || Project::isAudioTrack (track))
        return -1;

    return Project::trackMidiChannel (track, -1);
}
} // namespace

juce::String InstrumentsArea::vst3ScanProgressText (const juce::String& name, float fraction)
{
    // Rounded, then clamped: 0.374 gives 37, and a fraction of 1.2 still shows 100.
    const auto percent = juce::jlimit (0, 100, juce::roundToInt (fraction * 100.0f));
    return name.isNotEmpty() ? "Scanning VST3 (" + juce::String (percent) + "%): " + name
                             : "Scanning VST3 (" + juce::String (percent) + "%)...";
}

bool InstrumentsArea::writeKnownPluginsFile (const juce::XmlElement& xml, const juce::File& file)
{
    // createDirectory also succeeds when the folder is already there, so false here means it could
    // not be made.
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // The framework's default text format: the XML header, 60-column wrapping and CR LF line ends.
    return xml.writeTo (file, juce::XmlElement::TextFormat());
}

// Starts one scan at a time; a request during a running scan only repeats the status. The host
// reports back through vst3ScanProgress and vst3ScanFinished, and the status bar and the expansion
// browser, when there is one, show the same state.
void InstrumentsArea::scanVst3Requested()
{
    auto& host = audioEngine.getInstruments().getPluginHost();

    if (host.isScanning())
    {
        frame.setStatusText ("VST3 plugin scan already in progress...");
        if (panels.expansionBrowser != nullptr)
            panels.expansionBrowser->setVst3ScanState ("VST3 plugin scan already in progress...", true);
        return;
    }

    frame.setStatusText ("Scanning VST3 plugins...");
    if (panels.expansionBrowser != nullptr)
        panels.expansionBrowser->setVst3ScanState ("Scanning VST3...", true);
    // The scan can outlast this object, so both callbacks hold a weak reference and do nothing
    // once it is gone.
    juce::WeakReference<InstrumentsArea> weakThis (this);

    host.startScan (
        [weakThis] (const juce::String& name, float fraction)
        {
            if (weakThis != nullptr)
                weakThis->vst3ScanProgress (name, fraction);
        },
        [weakThis] (int count)
        {
            if (weakThis != nullptr)
                weakThis->vst3ScanFinished (count);
        });
}

void InstrumentsArea::vst3ScanProgress (const juce::String& name, float fraction)
{
    const auto text = vst3ScanProgressText (name, fraction);
    frame.setStatusText (text);

    if (panels.expansionBrowser != nullptr)
        panels.expansionBrowser->setVst3ScanState (text, true);
}

// Saves the plug-in list, then updates the catalogue and the pickers, then tells the backend. The
// browser leaves its busy state even when the scan ended with an error, which goes to the status
// bar in place of the count.
void InstrumentsArea::vst3ScanFinished (int count)
{
    auto& host = audioEngine.getInstruments().getPluginHost();

    // A null list leaves the file on disk as it is, while the steps below still run.
    if (auto xml = host.createKnownPluginListXml())
        writeKnownPluginsFile (*xml, knownPluginsFile);

    syncVst3PluginsToCatalog (true);
    registerVst3InstrumentsWithBackend (host.getInstrumentPlugins());

    if (panels.expansionBrowser != nullptr)
        panels.expansionBrowser->setVst3ScanState ("VST3 ready (" + juce::String (count) + ")", false);

    const auto error = host.getLastScanError();
    frame.setStatusText (error.isNotEmpty() ? error : "VST3 scan complete: " + juce::String (count) + " instruments found");
}

void InstrumentsArea::syncVst3PluginsToCatalog (bool)
{
    // The catalogue's plug-in items are replaced and its file written, then every picker follows.
    syncPluginsIntoCatalogue();
    refreshVst3Choices();
    refreshInstrumentChoices();
}

void InstrumentsArea::registerVst3InstrumentsWithBackend (const std::vector<hxv::PluginInstrumentInfo>& plugins)
{
    CatalogPost::post (catalogEndpoint, "catalog/register_vst3", CatalogPost::registerVst3Params (plugins));
}

void InstrumentsArea::importFolderIntoBackendCatalog (const juce::File& folder, bool copyIntoLibrary)
{
    // A path that is missing or names a plain file posts nothing.
    if (folder.isDirectory())
        CatalogPost::post (catalogEndpoint, "catalog/import", CatalogPost::importParams (folder, copyIntoLibrary));
}

void InstrumentsArea::refreshVst3Choices()
{
    std::vector<UI::Vst3InstrumentChoice> choices;

    // The id goes along with the display name, so a choice does not depend on the name being
    // unique.
    for (const auto& info : audioEngine.getInstruments().getPluginHost().getInstrumentPlugins())
        choices.push_back ({ info.id, info.displayName });

    if (panels.workspace != nullptr)
        if (auto* arrangement = panels.workspace->getArrangementView())
            arrangement->getTrackList().setVst3Instruments (choices);
}

//==============================================================================
void InstrumentsArea::openTrackPluginEditor (int trackIndex)
{
    // Works as a toggle on the track's window: a visible one is closed with its state stored, a
    // hidden one is shown again, and without one a new window is made from the slot's plug-in.
    // Audio tracks and invalid indices are ignored.
    auto& project = appState.getProjectState();

    if (trackIndex < 0 || !project.getTracks().getTrack (trackIndex).isValid()
        || project.getTracks().isAudioTrackIndex (trackIndex))
        return;

    if (const auto found = pluginEditorWindows.find (trackIndex); found != pluginEditorWindows.end())
    {
        if (found->second->isVisible())
        {
            closeTrackPluginEditor (trackIndex, true);
        }
        else
        {
            found->second->setVisible (true);
            found->second->toFront (true);
        }
        return;
    }

    // Windows are keyed by track index but hosted instruments by MIDI channel, so the index is
    // translated first.
    const int slot = getTrackMidiChannel (project, trackIndex);
    auto* instrument = audioEngine.getInstruments().getTrackHostedInstrument (slot);
    auto* processor = instrument != nullptr ? instrument->getPluginInstance() : nullptr;

    if (processor == nullptr)
    {
        // Indices start at 0 and the text at 1, so index 0 reads "Track 1".
        frame.setStatusText ("No hosted VST3 plugin loaded on Track " + juce::String (trackIndex + 1));
        return;
    }

    juce::WeakReference<InstrumentsArea> weakThis (this);
    auto onClose = [weakThis, trackIndex]
    {
        if (weakThis != nullptr)
            weakThis->pluginEditorClosed (trackIndex);
    };

    closeTrackPluginEditor (trackIndex, false);
    pluginEditorWindows[trackIndex] = std::make_unique<hxv::PluginEditorWindow> (
        "Track " + juce::String (trackIndex + 1) + " - " + instrument->getName(), processor, onClose, true);
}

void InstrumentsArea::pluginEditorClosed (int trackIndex)
{
    // The state is read now, while the window is still in place; the posted close therefore passes
    // false and doesn't store it a second time.
    storeTrackPluginState (trackIndex);

    // The window is never deleted inside its own close callback.
    juce::MessageManager::callAsync ([weakThis = juce::WeakReference<InstrumentsArea> (this), trackIndex]
                                     {
                                         if (weakThis != nullptr)
                                             weakThis->closeTrackPluginEditor (trackIndex, false);
                                     });
}

// Closes one window and is harmless when the track has none, which matters for the close posted by
// pluginEditorClosed: the window may have gone by the time it runs.
void InstrumentsArea::closeTrackPluginEditor (int trackIndex, bool storeState)
{
    const auto found = pluginEditorWindows.find (trackIndex);

    if (found == pluginEditorWindows.end())
        return;

    // Has to come before the window is taken down, so the state is read while the editor is still
    // attached.
    if (storeState)
        storeTrackPluginState (trackIndex);

    // The window leaves the map before it is destroyed, so code that runs during its teardown
    // finds no entry for this track.
    auto window = std::move (found->second);
    pluginEditorWindows.erase (found);
    detachEditorWindow (*window);
    window.reset();
}

// Closes all editor windows without storing plug-in states; a caller that wants these kept calls
// storePluginStatesInProject first.
void InstrumentsArea::closePluginEditorWindows()
{
    auto windows = std::move (pluginEditorWindows);
    // A moved-from map is valid but not guaranteed to be empty, hence the explicit clear.
    pluginEditorWindows.clear();

    for (auto& [track, window] : windows)
        detachEditorWindow (*window);

    windows.clear();
}

void InstrumentsArea::trackRemoved (const juce::ValueTree& track)
{
    // Windows are keyed by track index, and the windows of all tracks close here, not just the
    // removed one's. This precedes removeHostedInstrument below, so no editor is still open on the
    // plug-in being removed.
    closePluginEditorWindows();

    // The channel comes from the tree passed in when it has one, so that path needs no lookup in
    // the project. Otherwise the track's index is looked up, which can give -1, and then no slot
    // is touched.
    const int channel = track.hasProperty (IDs::midiChannel)
                            ? (int) track.getProperty (IDs::midiChannel)
                            : midiChannelOfTrack (appState.getProjectState(), track.getProperty (IDs::index, -1));

    // So the removed track's channel no longer sounds through an orphaned plug-in.
    if (channel >= 0)
        if (auto* slot = audioEngine.getSlots().getTrackSlot (channel))
            slot->removeHostedInstrument();
}

// Copies the hosted plug-in's state from the engine into the project. Tracks without a hosted
// instrument are left alone, so callers need not check first.
void InstrumentsArea::storeTrackPluginState (int trackIndex)
{
    auto& project = appState.getProjectState();

    if (trackIndex < 0 || !project.getTracks().getTrack (trackIndex).isValid()
        || project.getTracks().isAudioTrackIndex (trackIndex))
        return;

    const int slot = getTrackMidiChannel (project, trackIndex);

    if (slot < 0 || audioEngine.getInstruments().getTrackHostedInstrument (slot) == nullptr)
        return;

    // An empty state is not written, so it cannot replace one the project already holds.
    if (const auto state = audioEngine.getInstruments().getTrackPluginState (slot); state.isNotEmpty())
        project.getInstruments().setTrackPluginState (trackIndex, state, "VST3");
}

void InstrumentsArea::storePluginStatesInProject()
{
    const auto mixer = appState.getProjectState().getMixerNode();

    // Covers the MIDI tracks whether or not their editor is open. A track without an index passes
    // -1, which storeTrackPluginState turns away.
    for (const auto& track : mixer)
        if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track))
            storeTrackPluginState (track.getProperty (IDs::index, -1));
}
