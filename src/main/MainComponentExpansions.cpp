/*
 * Sends the expansion browser's commands to the backend and brings the answers back to the
 * browser. Commands first make sure of a connection and end there without one. Answers hop to the
 * message thread through a weak reference, so one that arrives after the window has gone is
 * dropped. A single flag, expansionResolvePending, ties a backend error to the resolve request
 * that is still waiting. Imported or indexed folders are also recorded among the library's own
 * instrument folders.
 */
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
#include "util/Json.h"

// The expansion browser's commands and the backend's answers to them.

namespace IDs = Project::IDs;

// Static in effect: it reads only the JSON, so the answer's callback can use it without touching
// the component's state.
juce::String MainComponent::expansionResolveStatusText (const juce::String& json)
{
    const auto match = parseInstrumentMatch (util::parseJson (json));

    if (match.path.isEmpty())
        return "Expansion resolve: no match found";

    const auto type = match.matchType.toLowerCase();

    // "Default" and "Genre_Fallback" both end here, since case is ignored and "fallback" may stand
    // anywhere. "default" must be the whole value, so "default_kit" goes on to the matched text.
    if (type == "default" || type.contains ("fallback"))
        return "Expansion resolve: fallback/default suggestion returned";

    return "Expansion resolve: matched " + match.name;
}

//==============================================================================
void MainComponent::expansionListReceived (const juce::String& json)
{
    // The lambda carries its own copy of the JSON, as the caller's string may be gone when it
    // runs. The browser is checked there too, not here, because it may come or go in between.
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
            self->expansionBrowser->showResolutionResult (json);

        self->setStatusText (expansionResolveStatusText (json));
    });
}

// Returns true when the error belongs to the waiting resolve request, which ends the matter here;
// false leaves it to the caller. The code and text are not looked at, only the pending flag.
bool MainComponent::claimBackendError (int, const juce::String&)
{
    if (! expansionResolvePending)
        return false;

    // Lowered before anything else so that one request claims one error; the next error is left to
    // others.
    expansionResolvePending = false;

    if (expansionBrowser != nullptr)
        expansionBrowser->showResolutionFailure ("Expansion resolution failed");

    setStatusText ("Expansion resolution failed");
    return true;
}

//==============================================================================
void MainComponent::requestExpansionList()
{
    if (! generation->ensureBackendConnected ("Request expansion list"))
        return;

    backend->getBridge()->requestExpansionList();
}

void MainComponent::requestExpansionInstruments (const juce::String& expansionId)
{
    if (! generation->ensureBackendConnected ("Request expansion instruments"))
        return;

    backend->getBridge()->requestExpansionInstruments (expansionId);
}

void MainComponent::resolveExpansionInstrument (const juce::String& instrument, const juce::String& genre)
{
    // Cleared before the connection check: if this request cannot be sent, an earlier one must not
    // go on claiming errors.
    expansionResolvePending = false;

    if (! generation->ensureBackendConnected ("Resolve expansion instrument"))
        return;

    // Raised before the request goes out, so an error that comes back at once is already claimed.
    expansionResolvePending = true;
    expansionBrowser->showResolving (instrument, genre);
    setStatusText ("Resolving expansion instrument: " + instrument);
    backend->getBridge()->resolveExpansionInstrument (instrument, genre);
}

void MainComponent::refreshExpansionListLater (int delayMs)
{
    laterCalls.callAfterDelay (delayMs, [weak = juce::WeakReference<MainComponent> (this)]
    {
        if (auto* self = weak.get())
            self->requestExpansionList();
    });
}

// Returns whether the backend is connected, not whether the folder was found. A path that does not
// exist on this machine still gives true, and the caller still sends it to the backend.
bool MainComponent::addExpansionFolderWhenConnected (const juce::String& actionName, const juce::String& folderPath)
{
    if (! generation->ensureBackendConnected (actionName))
        return false;

    // A folder that exists here also becomes one of the library's own folders. The browser with a
    // catalogue has indexed it already (a copied import as its library copy) and announced it
    // through packFolderIndexed: indexing it again would list the original beside the copy.
    if (const auto folder = instrumentfolders::existingFolder (folderPath); folder != juce::File())
    {
        // With a catalogue present only the remembered folder list changes; without one,
        // instrumentFolderAdded takes the folder on.
        if (expansionBrowser != nullptr && expansionBrowser->getInstrumentCatalog() != nullptr)
            appState.setLastInstrumentPath (
                instrumentfolders::withFolder (appState.getLastInstrumentPath(), folder, true));
        else
            instrumentFolderAdded (folder);
    }

    return true;
}

void MainComponent::importExpansion (const juce::String& folderPath)
{
    if (! addExpansionFolderWhenConnected ("Import expansion", folderPath))
        return;

    backend->getBridge()->importExpansion (folderPath);

    // The import request returns no result here, so the list is asked for again a second later. A
    // library scan starts then too, unless one is already running.
    laterCalls.callAfterDelay (1000, [weak = juce::WeakReference<MainComponent> (this)]
    {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        self->requestExpansionList();

        if (self->instrumentBrowser != nullptr && ! self->instrumentBrowser->isScanning())
            self->startLibraryScan (true, true);
    });
}

void MainComponent::scanExpansions (const juce::String& folderPath)
{
    if (! addExpansionFolderWhenConnected ("Scan expansions", folderPath))
        return;

    backend->getBridge()->scanExpansions (folderPath);
    // The scan runs in the backend; the list is read again after 2000 ms, against 500 ms for a
    // simple switch in setExpansionEnabled.
    refreshExpansionListLater (2000);
}

void MainComponent::setExpansionEnabled (const juce::String& expansionId, bool enabled)
{
    if (! generation->ensureBackendConnected ("Enable/disable expansion"))
        return;

    backend->getBridge()->setExpansionEnabled (expansionId, enabled);
    refreshExpansionListLater (500);
}

// Called once a pack folder has been indexed. The path is remembered and the choices refreshed at
// once, the engine scans on a worker thread, and the backend hears of the folder last. A folder
// that no longer exists ends it before any of this.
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
    // The job works on the engine by reference, so it first looks at its own copy of the alive
    // flag and does nothing if that has been lowered. The weak reference is only turned into a
    // pointer back on the message thread.
    stemThreads.start ([alive, &engine, folder, weak = juce::WeakReference<MainComponent> (this)]
    {
        if (! alive->load())
            return;

        engine.scanExpansionsFolder (folder);
        juce::MessageManager::callAsync ([weak]
        {
            // The browser shows the pack already; only the track choosers follow.
            if (auto* self = weak.get())
                self->refreshInstrumentChoosers();
        });
    });

    importFolderIntoBackendCatalog (folder, copiedIntoLibrary);

    // Unlike the commands above, this does not call for a connection: with no bridge or no link
    // the backend scan is skipped and the local indexing stands.
    if (auto* bridge = backend->getBridge(); bridge != nullptr && backend->isLinkUp())
        bridge->scanExpansions (folder.getFullPathName());

    setStatusText ((copiedIntoLibrary ? "Copied & indexed pack: " : "Indexed pack (zero-copy): ") + folder.getFileName());
}
