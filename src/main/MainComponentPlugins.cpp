// The window's side of sample-file and plug-in instruments: loading an SFZ file into a track, the
// VST3 scan from the Tools menu, and a track's plug-in editor window.
#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/slots/TrackInstrumentSlot.h"
#include "instruments/IHostedInstrument.h"
#include "instruments/PluginEditorWindow.h"
#include "instruments/PluginHostManager.h"
#include "instruments/SfzInstrument.h"
#include "main/generation/TrackEngineSync.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"

#include <thread>

namespace IDs = Project::IDs;

void MainComponent::loadSfzRequested (int trackIndex)
{
    auto& project = appState.getProjectState();
    const auto track = project.getTrack (trackIndex);

    if (! track.isValid() || Project::isAudioTrack (track))
        return;

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto chooser = std::make_shared<juce::FileChooser> ("Load SFZ Instrument",
                                                        documents.isDirectory() ? documents : juce::File(), "*.sfz");
    juce::Component::SafePointer<MainComponent> safeThis (this);

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis, chooser, trackIndex] (const juce::FileChooser& fc)
                          {
                              if (safeThis != nullptr)
                                  safeThis->loadSfzFileIntoTrack (trackIndex, fc.getResult());
                          });
}

void MainComponent::loadSfzFileIntoTrack (int trackIndex, const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    const int slot = getTrackMidiChannel (appState.getProjectState(), trackIndex);
    if (slot < 0 || slot > highestTrackSlot)
        return;

    statusMessage ("Loading SFZ...", false);
    pluginEditorWindows.erase (trackIndex);

    // Parsing and decoding run here, away from the message thread; the slot only swaps the result in.
    const auto path = file.getFullPathName();
    std::thread ([safeThis = juce::Component::SafePointer<MainComponent> (this), trackIndex, slot, path]
                 {
                     auto instrument = std::make_shared<std::unique_ptr<hxv::SfzInstrument>> (
                         std::make_unique<hxv::SfzInstrument>());
                     (*instrument)->loadFromFile (path);

                     juce::MessageManager::callAsync (
                         [safeThis, trackIndex, slot, path, instrument]
                         {
                             if (safeThis != nullptr)
                                 safeThis->sfzLoaded (trackIndex, slot, path, std::move (*instrument));
                         });
                 })
        .detach();
}

void MainComponent::sfzLoaded (int trackIndex, int slot, const juce::String& path,
                               std::unique_ptr<hxv::SfzInstrument> instrument)
{
    auto& project = appState.getProjectState();
    auto track = project.getTrack (trackIndex);

    if (! track.isValid() || Project::isAudioTrack (track))
        return;

    while (audioEngine.getTrackSlotCount() <= slot)
        audioEngine.addTrackSlot ("Track " + juce::String (audioEngine.getTrackSlotCount() + 1));

    const auto reason = instrument != nullptr ? instrument->getLastError() : juce::String();
    const auto id = "sfz:" + path;

    if (! audioEngine.installTrackSfzInstrument (slot, std::move (instrument), path, id))
    {
        statusMessage ("Failed to load SFZ" + (reason.isNotEmpty() ? ": " + reason : juce::String()), true);
        return;
    }

    const juce::File file (path);
    project.clearTrackPluginState (trackIndex);
    track.setProperty (IDs::instrumentId, id, nullptr);
    track.setProperty (IDs::path, path, nullptr);
    project.changeInstrument (trackIndex, file.getFileNameWithoutExtension(), path);
    statusMessage ("Loaded: " + file.getFileName() + " (Live Mix)", false);
    repaint();
}

void MainComponent::scanVst3Requested()
{
    auto& host = audioEngine.getPluginHost();

    if (host.isScanning())
    {
        statusMessage ("VST3 plugin scan already in progress...", false);
        expansionBrowser->setVst3ScanState ("VST3 plugin scan already in progress...", true);
        return;
    }

    statusMessage ("Scanning VST3 plugins...", false);
    expansionBrowser->setVst3ScanState ("Scanning VST3 plugins...", true);
    juce::Component::SafePointer<MainComponent> safeThis (this);

    host.startScan (
        [safeThis] (const juce::String& name, float fraction)
        {
            if (safeThis == nullptr)
                return;

            const auto percent = juce::jlimit (0, 100, juce::roundToInt (fraction * 100.0f));
            const auto text = name.isNotEmpty() ? "Scanning VST3 (" + juce::String (percent) + "%): " + name
                                                : "Scanning VST3 (" + juce::String (percent) + "%)...";
            safeThis->statusMessage (text, false);
            safeThis->expansionBrowser->setVst3ScanState (text, true);
        },
        [safeThis] (int count)
        {
            if (safeThis == nullptr)
                return;

            auto& scanned = safeThis->audioEngine.getPluginHost();
            scanned.saveKnownPluginList (hxv::PluginHostManager::getKnownPluginsFile());
            safeThis->syncPluginsIntoCatalogue();
            safeThis->refreshVst3Choices();

            safeThis->refreshInstrumentChoices();

            const auto error = scanned.getLastScanError();
            const auto text = error.isNotEmpty() ? error : "VST3 scan complete: " + juce::String (count) + " instruments found";
            safeThis->statusMessage (text, error.isNotEmpty());
            safeThis->expansionBrowser->setVst3ScanState (text, false);
        });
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

void MainComponent::openTrackPluginEditor (int trackIndex)
{
    const auto track = appState.getProjectState().getTrack (trackIndex);

    if (trackIndex < 0 || ! track.isValid() || Project::isAudioTrack (track))
        return;

    if (const auto found = pluginEditorWindows.find (trackIndex); found != pluginEditorWindows.end())
    {
        if (found->second->isShowing())
        {
            pluginEditorWindows.erase (found);
        }
        else
        {
            found->second->setVisible (true);
            found->second->toFront (true);
        }
        return;
    }

    const int slot = getTrackMidiChannel (appState.getProjectState(), trackIndex);
    auto* instrument = audioEngine.getTrackHostedInstrument (slot);
    auto* processor = instrument != nullptr ? instrument->getPluginInstance() : nullptr;

    if (processor == nullptr)
    {
        statusMessage ("No hosted VST3 plugin loaded on Track " + juce::String (trackIndex + 1), true);
        return;
    }

    juce::Component::SafePointer<MainComponent> safeThis (this);
    // The window is never deleted inside its own close callback.
    auto onClose = [safeThis, trackIndex]
    {
        juce::MessageManager::callAsync (
            [safeThis, trackIndex]
            {
                if (safeThis != nullptr)
                    safeThis->pluginEditorWindows.erase (trackIndex);
            });
    };

    pluginEditorWindows[trackIndex] = std::make_unique<hxv::PluginEditorWindow> (
        "Track " + juce::String (trackIndex + 1) + " - " + instrument->getName(), processor, onClose, true);
}
