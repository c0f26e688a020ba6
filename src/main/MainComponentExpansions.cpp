#include "main/MainComponent.h"

#include "backend/InstrumentMatch.h"
#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "main/InstrumentFolders.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/workspace/VisualizationPanel.h"

// The expansion browser's commands and the backend's answers to them.

namespace IDs = Project::IDs;

juce::String MainComponent::expansionResolveStatusText (const juce::String& json)
{
    const auto match = parseInstrumentMatch (juce::JSON::parse (json));

    if (match.path.isEmpty())
        return "Expansion resolve: no match found";

    const auto type = match.matchType.toLowerCase();

    if (type == "default" || type.contains ("fallback"))
        return "Expansion resolve: fallback/default suggestion returned";

    return "Expansion resolve: matched " + match.name;
}

//==============================================================================
void MainComponent::expansionListReceived (const juce::String& json)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<MainComponent> (this), json]
    {
        if (auto* self = weak.get(); self != nullptr && self->expansionBrowser != nullptr)
            self->expansionBrowser->setExpansionList (json);
    });
}

void MainComponent::expansionInstrumentsReceived (const juce::String& json)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<MainComponent> (this), json]
    {
        if (auto* self = weak.get(); self != nullptr && self->expansionBrowser != nullptr)
            self->expansionBrowser->showExpansionInstruments (json);
    });
}

void MainComponent::expansionResolveReceived (const juce::String& json)
{
    // The answer came, so a later backend error is about something else.
    expansionResolvePending = false;

    juce::MessageManager::callAsync ([weak = juce::WeakReference<MainComponent> (this), json]
    {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        if (self->expansionBrowser != nullptr)
            self->expansionBrowser->showResolveResult (json);

        self->setStatusText (expansionResolveStatusText (json));
    });
}

bool MainComponent::claimBackendError (int, const juce::String&)
{
    if (! expansionResolvePending)
        return false;

    expansionResolvePending = false;
    setStatusText ("Expansion resolution failed");
    return true;
}

//==============================================================================
void MainComponent::expansionListRequested()
{
    if (! generation->ensureBackendConnected ("Request expansion list"))
        return;

    backend->getBridge()->requestExpansionList();
}

void MainComponent::expansionInstrumentsRequested (const juce::String& expansionId)
{
    if (! generation->ensureBackendConnected ("Request expansion instruments"))
        return;

    backend->getBridge()->requestExpansionInstruments (expansionId);
}

void MainComponent::expansionResolveRequested (const juce::String& instrument, const juce::String& genre)
{
    expansionResolvePending = false;

    if (! generation->ensureBackendConnected ("Resolve expansion instrument"))
        return;

    expansionResolvePending = true;
    expansionBrowser->showResolving (instrument, genre);
    setStatusText ("Resolving expansion instrument: " + instrument);
    backend->getBridge()->resolveExpansionInstrument (instrument, genre);
}

void MainComponent::refreshExpansionListLater (int delayMs)
{
    juce::Timer::callAfterDelay (delayMs, [weak = juce::WeakReference<MainComponent> (this)]
    {
        if (auto* self = weak.get())
            self->expansionListRequested();
    });
}

void MainComponent::expansionImportRequested (const juce::String& folderPath)
{
    if (! generation->ensureBackendConnected ("Import expansion"))
        return;

    if (const auto folder = instrumentfolders::existingFolder (folderPath); folder != juce::File())
        instrumentFolderAdded (folder);

    backend->getBridge()->importExpansion (folderPath);

    juce::Timer::callAfterDelay (1000, [weak = juce::WeakReference<MainComponent> (this)]
    {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        self->expansionListRequested();

        if (self->instrumentBrowser != nullptr && ! self->instrumentBrowser->isScanning())
            self->startLibraryScan (true, true);
    });
}

void MainComponent::expansionScanRequested (const juce::String& folderPath)
{
    if (! generation->ensureBackendConnected ("Scan expansions"))
        return;

    if (const auto folder = instrumentfolders::existingFolder (folderPath); folder != juce::File())
        instrumentFolderAdded (folder);

    backend->getBridge()->scanExpansions (folderPath);
    refreshExpansionListLater (2000);
}

void MainComponent::expansionEnableToggled (const juce::String& expansionId, bool enabled)
{
    if (! generation->ensureBackendConnected ("Enable/disable expansion"))
        return;

    backend->getBridge()->setExpansionEnabled (expansionId, enabled);
    refreshExpansionListLater (500);
}

void MainComponent::packFolderIndexed (const juce::String& folderPath, bool copiedIntoLibrary)
{
    const auto folder = instrumentfolders::existingFolder (folderPath);

    if (folder == juce::File())
        return;

    appState.setLastInstrumentPath (instrumentfolders::withFolder (appState.getLastInstrumentPath(), folder, false));
    refreshInstrumentChoices();

    // The pack's programs are indexed off the message thread; the choices follow when it is done.
    auto alive = stemJobsAlive.flag;
    auto& engine = audioEngine;
    stemThreads.start ([alive, &engine, folder, weak = juce::WeakReference<MainComponent> (this)]
    {
        if (! alive->load())
            return;

        engine.scanExpansionsFolder (folder);
        juce::MessageManager::callAsync ([weak]
        {
            if (auto* self = weak.get())
                self->refreshInstrumentChoices();
        });
    });

    if (auto* bridge = backend->getBridge(); bridge != nullptr && backend->isLinkUp())
        bridge->scanExpansions (folder.getFullPathName());

    setStatusText ((copiedIntoLibrary ? "Copied & indexed pack: " : "Indexed pack (zero-copy): ") + folder.getFileName());
}

void MainComponent::catalogPreferenceSaved (const juce::String& itemName)
{
    if (const auto file = hxv::getInstrumentCatalogFile(); ! audioEngine.getInstrumentCatalog().save (file))
        juce::Logger::writeToLog ("Could not save the instrument catalog to " + file.getFullPathName());

    refreshInstrumentChoices();
    setStatusText ("Saved instrument catalog preference for " + itemName);
}

void MainComponent::catalogInstrumentChosen (const juce::String& instrumentId)
{
    if (instrumentId.isEmpty())
        return;

    auto& project = appState.getProjectState();
    int target = 0;

    if (workspace != nullptr)
    {
        auto* arrangement = workspace->getArrangementView();
        target = arrangement != nullptr ? arrangement->getSelectedTrack() : workspace->getSelectedTrackIndex();
    }

    // An audio track plays no instrument: the first MIDI track takes it.
    if (target < 0 || project.isAudioTrackIndex (target))
    {
        target = -1;
        const auto mixerTree = project.getTree().getChildWithName (IDs::MIXER);

        for (const auto& track : mixerTree)
        {
            if (track.hasType (IDs::TRACK) && ! Project::isAudioTrack (track))
            {
                target = track.getProperty (IDs::index, 0);
                break;
            }
        }

        if (target < 0)
            return;
    }

    auto track = project.getOrCreateTrack (target);
    track.setProperty (IDs::instrumentId, instrumentId, nullptr);
    trackInstrumentChangeRequested (target, instrumentId);
}
