/*
 * Builds the stem card's controls, wires them to their actions, lays them out, and runs the two
 * configuration round trips, probe and save. Both go out through callStems and come back in a
 * reply handler that hands the result to applyProbeResult, which updates the fields, then the
 * status line, then the server state. The configDirty flag links the two trips: an edit sets it, a
 * successful save clears it, and while it is set a quiet probe leaves the fields alone. Replies
 * arrive on the message thread, so this state needs no locks.
 */
#include "ui/agentsettings/NeuralStemsCard.h"

#include "backend/JsonFields.h"
#include "backend/PosixSocketOwner.h"
#include "ui/agentsettings/AgentSettingsLook.h"

namespace
{
const juce::Colour grey { 0xffa6a6b2 };
const juce::Colour amber { 0xffffc107 };
const juce::Colour green { 0xff4caf50 };
const juce::Colour teal { 0xff00d4aa };

const char* const keyHint = "Optional Bearer API key (stored locally)";
const char* const keySavedHint = "API key saved (enter new to replace)";
const char* const defaultModel = "ace-step-v1";

// The loopback endpoint's port is listened on by another user's program, who would receive the key.
bool endpointHeldByAnotherUser (const JsonRpcClient* client)
{
    // With no client nothing can be sent, so there is no listener to judge; callStems then answers
    // the save with its offline text.
    if (client == nullptr)
        return false;

    // The endpoint judged here is the bridge's, where the call and its key are posted, not the
    // stem endpoint typed into the card.
    const juce::URL url (client->getEndpoint());
    const auto host = url.getDomain();
    const bool loopback = host == "127.0.0.1" || host.equalsIgnoreCase ("localhost") || host == "::1" || host == "[::1]";
    // getPort gives 0 when the URL names no port, and then no ownership is looked up. Only a
    // definite otherUser answer holds the key back; every other outcome counts as not held.
    return loopback && url.getPort() > 0
           && SocketOwner::tcpListenerOwnership (url.getPort()) == SocketOwner::Ownership::otherUser;
}

// Reads a property as trimmed text. A missing or null value, an object or an array gives an empty
// string, which callers take as "not reported"; a number is converted, so 5 reads as "5".
juce::String textOf (const juce::var& object, const char* key)
{
    const auto& value = object.getProperty (key, {});
    return (value.isVoid() || value.isUndefined() || jsonfields::isObject (value) || value.isArray()) ? juce::String()
                                                                                          : value.toString().trim();
}

bool flagOf (const juce::var& object, const char* key)
{
    return jsonfields::isObject (object) && static_cast<bool> (object.getProperty (key, false));
}
} // namespace

// The host must not be null, because the reference is taken from it at once. This relies on
// hostPtr being declared before host: members are initialised in declaration order, and hostToUse
// has already been moved from.
NeuralStemsCard::NeuralStemsCard (SettingsCardHostPtr hostToUse) : hostPtr (std::move (hostToUse)), host (*hostPtr)
{
    styleSettingsLabel (backendLabel, "Backend:", 11.5f, true, findColour (juce::Label::textColourId));
    // These ids are the link between the combo and the mode strings: backendMode and
    // selectBackendMode repeat the numbers 1 to 4, so a new or renumbered entry has to change all
    // three places.
    backendCombo.addItem ("Disabled", 1);
    backendCombo.addItem ("Local GPU (ACE-Step)", 2);
    backendCombo.addItem ("Colab Tunnel (ACE-Step)", 3);
    backendCombo.addItem ("BYOK Cloud Audio API", 4);
    backendCombo.setSelectedId (1, juce::dontSendNotification);

    styleSettingsLabel (endpointLabel, "Endpoint URL:", 11.5f, false, findColour (juce::Label::textColourId));
    styleSettingsTextEditor (endpointEditor, "http://127.0.0.1:8790 (local) or https://<tunnel> (Colab)");
    styleSettingsLabel (apiKeyLabel, "API Key (optional):", 11.5f, false, findColour (juce::Label::textColourId));
    apiKeyEditor.setPasswordCharacter ((juce::juce_wchar) '*');
    styleSettingsTextEditor (apiKeyEditor, keyHint);
    styleSettingsLabel (modelLabel, "Model ID:", 11.5f, false, findColour (juce::Label::textColourId));
    modelEditor.setText (defaultModel, juce::dontSendNotification);
    styleSettingsTextEditor (modelEditor, defaultModel);
    styleSettingsLabel (licenceHint, "Apache-2.0 open weights or BYOK", 10.5f, false, grey);
    licenceHint.setJustificationType (juce::Justification::centredRight);

    styleSettingsButton (testButton, false);
    testButton.setTooltip ("Probe configured Neural Stems server via JSON-RPC stems/probe");
    styleSettingsButton (saveButton, true);
    saveButton.setTooltip ("Save Neural Stems configuration via JSON-RPC stems/configure");
    styleSettingsLabel (statusLabel, "Unavailable: Neural Stems disabled", 11.5f, true, amber);
    statusLabel.setJustificationType (juce::Justification::centredLeft);

    styleSettingsLabel (serverLabel, "Local GPU Server:", 11.0f, true, teal);
    styleSettingsLabel (serverStateLabel, "Stopped", 11.0f, true, grey);
    serverStateLabel.setJustificationType (juce::Justification::centredLeft);
    serverStateLabel.setTooltip ("Live local GPU stem server state, allocated VRAM, and idle offload countdown.");

    startButton.setColour (juce::TextButton::buttonColourId, teal.withAlpha (0.22f));
    startButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff18f0c8));
    startButton.setTooltip ("Start local ACE-Step GPU server and warm weights via stems/start_local");
    styleSettingsButton (freeVramButton, false);
    freeVramButton.setTooltip (
        "Immediately offload ACE-Step weights from GPU VRAM (server stays ready) via stems/offload_vram");
    styleSettingsButton (stopButton, false);
    stopButton.setTooltip ("Stop Orvane-managed local GPU stem server cleanly via stems/stop_local");
    styleSettingsButton (statusPageButton, false);
    statusPageButton.setTooltip ("Open local GPU stem server HTML status page in your browser");

    styleSettingsLabel (idleLabel, "VRAM Idle Offload:", 11.0f, false, SettingsColours::text);
    // onIdleComboChanged turns ids 1 to 4 into 420, 900, 1800 and 0 seconds, and showIdleChoice
    // maps seconds back to the same ids.
    idleCombo.addItem ("7 min (Default)", 1);
    idleCombo.addItem ("15 min", 2);
    idleCombo.addItem ("30 min", 3);
    idleCombo.addItem ("Never", 4);
    idleCombo.setSelectedId (1, juce::dontSendNotification);
    idleCombo.setTooltip ("Automatically offload GPU VRAM after this idle period to save GPU memory.");
    styleSettingsButton (extendButton, false);
    extendButton.setTooltip ("Extend GPU VRAM warmth by +10 minutes without restarting the server");

    enableLocalButton.setColour (juce::TextButton::buttonColourId, teal.withAlpha (0.32f));
    enableLocalButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff18f0c8));
    enableLocalButton.setTooltip (
        "Local GPU ACE-Step install detected: 1-click configure Local GPU and start server");
    styleSettingsLabel (tipLabel,
                        "Tip: Local GPU auto-starts on demand, offloads VRAM after idle timeout, or run Colab Pro tunnel.",
                        10.5f, false, grey);

    for (auto* c : std::initializer_list<juce::Component*> {
             &backendLabel, &backendCombo, &endpointLabel, &endpointEditor, &apiKeyLabel, &apiKeyEditor, &modelLabel,
             &modelEditor, &licenceHint, &testButton, &saveButton, &statusLabel, &serverLabel, &serverStateLabel,
             &startButton, &freeVramButton, &stopButton, &statusPageButton, &idleLabel, &idleCombo, &extendButton })
        addAndMakeVisible (c);
    // Added hidden; refreshEnableButton shows it once a local install is reported while the
    // backend choice is "Disabled".
    addChildComponent (enableLocalButton);
    addAndMakeVisible (tipLabel);

    // Code that sets the combo or writes the endpoint and model fields passes
    // dontSendNotification, so those writes do not mark the configuration as edited. The button
    // depends on the chosen mode and is re-evaluated on each change.
    backendCombo.onChange = [this]
    {
        configDirty = true;
        refreshEnableButton();
    };
    for (auto* editor : { &endpointEditor, &apiKeyEditor, &modelEditor })
        editor->onTextChange = [this] { configDirty = true; };

    // Capturing this is sound here because the buttons are members and their callbacks go away
    // with the card. Server replies, which can outlast it, use weak references instead.
    testButton.onClick = [this] { probe (true); };
    saveButton.onClick = [this] { saveConfig(); };
    startButton.onClick = [this] { startLocalServer(); };
    freeVramButton.onClick = [this] { offloadVram(); };
    stopButton.onClick = [this] { stopLocalServer(); };
    statusPageButton.onClick = [this] { openStatusPage(); };
    idleCombo.onChange = [this] { onIdleComboChanged(); };
    extendButton.onClick = [this] { extendWarmth(); };
    enableLocalButton.onClick = [this] { enableAndStartLocalGpu(); };
}

NeuralStemsCard::~NeuralStemsCard()
{
    // Calls still on their way need no cancelling: their weak references read null once the card
    // is gone, and the answers are dropped.
    stopPolling();
}

//==============================================================================
juce::String NeuralStemsCard::backendMode() const
{
    switch (backendCombo.getSelectedId())
    {
        case 2: return "local_gpu_http";
        case 3: return "colab_tunnel";
        case 4: return "byok_cloud_api";
        // Covers id 1 and also 0, which the combo returns when nothing is selected.
        default: return "disabled";
    }
}

// Selects silently, so configDirty and the enable button stay as they were; a caller that changes
// the mode this way must see that refreshEnableButton runs afterwards. Case and outer spaces are
// ignored, and an unknown mode selects "Disabled".
void NeuralStemsCard::selectBackendMode (const juce::String& mode)
{
    const auto m = mode.trim().toLowerCase();
    const int id = m == "local_gpu_http" ? 2 : m == "colab_tunnel" ? 3 : m == "byok_cloud_api" ? 4 : 1;
    backendCombo.setSelectedId (id, juce::dontSendNotification);
}

juce::String NeuralStemsCard::modelIdOrDefault() const
{
    const auto model = modelEditor.getText().trim();
    return model.isNotEmpty() ? model : juce::String (defaultModel);
}

void NeuralStemsCard::showStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
    statusLabel.repaint();
}

// Writes to the host's status display, whereas showStatus writes to the label inside this card.
void NeuralStemsCard::tabLine (const juce::String& text, juce::Colour colour)
{
    host.showStatus (text, colour);
}

//==============================================================================
void NeuralStemsCard::probe (bool userInitiated)
{
    // Set before the call, because callStems may answer before it returns and the reply's text
    // must be the one that stays.
    showStatus ("Probing Neural Stems...", grey);
    juce::WeakReference<NeuralStemsCard> self (this);
    callStems ("stems/probe", settingsObject ({ { "schema_version", 1 } }),
               [self, userInitiated] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onProbeReply (userInitiated, ok, result, error);
               });
}

void NeuralStemsCard::onProbeReply (bool userInitiated, bool ok, const juce::var& result, const juce::String& error)
{
    if (ok && jsonfields::isObject (result))
    {
        // A probe the user asked for tests and reports without touching the fields; a quiet one
        // may fill them.
        applyProbeResult (result, ! userInitiated);

        // applyProbeResult has just rewritten both the label and the available flag, so the host's
        // line repeats the fresh outcome.
        if (userInitiated)
            tabLine ("Neural Stems probe: " + statusLabel.getText(), available ? green : amber);
        return;
    }

    // A failed call clears availability but leaves the fields and the server state as they were,
    // since it says nothing about either.
    available = false;
    const auto message = error.trim().isNotEmpty() ? error.trim() : juce::String ("Probe failed");
    showStatus ("Unavailable: " + message, amber);

    if (userInitiated)
        tabLine ("Neural Stems probe error: " + message, amber);
}

// Accepts several reply shapes: the values may lie at the top, inside "result", or split there
// between "config" and "probe". In {"result": {"config": {...}, "probe": {...}}} v ends up as the
// probe object and config as its sibling. A reply that is no object changes nothing.
void NeuralStemsCard::applyProbeResult (const juce::var& reply, bool applyToFields)
{
    auto v = reply;

    if (jsonfields::isObject (v) && jsonfields::isObject (v.getProperty ("result", {})))
        v = v.getProperty ("result", {});

    juce::var config;

    if (jsonfields::isObject (v))
    {
        // The config has to be picked up before v is narrowed to the probe object, since it can no
        // longer be reached from there.
        if (jsonfields::isObject (v.getProperty ("config", {})))
            config = v.getProperty ("config", {});
        if (jsonfields::isObject (v.getProperty ("probe", {})))
            v = v.getProperty ("probe", {});
    }

    if (! jsonfields::isObject (v))
        return;

    // The probe's own value wins and the configuration fills the gaps. With {"available": false}
    // as probe and {"backend": "colab_tunnel"} as config, the backend reads as "colab_tunnel".
    const auto read = [&v, &config] (const char* key)
    {
        const auto own = textOf (v, key);
        return own.isNotEmpty() ? own : textOf (config, key);
    };

    const auto backend = read ("backend");
    const auto endpoint = read ("endpoint_url");
    const auto model = read ("model_id");
    const auto licence = textOf (v, "license_id");
    const auto reason = textOf (v, "reason");
    const bool keySet = flagOf (v, "api_key_set") || flagOf (config, "api_key_set");

    available = flagOf (v, "available");

    // Unsaved edits outrank whatever the backend reports, so a background probe cannot overwrite
    // what is being typed.
    if (applyToFields && ! configDirty)
    {
        if (backend.isNotEmpty())
            selectBackendMode (backend);
        // An empty endpoint is taken over only when the backend is disabled. In any other mode
        // empty means "not reported", and the present text stays.
        if (endpoint.isNotEmpty() || backend == "disabled")
            endpointEditor.setText (endpoint, juce::dontSendNotification);
        if (model.isNotEmpty())
            modelEditor.setText (model, juce::dontSendNotification);
    }

    // The reply is read only for whether a key is stored, and that shows as the hint of the empty
    // editor.
    apiKeyEditor.setTextToShowWhenEmpty (keySet ? keySavedHint : keyHint, juce::Colour (0xbfa6a6b2));
    apiKeyEditor.repaint();

    if (available)
    {
        auto text = "Connected: " + (model.isNotEmpty() ? model : modelIdOrDefault());
        if (licence.isNotEmpty())
            text << " (" << licence << ")";
        showStatus (text, green);
    }
    else
    {
        // The backend's own reason comes first. Without one, a missing backend name is treated
        // like "disabled", and any other name reads as unreachable.
        const auto why = reason.isNotEmpty() ? reason
                         : (backend == "disabled" || backend.isEmpty()) ? juce::String ("Neural Stems disabled")
                                                                        : juce::String ("Backend unreachable");
        showStatus ("Unavailable: " + why, amber);
    }

    // Server state may sit beside the probe object or inside it, so both are applied, the inner
    // one last. When nothing was unwrapped, v and reply refer to the same object, compare equal,
    // and the second pass is skipped.
    applyServerStatus (reply);

    if (! (v == reply))
        applyServerStatus (v);
}

void NeuralStemsCard::saveConfig()
{
    const auto backend = backendMode();
    const auto endpoint = endpointEditor.getText().trim();
    const auto key = apiKeyEditor.getText().trim();
    const auto model = modelIdOrDefault();

    // This has to come before anything is sent. With a key typed and the port held by someone
    // else, the whole save is abandoned and the key is wiped from its editor; without a typed key
    // the check is not needed.
    if (key.isNotEmpty() && endpointHeldByAnotherUser (host.client()))
    {
        clearSettingsEditor (apiKeyEditor);
        showStatus ("API key not sent: backend port is held by another user", SettingsColours::error);
        tabLine ("API key not sent: backend port is held by another user", SettingsColours::error);
        return;
    }

    showStatus ("Saving Neural Stems config...", grey);

    auto params = settingsObject ({ { "schema_version", 1 },
                                    { "backend", backend },
                                    { "endpoint_url", endpoint },
                                    { "model_id", model } });
    // An empty editor means "no new key", so the property is left out instead of being sent as an
    // empty string.
    if (key.isNotEmpty())
        params.getDynamicObject()->setProperty ("api_key", key);

    juce::WeakReference<NeuralStemsCard> self (this);
    // The mode is captured by value because the combo may have changed by the time the answer
    // names what was saved.
    callStems ("stems/configure", params,
               [self, backend] (bool ok, const juce::var& result, const juce::String& error)
               {
                   if (auto* card = self.get())
                       card->onSaveReply (backend, ok, result, error);
               });
}

void NeuralStemsCard::onSaveReply (const juce::String& backend, bool ok, const juce::var& result,
                                   const juce::String& error)
{
    if (ok && jsonfields::isObject (result))
    {
        // The stored key is not kept on screen; applyProbeResult then sets the hint that tells
        // whether one is saved. The fields are not refilled, as they already hold what the user
        // entered.
        clearSettingsEditor (apiKeyEditor);
        configDirty = false;
        applyProbeResult (result, false);
        tabLine ("Saved Neural Stems config (" + backend + "): " + statusLabel.getText(), available ? green : amber);
        return;
    }

    // On failure configDirty and the typed key are left alone, so the user can try again without
    // retyping and a quiet probe does not replace the edits.
    available = false;
    const auto message = error.trim().isNotEmpty() ? error.trim() : juce::String ("Save failed");
    showStatus ("Unavailable: " + message, amber);
    tabLine ("Neural Stems save error: " + message, amber);
}

//==============================================================================
void NeuralStemsCard::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour (juce::Colour (0xff2d2d2e));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 5.0f);
    g.setColour (juce::Colour (0x5900d4aa));
    // The half-pixel inset centres the one-pixel stroke on the pixel grid, and jmax keeps the size
    // from going negative before the card has bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), 5.0f, 1.0f);

    // separatorY comes from resized and is 0 until the first layout, when no line is drawn. The
    // line keeps 10 pixels free on both sides, hence the width test.
    if (separatorY >= 1 && w > 20)
    {
        g.setColour (juce::Colour (0xff34343a));
        g.fillRect (10, separatorY, w - 20, 1);
    }
}

void NeuralStemsCard::resized()
{
    // Columns for a card 500 wide: W is 484, L 112, g 6, so values start at x 126 and V is 366.
    // The jmin and jmax calls keep every size at zero or above in a very narrow card.
    const int W = juce::jmax (0, getWidth() - 16);
    const int L = juce::jmin (W, 112);
    const int g = juce::jmin (W - L, 6);
    const int valueX = 8 + L + g;
    const int V = W - L - g;
    int y = 8;

    // Hands out the next strip of height and moves y past it. What is granted is cut to the space
    // left, so rows beyond the bottom edge get height 0 instead of spilling out.
    const auto take = [&y, this] (int height)
    {
        const int h = juce::jlimit (0, height, juce::jmax (0, getHeight() - y));
        const int top = y;
        y += h;
        return std::pair<int, int> { top, h };
    };
    const auto gap = [&take] (int pixels) { take (pixels); };

    // Passing a null control places just the label and lets the caller divide the value column
    // using the returned top and height.
    const auto labelRow = [&] (juce::Component& label, juce::Component* control, int height, int after)
    {
        const auto [top, h] = take (height);
        label.setBounds (8, top, L, h);
        if (control != nullptr)
            control->setBounds (valueX, top, V, h);
        gap (after);
        return std::pair<int, int> { top, h };
    };

    labelRow (backendLabel, &backendCombo, 24, 6);
    labelRow (endpointLabel, &endpointEditor, 24, 6);
    labelRow (apiKeyLabel, &apiKeyEditor, 24, 6);
    {
        const auto [top, h] = labelRow (modelLabel, nullptr, 24, 8);
        // With V at 366 the hint gets 183 and the model editor 366 - 183 - 6 = 177.
        const int hintW = juce::jmin (V / 2, 200);
        licenceHint.setBounds (valueX + V - hintW, top, hintW, h);
        const int modelW = juce::jmax (0, V - hintW - juce::jmin (6, V - hintW));
        modelEditor.setBounds (valueX, top, modelW, h);
    }
    {
        const auto [top, h] = take (24);
        int x = 8;
        const int right = 8 + W;
        // The init-captures copy top and h because C++17 does not let a lambda capture structured
        // bindings by name.
        const auto place = [&x, right, top = top, h = h] (juce::Component& c, int width, int gapBefore)
        {
            x += juce::jmin (gapBefore, juce::jmax (0, right - x));
            const int w = juce::jmin (width, juce::jmax (0, right - x));
            c.setBounds (x, top, w, h);
            x += w;
        };
        place (testButton, juce::jmin (W, 116), 0);
        place (saveButton, 126, 6);
        // The huge width means "all that is left": place cuts it at the right margin.
        place (statusLabel, 1 << 20, 10);
        gap (6);
    }
    // Kept for paint. With full rows this is 8 + 3 * 30 + 32 + 30 = 160.
    separatorY = y;
    gap (6);
    labelRow (serverLabel, &serverStateLabel, 22, 6);
    {
        const auto [top, h] = take (24);
        int x = 8;
        const int right = 8 + W;
        const int first = juce::jmin (W / 4, 92);
        const std::pair<juce::Component*, int> buttons[] = {
            { &startButton, first }, { &freeVramButton, first }, { &stopButton, juce::jmin (W / 5, 68) },
            { &statusPageButton, 138 }
        };
        bool firstButton = true;
        for (const auto& [button, width] : buttons)
        {
            if (! firstButton)
                x += juce::jmin (6, juce::jmax (0, right - x));
            firstButton = false;
            const int w = juce::jmin (width, juce::jmax (0, right - x));
            button->setBounds (x, top, w, h);
            x += w;
        }
        gap (6);
    }
    {
        const auto [top, h] = labelRow (idleLabel, nullptr, 24, 6);
        const int extendW = juce::jmin (V / 3, 104);
        extendButton.setBounds (valueX + V - extendW, top, extendW, h);
        idleCombo.setBounds (valueX, top, juce::jmax (0, V - extendW - juce::jmin (6, V - extendW)), h);
    }
    // This row is 26 + 6 = 32 high, the same as the difference between the two heights in
    // getPageHeight (314 and 282). Changing one means changing the other, or the tip below loses
    // its space.
    if (enableLocalButton.isVisible())
    {
        const auto [top, h] = take (26);
        enableLocalButton.setBounds (8, top, W, h);
        gap (6);
    }
    const auto [top, h] = take (18);
    tipLabel.setBounds (8, top, W, h);
}
