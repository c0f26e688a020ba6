/*
 * Builds the scrolling providers page and keeps it in step with the backend's replies. setSettings
 * rebuilds the rows from a settings object, setRegistry fills the registry box, and onProbeResult
 * and onLoginResult turn replies into status text and idle buttons. Pending probes and sign-ins
 * live in maps keyed by provider id, outside the rows, so a rebuild in the middle of a request can
 * put the busy state back. A 500 ms timer runs while either map has entries and frees the buttons
 * whose deadline has passed.
 */
#include "ui/agentsettings/ProvidersAuthTab.h"

#include "ui/agentsettings/AcpProviderRow.h"
#include "ui/agentsettings/AgentSettingsStyle.h"
#include "ui/agentsettings/ByokProviderRow.h"
#include "ui/agentsettings/ProviderInstanceText.h"
#include "ui/agentsettings/UpdateCard.h"

namespace C = AgentSettingsColours;
using Tab = AgentSettingsContent::ProvidersAuthTab;

namespace
{
// The maps compare the exact text of an id, so two ids that differ only in case are two providers.
std::string keyOf (const juce::String& id) { return id.toStdString(); }

// This text and the next one also act as markers: setSettings replaces the status line only while
// it still shows one of the two.
const juce::String credentialStoreStatusText (
    "API keys are stored in OS Credential Manager (never in settings JSON). Click Test or Sign In to verify.");
const juce::String memoryStatusText ("API keys are kept in the backend's memory until it stops (never in settings "
                                     "JSON). Click Test or Sign In to verify.");

// True for a key that exists even if its value is null; false for a missing key, a method or a var
// that is no object.
bool isPresent (const juce::var& object, const juce::Identifier& key)
{
    const auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (key) && ! o->getProperty (key).isMethod();
}

// A missing key, or a var that is no object, gives an empty string.
juce::String textOf (const juce::var& object, const char* key) { return object.getProperty (key, {}).toString(); }

// The fallback covers only a missing key or a var that is no object. A key that is there with a
// null value reads as false, even where the fallback is true.
bool flagOf (const juce::var& object, const char* key, bool fallback)
{
    const auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (key) ? (bool) o->getProperty (key) : fallback;
}

void styleMissingCard (juce::Label& label)
{
    styleSettingsNote (label, "This section is not built yet");
    label.setJustificationType (juce::Justification::centred);
    label.setEnabled (false);
    label.setTooltip ("This settings card is not built yet");
}
} // namespace

//==============================================================================
void Tab::ScrollDetectingViewport::setViewPositionQuietly (int x, int y)
{
    // setViewPosition calls visibleAreaChanged before it returns, so the raised counter marks that
    // call as the page's own move. A counter rather than a flag keeps an outer quiet move quiet
    // after a nested one has ended.
    ++quietCounter;
    setViewPosition (x, y);
    quietCounter = juce::jmax (0, quietCounter - 1);
}

void Tab::ScrollDetectingViewport::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    // A change of size alone, as when the window is resized, is no scroll. The last position is
    // stored for quiet moves too; otherwise the next resize would be compared with an old position
    // and taken for a user's scroll.
    const bool moved = area.getX() != lastX || area.getY() != lastY;
    lastX = area.getX();
    lastY = area.getY();

    if (moved && quietCounter == 0 && onUserScroll)
        onUserScroll();
}

void Tab::CardPanelFrame::paint (juce::Graphics& g) { paintSettingsCard (g, getWidth(), getHeight()); }

//==============================================================================
Tab::ProvidersAuthTab (AgentSettingsContent& ownerContent) : owner (ownerContent)
{
    viewport.setScrollBarsShown (true, false);
    // The page is a member, so the viewport must not delete it; that is what the false says.
    viewport.setViewedComponent (&page, false);
    // A scroll by the user ends the highlight at once, whatever time it had left.
    viewport.onUserScroll = [this]
    {
        highlightFlag = false;
        highlightDeadline = 0;
    };

    styleSettingsHeading (modelStorageHeading, "Local Model Storage & Tiers (External GGUF / Remote 26B)", C::heading);
    styleSettingsHeading (rsiHeading, "RSI & Local Models (Fast-Loop, Opt-In Distillation & Checkpoint Registry)",
                          C::heading);
    styleSettingsHeading (neuralStemsHeading, "Neural Stems (Audio-Native GPU / Colab / BYOK)", C::stemsHeading);

    for (auto* c : std::initializer_list<juce::Component*>{ &modelStorageHeading, &modelStoragePlaceholder, &rsiHeading,
                                                             &rsiPlaceholder, &neuralStemsHeading, &neuralStemsPlaceholder })
        page.addAndMakeVisible (c);

    // Each note sits inside its placeholder frame, so hiding the frame in setProvidersCards hides
    // the note with it.
    for (auto pair : { std::make_pair (&modelStorageMissing, &modelStoragePlaceholder),
                       std::make_pair (&rsiMissing, &rsiPlaceholder),
                       std::make_pair (&neuralStemsMissing, &neuralStemsPlaceholder) })
    {
        styleMissingCard (*pair.first);
        pair.second->addAndMakeVisible (pair.first);
    }

    styleSettingsHeading (byokHeading, "Add BYOK / Remote Model Instance", C::heading);
    page.addAndMakeVisible (byokHeading);
    page.addAndMakeVisible (byokFrame);

    styleSettingsTextEditor (instanceNameEditor, "Instance name (e.g. Remote Gemma 26B)");
    // The box's item ids are the very numbers presetFor takes, so the two must stay in step.
    for (int id = 1; id <= 4; ++id)
        presetBox.addItem (ProviderInstanceText::presetFor (id).itemText, id);
    presetBox.setSelectedId (1, juce::dontSendNotification);
    presetBox.onChange = [this] { applyPresetHints(); };
    styleSettingsTextEditor (modelIdEditor, {});
    styleSettingsTextEditor (baseUrlEditor, {});
    styleSettingsButton (addByokButton, true);
    addByokButton.onClick = [this] { addByokInstance(); };

    for (auto* c : std::initializer_list<juce::Component*>{ &instanceNameEditor, &presetBox, &modelIdEditor,
                                                             &baseUrlEditor, &addByokButton })
        byokFrame.addAndMakeVisible (c);

    styleSettingsHeading (registryHeading, "ACP Registry & Custom ACP Stdio Host", C::heading);
    page.addAndMakeVisible (registryHeading);
    page.addAndMakeVisible (registryFrame);

    registryBox.setTextWhenNothingSelected ("Loading ACP / BYOK Registry...");
    styleSettingsButton (addRegistryButton, false);
    addRegistryButton.onClick = [this] { addRegistryInstance(); };
    styleSettingsTextEditor (customNameEditor, "Custom ACP name");
    styleSettingsTextEditor (commandEditor, "CLI command (e.g. agy acp or gemini --acp -e none)");
    styleSettingsTextEditor (envEditor, "Env overrides (e.g. GEMINI_CONFIG_DIR=C:\\path)");
    styleSettingsButton (addAcpButton, true);
    addAcpButton.onClick = [this] { addCustomAcpHost(); };

    for (auto* c : std::initializer_list<juce::Component*>{ &registryBox, &addRegistryButton, &customNameEditor,
                                                             &commandEditor, &envEditor, &addAcpButton })
        registryFrame.addAndMakeVisible (c);

    statusLine.setText (credentialStoreStatusText, juce::dontSendNotification);
    statusLine.setFont (juce::Font (11.5f));
    statusLine.setColour (juce::Label::textColourId, juce::Colour (C::dimText));
    statusLine.setColour (juce::Label::backgroundColourId, juce::Colour (C::panel).darker (0.18f));
    statusLine.setColour (juce::Label::outlineColourId, juce::Colour (C::outline));
    statusLine.setJustificationType (juce::Justification::centredLeft);

    updateCard = std::make_unique<UpdateCard> (*this, owner);
    page.addAndMakeVisible (*updateCard);

    addAndMakeVisible (viewport);
    // The status line is a child of the tab and not of the page, so it does not scroll away with
    // the rows.
    addAndMakeVisible (statusLine);
    // The preset was selected without a notification, so onChange has not run and the hints of the
    // first preset are set here.
    applyPresetHints();
}

Tab::~ProvidersAuthTab()
{
    stopTimer();
    // The page is declared after the viewport and so is destroyed before it; detaching it first
    // means the viewport no longer shows it by then.
    viewport.setViewedComponent (nullptr, false);
}

void Tab::setProvidersCards (std::unique_ptr<ProvidersPageCard> modelStorage, std::unique_ptr<ProvidersPageCard> rsi,
                             std::unique_ptr<ProvidersPageCard> neuralStems)
{
    // Puts one card in its slot. A null card empties the slot and brings the placeholder back, so
    // all three cards are replaced on each call, not only those passed.
    const auto install = [this] (std::unique_ptr<ProvidersPageCard>& slot, std::unique_ptr<ProvidersPageCard> card,
                                 juce::Component& placeholder)
    {
        // The move deletes the former card, and a JUCE component leaves its parent when it is
        // deleted.
        slot = std::move (card);
        placeholder.setVisible (slot == nullptr);

        if (slot != nullptr)
        {
            // A card that changes its height shifts everything below it, so the whole page is laid
            // out again.
            slot->onLayoutChanged = [this] { resized(); };
            page.addAndMakeVisible (*slot);
        }
    };

    install (modelStorageCard, std::move (modelStorage), modelStoragePlaceholder);
    install (rsiCard, std::move (rsi), rsiPlaceholder);
    install (neuralStemsCard, std::move (neuralStems), neuralStemsPlaceholder);
    resized();
}

//==============================================================================
void Tab::addDynamicRow (std::unique_ptr<juce::Component> row, int height)
{
    page.addAndMakeVisible (*row);
    // The array takes ownership while the page only displays the row. Each row adds one height as
    // well, so dynamicRows and rowHeights must grow and be cleared together to keep index i the
    // same row in both.
    dynamicRows.add (row.release());
    rowHeights.push_back (height);
}

void Tab::addHeadingRow (const juce::String& text)
{
    auto label = std::make_unique<juce::Label>();
    styleSettingsHeading (*label, text, C::heading);
    addDynamicRow (std::move (label), 22);
}

void Tab::addNoteRow (const juce::String& text)
{
    auto label = std::make_unique<juce::Label>();
    styleSettingsNote (*label, text);
    addDynamicRow (std::move (label), 22);
}

// Rebuilds every dynamic row from scratch, so row pointers taken earlier are dead afterwards. The
// pending maps and the sign-in methods are left alone, since the new rows take their busy state
// from them. Settings without provider lists still give both headings, each with its note.
void Tab::setSettings (const juce::var& settings)
{
    for (auto* row : dynamicRows)
        page.removeChildComponent (row);

    dynamicRows.clear();
    rowHeights.clear();
    // These maps hold plain pointers to the rows just deleted, so they have to be emptied with
    // them.
    byokRows.clear();
    acpRows.clear();
    numByokRows = numAcpRows = 0;

    juce::Array<juce::var> byokList, acpList;
    const auto instances = settings.getProperty ("provider_instances", {});

    // An array here wins even when it is empty; acp_hosts is read only if provider_instances is no
    // array at all.
    if (const auto* list = instances.getArray())
    {
        for (const auto& item : *list)
        {
            if (item.getDynamicObject() == nullptr)
                continue;

            const auto id = textOf (item, "provider_id");
            const auto kind = textOf (item, "driver_kind").toLowerCase();

            // The local provider gets no row in either section. The id must match exactly, whereas
            // the kind has been lower-cased.
            if (id == "orvane_local" || kind == "orvane_local")
                continue;

            // Remembered for authMethodFor. An instance that lists no method leaves the one
            // learned earlier, perhaps from a probe reply, in place.
            if (const auto method = ProviderInstanceText::firstNonEmptyItemId (item.getProperty ("auth_methods", {}));
                id.isNotEmpty() && method.isNotEmpty())
                signInMethods[keyOf (id)] = method;

            // An instance of any other kind gets no row.
            if (kind == "byok_http")
                byokList.add (item);
            else if (kind == "acp_stdio")
                acpList.add (item);
        }
    }
    else if (const auto* hosts = settings.getProperty ("acp_hosts", {}).getArray())
    {
        for (const auto& item : *hosts)
            if (item.getDynamicObject() != nullptr)
                acpList.add (item);
    }

    // Where the backend keeps the keys is its own report; one that says nothing keeps them in the
    // operating system's credential store.
    const bool keysInMemory = textOf (settings, "api_key_storage").trim().equalsIgnoreCase ("memory");

    // A probe or login message on the line survives a settings refresh; only the two standing
    // texts are exchanged for each other.
    if (statusLine.getText() == credentialStoreStatusText || statusLine.getText() == memoryStatusText)
        statusLine.setText (keysInMemory ? memoryStatusText : credentialStoreStatusText, juce::dontSendNotification);

    addHeadingRow (keysInMemory ? "BYOK API Keys (Direct HTTP / Kept Until the Backend Stops)"
                                : "BYOK API Keys (Direct HTTP / OS Credential Manager)");

    if (byokList.isEmpty())
        addNoteRow ("No BYOK HTTP providers configured yet. Add one below or from the Registry.");

    for (const auto& item : byokList)
    {
        const auto id = textOf (item, "provider_id");
        auto row = std::make_unique<ByokProviderRow> (*this, owner, id, textOf (item, "display_name"),
                                                      textOf (item, "model_id"),
                                                      textOf (item, "auth_status").toLowerCase(),
                                                      flagOf (item, "enabled", true),
                                                      flagOf (item, "requires_api_key", true),
                                                      flagOf (item, "has_api_key", false), flagOf (item, "custom", false),
                                                      keysInMemory);

        // The new row starts without knowledge of a running probe, so its button is made busy
        // again until the reply or the deadline.
        if (isProbePending (id))
            row->setTestBusy (true);

        // The pointer is taken before the row is moved away and stays valid, as dynamicRows then
        // owns the same object. If an id occurs twice, the map leads to the later row while the
        // count includes both.
        byokRows[keyOf (id)] = row.get();
        ++numByokRows;
        addDynamicRow (std::move (row), ByokProviderRow::rowHeight);
    }

    addHeadingRow ("ACP Stdio CLI Hosts (Reuses Subscription CLI Login)");

    if (acpList.isEmpty())
        addNoteRow ("No ACP CLI hosts configured. Add from Registry or define a custom ACP CLI below.");

    for (const auto& item : acpList)
    {
        // An entry without a provider_id key is in the older host form and is known by its
        // host_id. The test is for the key, so a provider_id that is present but empty does not
        // count as legacy.
        const bool legacy = ! isPresent (item, "provider_id");
        const auto id = legacy ? textOf (item, "host_id") : textOf (item, "provider_id");
        auto row = std::make_unique<AcpProviderRow> (*this, owner, id, textOf (item, "display_name"),
                                                     textOf (item, "command"),
                                                     textOf (item, "auth_status").toLowerCase(),
                                                     flagOf (item, "enabled", true), flagOf (item, "custom", false),
                                                     legacy);

        if (isProbePending (id))
            row->setTestBusy (true);

        if (isLoginPending (id))
            row->setSignInBusy (true);

        acpRows[keyOf (id)] = row.get();
        ++numAcpRows;
        addDynamicRow (std::move (row), AcpProviderRow::rowHeight);
    }

    // A card is told only about sections the settings contain; when one is absent the card is not
    // called and nothing is reset.
    if (modelStorageCard != nullptr && isPresent (settings, "model_storage"))
        modelStorageCard->setSettings (settings.getProperty ("model_storage", {}));

    if (rsiCard != nullptr)
    {
        if (isPresent (settings, "rsi"))
            rsiCard->setSettings (settings.getProperty ("rsi", {}));

        // rsi_model_status takes precedence; model_registry is read only when that key is absent.
        if (isPresent (settings, "rsi_model_status"))
            rsiCard->setModelStatus (settings.getProperty ("rsi_model_status", {}));
        else if (isPresent (settings, "model_registry"))
            rsiCard->setModelStatus (settings.getProperty ("model_registry", {}));
    }

    resized();
}

// Replaces the registry list and the box together. A reply without an entries array, or with no
// usable entry, leaves both empty and changes the box's prompt to say so.
void Tab::setRegistry (const juce::var& reply)
{
    registry.clear();
    registryBox.clear (juce::dontSendNotification);

    // The temporary var shares its reference-counted array with the reply, so the pointer stays
    // valid for the loop.
    if (const auto* entries = reply.getProperty ("entries", {}).getArray())
    {
        for (const auto& item : *entries)
        {
            if (item.getDynamicObject() == nullptr)
                continue;

            RegistryEntry e;
            e.registryId = textOf (item, "registry_id");
            e.displayName = textOf (item, "display_name");
            e.driverKind = textOf (item, "driver_kind");
            e.providerPreset = textOf (item, "provider_preset");
            e.command = textOf (item, "command");

            if (const auto* args = item.getProperty ("args", {}).getArray())
                for (const auto& a : *args)
                    e.args.add (a.toString());

            e.baseUrl = textOf (item, "base_url");
            e.defaultModel = textOf (item, "default_model");
            e.authHint = textOf (item, "auth_hint");
            e.description = textOf (item, "description");
            e.installed = (bool) item.getProperty ("installed", false);

            // An entry without an id is dropped before it takes a place in the list, so it uses up
            // no item id either.
            if (e.registryId.isEmpty())
                continue;

            // An installed byok_http entry named "Foo" reads "Foo [BYOK] (Added)"; any other
            // driver kind gets no bracketed tag.
            auto text = e.displayName.isNotEmpty() ? e.displayName : e.registryId;

            if (e.driverKind == "byok_http")
                text << " [BYOK]";
            else if (e.driverKind == "acp_stdio")
                text << " [ACP]";

            if (e.installed)
                text << " (Added)";

            registry.push_back (e);
            // The size after the push is the item id, so item n stands for registry[n - 1]. Of
            // three entries whose second has no id, the first and third become items 1 and 2. Ids
            // start at 1 because a JUCE combo box keeps 0 for "nothing selected".
            registryBox.addItem (text, (int) registry.size());
        }
    }

    if (registry.empty())
        registryBox.setTextWhenNothingSelected ("No registry entries available");
    else
        registryBox.setSelectedId (1, juce::dontSendNotification);
}

void Tab::onProbeResult (const juce::var& reply)
{
    const auto id = textOf (reply, "provider_id");
    const bool available = (bool) reply.getProperty ("available", false);
    const auto status = textOf (reply, "auth_status").toLowerCase();
    const auto detail = textOf (reply, "status_detail");
    const int latency = (int) reply.getProperty ("latency_ms", 0);

    if (const auto method = ProviderInstanceText::firstNonEmptyItemId (reply.getProperty ("auth_methods", {}));
        id.isNotEmpty() && method.isNotEmpty())
        signInMethods[keyOf (id)] = method;

    // Parts that are empty are left out: id "p1", status "ready", no detail and 120 ms give "Probe
    // p1 [ready] (120ms)", while an empty reply gives "Probe provider".
    auto text = "Probe " + (id.isNotEmpty() ? id : juce::String ("provider"));

    if (status.isNotEmpty())
        text << " [" << status << "]";
    if (detail.isNotEmpty())
        text << ": " << detail;
    if (latency > 0)
        text << " (" << latency << "ms)";

    // The order of the tests matters. A provider that lacks its key is usually not available
    // either, and must show as a warning before the test for unavailable would make it an error.
    // An available provider with an unlisted status keeps the plain text colour.
    juce::uint32 colour = C::text;

    if (available && status == "ready")
        colour = C::success;
    else if (status == "auth_required" || status == "missing_key" || status == "keyring_locked")
        colour = C::warning;
    else if (! available || status == "error" || status == "not_installed")
        colour = C::error;

    setStatusText (text, juce::Colour (colour));
    // The entry goes before the timer check, so the timer stops when this was the last open
    // request.
    pendingProbes.erase (keyOf (id));
    stopTimerWhenIdle();

    // The reply does not say which kind of row it belongs to, so both maps are searched. A reply
    // for an id without a row still updates the status line.
    if (auto* row = findByokRow (id))
    {
        row->setTestBusy (false);
        row->applyProbeStatus (status, available);
    }

    if (auto* row = findAcpRow (id))
    {
        row->setTestBusy (false);
        row->applyProbeStatus (status, available);
    }
}

void Tab::onLoginResult (const juce::var& reply)
{
    const auto id = textOf (reply, "provider_id");
    const auto status = textOf (reply, "status").toLowerCase();
    const auto message = textOf (reply, "message");

    auto text = "Login " + (id.isNotEmpty() ? id : juce::String ("provider"));

    if (status.isNotEmpty())
        text << " [" << status << "]";
    if (message.isNotEmpty())
        text << ": " << message;

    // A status outside the ones below, or none, keeps the plain text colour.
    juce::uint32 colour = C::text;

    if (status == "authenticated" || status == "launched_terminal")
        colour = C::success;
    else if (status == "needs_api_key")
        colour = C::warning;
    else if (status == "error")
        colour = C::error;

    setStatusText (text, juce::Colour (colour));
    pendingLogins.erase (keyOf (id));
    stopTimerWhenIdle();

    // Only ACP rows have a sign-in state to reset here; the BYOK rows are not searched.
    if (auto* row = findAcpRow (id))
        row->setSignInBusy (false);
}

//==============================================================================
bool Tab::isProbePending (const juce::String& providerId) const
{
    const auto it = pendingProbes.find (keyOf (providerId));
    // An entry past its deadline no longer counts, even if the timer has not removed it yet, so a
    // new probe need not wait for the next tick.
    return it != pendingProbes.end() && it->second > juce::Time::currentTimeMillis();
}

bool Tab::isLoginPending (const juce::String& providerId) const
{
    const auto it = pendingLogins.find (keyOf (providerId));
    return it != pendingLogins.end() && it->second > juce::Time::currentTimeMillis();
}

void Tab::markProbePending (const juce::String& providerId)
{
    // Marking an id again moves its deadline on from now.
    pendingProbes[keyOf (providerId)] = juce::Time::currentTimeMillis() + probeDeadlineMs;

    // Starting a running JUCE timer resets its countdown, so frequent marks could keep putting off
    // the tick that frees the expired buttons.
    if (! isTimerRunning())
        startTimer (500);
}

void Tab::markLoginPending (const juce::String& providerId)
{
    // A sign-in without an id is not tracked, so it never becomes pending.
    if (providerId.isEmpty())
        return;

    pendingLogins[keyOf (providerId)] = juce::Time::currentTimeMillis() + loginDeadlineMs;

    if (! isTimerRunning())
        startTimer (500);
}

// Empty until a settings object or a probe reply has named a method for this id.
juce::String Tab::authMethodFor (const juce::String& providerId) const
{
    const auto it = signInMethods.find (keyOf (providerId));
    return it != signInMethods.end() ? it->second : juce::String();
}

void Tab::setStatusText (const juce::String& text, juce::Colour colour)
{
    statusLine.setText (text, juce::dontSendNotification);
    statusLine.setColour (juce::Label::textColourId, colour);
}

Tab::ByokProviderRow* Tab::findByokRow (const juce::String& providerId) const
{
    const auto it = byokRows.find (keyOf (providerId));
    return it != byokRows.end() ? it->second : nullptr;
}

Tab::AcpProviderRow* Tab::findAcpRow (const juce::String& providerId) const
{
    const auto it = acpRows.find (keyOf (providerId));
    return it != acpRows.end() ? it->second : nullptr;
}

// Both maps share the one timer, so it may stop only when neither has an entry left.
void Tab::stopTimerWhenIdle()
{
    if (pendingProbes.empty() && pendingLogins.empty())
        stopTimer();
}

// Frees the buttons whose reply did not come in time. A probe marked at 0 ms expires at 25000 ms
// and is cleared by the first tick from then on, so up to about half a second late. The status
// line keeps its last text.
void Tab::timerCallback()
{
    const auto now = juce::Time::currentTimeMillis();

    for (auto it = pendingProbes.begin(); it != pendingProbes.end();)
    {
        if (it->second > now)
        {
            ++it;
            continue;
        }

        // The id is copied first, because erasing the entry destroys the key it comes from. erase
        // returns the next entry, which is why the loop header has no increment.
        const auto id = juce::String (it->first);
        it = pendingProbes.erase (it);

        if (auto* row = findByokRow (id))
            row->setTestBusy (false);
        if (auto* row = findAcpRow (id))
            row->setTestBusy (false);
    }

    for (auto it = pendingLogins.begin(); it != pendingLogins.end();)
    {
        if (it->second > now)
        {
            ++it;
            continue;
        }

        const auto id = juce::String (it->first);
        it = pendingLogins.erase (it);

        if (auto* row = findAcpRow (id))
            row->setSignInBusy (false);
    }

    stopTimerWhenIdle();
}

//==============================================================================
void Tab::setHighlight (juce::int64 deadlineMs)
{
    // The deadline is a point in time on the clock of Time::currentTimeMillis, not a duration.
    highlightFlag = true;
    highlightDeadline = deadlineMs;
}

bool Tab::isHighlightActive()
{
    if (! highlightFlag)
        return false;

    // The highlight still counts in the very millisecond of its deadline. Once that has passed,
    // the call itself clears the state, which is why the method is not const.
    if (highlightDeadline >= juce::Time::currentTimeMillis())
        return true;

    highlightFlag = false;
    highlightDeadline = 0;
    return false;
}

void Tab::revealNeuralStemsSection()
{
    // The heading's position is only right after a layout with the current rows and cards, so that
    // comes first.
    resized();

    // The quiet move keeps onUserScroll from running, which would end the highlight. The heading
    // ends up 8 pixels below the top edge where the page is long enough; a viewport with no height
    // yet is left alone.
    if (viewport.getHeight() > 0)
        viewport.setViewPositionQuietly (0, juce::jmax (0, neuralStemsHeading.getY() - 8));
}

void Tab::visibilityChanged()
{
    // Hiding the page stops the card's polling; showing it again starts nothing here.
    if (! isVisible() && neuralStemsCard != nullptr)
        neuralStemsCard->stopPolling();
}
