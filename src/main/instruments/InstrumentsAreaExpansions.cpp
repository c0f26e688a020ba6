/*
 * Sends expansion commands to the backend and shows its answers in the expansion browser and the
 * status line. Commands first make sure of the connection and stop without it, while answers hop
 * to the message thread holding only a weak reference to this object. One pending flag links a
 * resolve request to its answer or to the next backend error. Import, scan and enable ask for the
 * expansion list again after a delay. A pack the browser has indexed itself is handled locally
 * first and reaches the backend's scan only if the link is already up.
 */
#include "main/instruments/InstrumentsArea.h"

#include "backend/InstrumentMatch.h"
#include "engine/AudioEngine.h"
#include "library/InstrumentCatalog.h"
#include "main/BackendLink.h"
#include "main/instruments/InstrumentFolders.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "state/AppState.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/library/ExpansionBrowserPanel.h"
#include "ui/library/InstrumentBrowserPanel.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/Json.h"

// The expansion browser's commands and the backend's answers to them.

namespace IDs = Project::IDs;

// A missing path decides first, whatever match type came with it. The type is compared in lower
// case, so "Genre_Fallback" is reported as a fallback, while type "exact" with the name "Rhodes"
// gives "Expansion resolve: matched Rhodes".
juce::String InstrumentsArea::expansionResolveStatusText (const juce::String& json)
{
    const auto match = parseInstrumentMatch (util::parseJson (json));

    if (match.path.isEmpty())
        return "Expansion resolve: no match found";

    const auto type = match.matchType.toLowerCase();

    if (type == "default" || type.contains ("fallback"))
        return "Expansion resolve: fallback/default suggestion returned";

    return "Expansion resolve: matched " + match.name;
}

//==============================================================================
void InstrumentsArea::expansionListReceived (const juce::String& json)
{
    // The text is copied into the callback and the object is held weakly, because the window may
    // be gone by the time the message thread gets here.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<InstrumentsArea> (this), json]
    {
        if (auto* self = weak.get(); self != nullptr && self->panels.expansionBrowser != nullptr)
            self->panels.expansionBrowser->setExpansionList (json);
    });
}

void InstrumentsArea::expansionInstrumentsReceived (const juce::String& json)
{
    juce::MessageManager::callAsync ([weak = juce::WeakReference<InstrumentsArea> (this), json]
    {
        if (auto* self = weak.get(); self != nullptr && self->panels.expansionBrowser != nullptr)
            self->panels.expansionBrowser->showExpansionInstruments (json);
    });
}

void InstrumentsArea::expansionResolveReceived (const juce::String& json)
{
    // The answer came, so a later backend error is about something else.
    expansionResolvePending = false;

    juce::MessageManager::callAsync ([weak = juce::WeakReference<InstrumentsArea> (this), json]
    {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        if (self->panels.expansionBrowser != nullptr)
            self->panels.expansionBrowser->showResolutionResult (json);

        self->frame.setStatusText (expansionResolveStatusText (json));
    });
}

// Neither the code nor the message is looked at: an error belongs to the resolve request exactly
// when one is still waiting. Clearing the flag means a second error is not claimed, and false
// leaves the error to the caller.
bool InstrumentsArea::claimBackendError (int, const juce::String&)
{
    if (! expansionResolvePending)
        return false;

    expansionResolvePending = false;

    if (panels.expansionBrowser != nullptr)
        panels.expansionBrowser->showResolutionFailure ("Expansion resolution failed");

    frame.setStatusText ("Expansion resolution failed");
    return true;
}

//==============================================================================
void InstrumentsArea::requestExpansionList()
{
    if (! areas.generation->ensureBackendConnected ("Request expansion list"))
        return;

    backend.getBridge()->requestExpansionList();
}

void InstrumentsArea::requestExpansionInstruments (const juce::String& expansionId)
{
    if (! areas.generation->ensureBackendConnected ("Request expansion instruments"))
        return;

    backend.getBridge()->requestExpansionInstruments (expansionId);
}

void InstrumentsArea::resolveExpansionInstrument (const juce::String& instrument, const juce::String& genre)
{
    // Cleared before the connection check, so a refused attempt does not leave an earlier
    // request's flag behind to claim an unrelated error.
    expansionResolvePending = false;

    if (! areas.generation->ensureBackendConnected ("Resolve expansion instrument"))
        return;

    // Set before the request goes out, so that an error coming straight back is already recognised
    // as its answer.
    expansionResolvePending = true;
    panels.expansionBrowser->showResolving (instrument, genre);
    frame.setStatusText ("Resolving expansion instrument: " + instrument);
    backend.getBridge()->resolveExpansionInstrument (instrument, genre);
}

void InstrumentsArea::refreshExpansionListLater (int delayMs)
{
    // The weak reference is read when the delay ends, not now, so a call that outlives this object
    // does nothing.
    laterCalls.callAfterDelay (delayMs, [weak = juce::WeakReference<InstrumentsArea> (this)]
    {
        if (auto* self = weak.get())
            self->requestExpansionList();
    });
}

// False means only that there is no connection. A path that does not exist on this machine still
// gives true, and the callers pass it to the backend as it stands.
bool InstrumentsArea::addExpansionFolderWhenConnected (const juce::String& actionName, const juce::String& folderPath)
{
    if (! areas.generation->ensureBackendConnected (actionName))
        return false;

    // A folder that exists here also becomes one of the library's own folders. The browser with a
    // catalogue has indexed it already (a copied import as its library copy) and announced it
    // through packFolderIndexed: indexing it again would list the original beside the copy.
    if (const auto folder = instrumentfolders::existingFolder (folderPath); folder != juce::File())
    {
        if (panels.expansionBrowser != nullptr && panels.expansionBrowser->getInstrumentCatalog() != nullptr)
            appState.setLastInstrumentPath (
                instrumentfolders::withFolder (appState.getLastInstrumentPath(), folder, true));
        else
            instrumentFolderAdded (folder);
    }

    return true;
}

void InstrumentsArea::importExpansion (const juce::String& folderPath)
{
    if (! addExpansionFolderWhenConnected ("Import expansion", folderPath))
        return;

    backend.getBridge()->importExpansion (folderPath);

    // The import call hands back no result here, so the list and the library are asked for again a
    // second later.
    laterCalls.callAfterDelay (1000, [weak = juce::WeakReference<InstrumentsArea> (this)]
    {
        auto* self = weak.get();

        if (self == nullptr)
            return;

        self->requestExpansionList();

        // The check is needed here because a forced startLibraryScan does not stop for a scan that
        // is already running.
        if (self->panels.instrumentBrowser != nullptr && ! self->panels.instrumentBrowser->isScanning())
            self->startLibraryScan (true, true);
    });
}

void InstrumentsArea::scanExpansions (const juce::String& folderPath)
{
    if (! addExpansionFolderWhenConnected ("Scan expansions", folderPath))
        return;

    backend.getBridge()->scanExpansions (folderPath);
    refreshExpansionListLater (2000);
}

void InstrumentsArea::setExpansionEnabled (const juce::String& expansionId, bool enabled)
{
    if (! areas.generation->ensureBackendConnected ("Enable/disable expansion"))
        return;

    backend.getBridge()->setExpansionEnabled (expansionId, enabled);
    refreshExpansionListLater (500);
}

// Takes in a pack the browser has already put in the catalogue. The folder is remembered and the
// choices refreshed at once, then the slower program scan follows in the background and refreshes
// the track choosers a second time. A folder that no longer exists is ignored.
void InstrumentsArea::packFolderIndexed (const juce::String& folderPath, bool copiedIntoLibrary)
{
    const auto folder = instrumentfolders::existingFolder (folderPath);

    if (folder == juce::File())
        return;

    appState.setLastInstrumentPath (instrumentfolders::withFolder (appState.getLastInstrumentPath(), folder, false));
    refreshInstrumentChoices();

    // The pack's programs are indexed off the message thread; the choices follow when it is done.
    auto alive = packScansAlive;
    auto& engine = audioEngine;
    // The job does not use this object directly: it has the engine by reference, its own copy of
    // the alive flag, and a weak reference that is read only back on the message thread.
    packScans.start ([alive, &engine, folder, weak = juce::WeakReference<InstrumentsArea> (this)]
    {
        // Checked before the engine is touched, so a job that starts after the flag was lowered
        // does no work.
        if (! alive->load())
            return;

        engine.getInstruments().scanExpansionsFolder (folder);
        juce::MessageManager::callAsync ([weak]
        {
            // The browser shows the pack already; only the track choosers follow.
            if (auto* self = weak.get())
                self->refreshInstrumentChoosers();
        });
    });

    importFolderIntoBackendCatalog (folder, copiedIntoLibrary);

    // No connection is asked for here, unlike in the commands above; offline, the pack is still
    // indexed locally and only the backend's scan is left out.
    if (auto* bridge = backend.getBridge(); bridge != nullptr && backend.isLinkUp())
        bridge->scanExpansions (folder.getFullPathName());

    frame.setStatusText ((copiedIntoLibrary ? "Copied & indexed pack: " : "Indexed pack (zero-copy): ") + folder.getFileName());
}
