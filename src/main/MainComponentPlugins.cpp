// The window's side of plug-in instruments: a track's editor window and the plug-in state the
// project keeps, the VST3 scan from the Tools menu, and what the backend's catalogue is told.
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/PluginEditorWindow.h"
#include "instruments/PluginHostManager.h"
#include "main/CatalogPost.h"
#include "main/common/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

namespace IDs = Project::IDs;

namespace
{
/** Takes the editor out of the window before the window goes, so nothing outlives its plug-in. */
void detachEditorWindow (juce::DocumentWindow& window)
{
    // The window holds only a raw pointer to its constrainer, and a plug-in editor may own that
    // object. The pointer is dropped before the editor is taken out, so the window isn't left
    // holding a dangling one.
    window.setConstrainer (nullptr);
    window.clearContentComponent();
}
} // namespace

// Rounds the fraction to a whole percent and holds it between 0 and 100: 0.426 reads as 43 %, and
// 1.2 still reads as 100 %. An empty name gives the form that ends in dots.
juce::String MainComponent::vst3ScanProgressText (const juce::String& name, float fraction)
{
    const auto percent = juce::jlimit (0, 100, juce::roundToInt (fraction * 100.0f));
    return name.isNotEmpty() ? "Scanning VST3 (" + juce::String (percent) + "%): " + name
                             : "Scanning VST3 (" + juce::String (percent) + "%)...";
}

// Returns false when the parent folder can't be made or the write fails. A folder that already
// exists counts as success.
bool MainComponent::writeKnownPluginsFile (const juce::XmlElement& xml, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // The framework's default text format: the XML header, 60-column wrapping and CR LF line ends.
    return xml.writeTo (file, juce::XmlElement::TextFormat());
}

void MainComponent::scanVst3Requested()
{
    auto& host = audioEngine.getPluginHost();

    // One scan at a time: a second request only reports the running one and leaves its callbacks
    // in place.
    if (host.isScanning())
    {
        setStatusText ("VST3 plugin scan already in progress...");
        if (expansionBrowser != nullptr)
            expansionBrowser->setVst3ScanState ("VST3 plugin scan already in progress...", true);
        return;
    }

    setStatusText ("Scanning VST3 plugins...");
    if (expansionBrowser != nullptr)
        expansionBrowser->setVst3ScanState ("Scanning VST3...", true);
    // A scan can outlast the window. The safe pointer turns null when the component is deleted, so
    // a late callback does nothing.
    juce::Component::SafePointer<MainComponent> safeThis (this);

    host.startScan (
        [safeThis] (const juce::String& name, float fraction)
        {
            if (safeThis != nullptr)
                safeThis->vst3ScanProgress (name, fraction);
        },
        [safeThis] (int count)
        {
            if (safeThis != nullptr)
                safeThis->vst3ScanFinished (count);
        });
}

void MainComponent::vst3ScanProgress (const juce::String& name, float fraction)
{
    const auto text = vst3ScanProgressText (name, fraction);
    setStatusText (text);

    if (expansionBrowser != nullptr)
        expansionBrowser->setVst3ScanState (text, true);
}

// Saves the plug-in list, then brings the local catalogue and the pickers up to date, and only
// then tells the backend. The scanning state in the browser is ended here by passing false.
void MainComponent::vst3ScanFinished (int count)
{
    auto& host = audioEngine.getPluginHost();

    // Without a list to write, the file from an earlier scan stays as it was.
    if (auto xml = host.createKnownPluginListXml())
        writeKnownPluginsFile (*xml, knownPluginsFile);

    syncVst3PluginsToCatalog (true);
    registerVst3InstrumentsWithBackend (host.getInstrumentPlugins());

    if (expansionBrowser != nullptr)
        expansionBrowser->setVst3ScanState ("VST3 ready (" + juce::String (count) + ")", false);

    // An error from the host takes the place of the count in the status text; the browser shows
    // the count in either case.
    const auto error = host.getLastScanError();
    setStatusText (error.isNotEmpty() ? error : "VST3 scan complete: " + juce::String (count) + " instruments found");
}

void MainComponent::syncVst3PluginsToCatalog (bool)
{
    // The catalogue's plug-in items are replaced and its file written, then every picker follows.
    syncPluginsIntoCatalogue();
    refreshVst3Choices();
    refreshInstrumentChoices();
}

void MainComponent::registerVst3InstrumentsWithBackend (const std::vector<hxv::PluginInstrumentInfo>& plugins)
{
    CatalogPost::post (catalogEndpoint, "catalog/register_vst3", CatalogPost::registerVst3Params (plugins));
}

void MainComponent::importFolderIntoBackendCatalog (const juce::File& folder, bool copyIntoLibrary)
{
    // A path that isn't an existing folder is dropped silently, with no request sent.
    if (folder.isDirectory())
        CatalogPost::post (catalogEndpoint, "catalog/import", CatalogPost::importParams (folder, copyIntoLibrary));
}

void MainComponent::refreshVst3Choices()
{
    std::vector<UI::Vst3InstrumentChoice> choices;

    for (const auto& info : audioEngine.getPluginHost().getInstrumentPlugins())
        choices.push_back ({ info.id, info.displayName });

    if (workspace != nullptr)
        if (auto* arrangement = workspace->getArrangementView())
            arrangement->getTrackList().setVst3Instruments (choices);
}

//==============================================================================
void MainComponent::openTrackPluginEditor (int trackIndex)
{
    auto& project = appState.getProjectState();

    // Audio tracks and indexes without a track in the project are turned away before the engine is
    // asked for anything.
    if (trackIndex < 0 || ! project.getTrack (trackIndex).isValid() || project.isAudioTrackIndex (trackIndex))
        return;

    // A track has at most one window, so the same request works as a switch: a visible editor is
    // stored and closed, a hidden one is shown again and raised.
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

    // Two numberings meet here: windows are filed under the project's track index, while the
    // engine finds instruments by the track's MIDI channel slot.
    const int slot = getTrackMidiChannel (project, trackIndex);
    auto* instrument = audioEngine.getTrackHostedInstrument (slot);
    auto* processor = instrument != nullptr ? instrument->getPluginInstance() : nullptr;

    if (processor == nullptr)
    {
        setStatusText ("No hosted VST3 plugin loaded on Track " + juce::String (trackIndex + 1));
        return;
    }

    juce::Component::SafePointer<MainComponent> safeThis (this);
    // The callback captures the track index instead of the window, so it stays harmless when the
    // entry has gone from the map.
    auto onClose = [safeThis, trackIndex]
    {
        if (safeThis != nullptr)
            safeThis->pluginEditorClosed (trackIndex);
    };

    closeTrackPluginEditor (trackIndex, false);
    pluginEditorWindows[trackIndex] = std::make_unique<hxv::PluginEditorWindow> (
        "Track " + juce::String (trackIndex + 1) + " - " + instrument->getName(), processor, onClose, true);
}

// Stores the state at once, while the instrument is still there, and leaves removing the window to
// a later message. That later call passes false because the state has already been saved.
void MainComponent::pluginEditorClosed (int trackIndex)
{
    storeTrackPluginState (trackIndex);

    // The window is never deleted inside its own close callback.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this), trackIndex]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->closeTrackPluginEditor (trackIndex, false);
                                     });
}

// Closing a track without a window does nothing, so a repeated or late request is harmless.
void MainComponent::closeTrackPluginEditor (int trackIndex, bool storeState)
{
    const auto found = pluginEditorWindows.find (trackIndex);

    if (found == pluginEditorWindows.end())
        return;

    if (storeState)
        storeTrackPluginState (trackIndex);

    // The entry leaves the map before the window is destroyed. Code that runs during the teardown
    // and asks for this track then finds no entry, instead of a half-destroyed window.
    auto window = std::move (found->second);
    pluginEditorWindows.erase (found);
    detachEditorWindow (*window);
    window.reset();
}

// Closes the windows without storing plug-in states. When a project has been opened, the project
// state already describes the new tracks, and storing here would write the old instruments' state
// into them.
void MainComponent::closePluginEditorWindows()
{
    auto windows = std::move (pluginEditorWindows);
    pluginEditorWindows.clear();

    for (auto& [track, window] : windows)
        detachEditorWindow (*window);

    windows.clear();
}

void MainComponent::storeTrackPluginState (int trackIndex)
{
    auto& project = appState.getProjectState();

    if (trackIndex < 0 || ! project.getTrack (trackIndex).isValid() || project.isAudioTrackIndex (trackIndex))
        return;

    const int slot = getTrackMidiChannel (project, trackIndex);

    // A track without a slot or a hosted instrument keeps the plug-in state the project already
    // has.
    if (slot < 0 || audioEngine.getTrackHostedInstrument (slot) == nullptr)
        return;

    // An empty state isn't written, so an instrument that returns nothing can't wipe out what was
    // stored before.
    if (const auto state = audioEngine.getTrackPluginState (slot); state.isNotEmpty())
        project.setTrackPluginState (trackIndex, state, "VST3");
}

void MainComponent::storePluginStatesInProject()
{
    const auto mixer = appState.getProjectState().getMixerNode();

    // The mixer node may have children other than tracks, so the type is tested first. A track
    // without an index yields -1, which storeTrackPluginState turns away.
    for (const auto& track : mixer)
        if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track))
            storeTrackPluginState (track.getProperty (IDs::index, -1));
}
