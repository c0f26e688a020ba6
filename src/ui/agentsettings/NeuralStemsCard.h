#pragma once

#include "ui/agentsettings/ProvidersPageCard.h"
#include "ui/agentsettings/SettingsCardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The neural-stems section of the providers page: the stem backend's configuration (probe and save) and
    the local GPU stem server (start, poll, offload, idle policy, stop). Every call goes through callStems,
    which posts over HTTP on a worker thread of its own and answers on the message thread. */
class NeuralStemsCard : public ProvidersPageCard, private juce::Timer
{
public:
    using RpcReply = std::function<void (bool ok, const juce::var& result, const juce::String& error)>;

    explicit NeuralStemsCard (SettingsCardHostPtr host);
    ~NeuralStemsCard() override;

    void probe (bool userInitiated);
    /** A quiet probe, whose answer fills the fields the user has not edited. */
    void probe() override { probe (false); }
    void saveConfig();
    void applyProbeResult (const juce::var& reply, bool applyToFields);
    juce::String backendMode() const;
    void selectBackendMode (const juce::String& mode);
    juce::String modelIdOrDefault() const;
    void showStatus (const juce::String& text, juce::Colour colour);

    bool applyServerStatus (const juce::var& reply);
    void requestServerStatus() override;
    void stopPolling() override;
    void startLocalServer();
    void offloadVram();
    void stopLocalServer();
    void openStatusPage();
    void setIdlePolicy (int seconds);
    void extendWarmth();
    void enableAndStartLocalGpu();
    void refreshEnableButton();
    void showServerState (const juce::String& text, juce::Colour colour);

    /** The height the providers page gives the card: taller while the enable button shows. */
    int getPageHeight() const override { return enableLocalButton.isVisible() ? 314 : 282; }

    static juce::String formatCountdown (double seconds);
    /** The URL "Open Status Page" opens for an endpoint text. */
    static juce::String statusPageUrl (const juce::String& endpointText);
    /** The time-out of one call of a method. */
    static int timeoutForMethod (const juce::String& method);

    /** Sends a call; the reply runs later on the message thread, or at once when there is no route. */
    void callStems (const juce::String& method, const juce::var& params, RpcReply reply);

    bool isPolling() const noexcept { return polling; }
    int getIdleOffloadSeconds() const noexcept { return idleOffloadSeconds; }
    bool isAvailable() const noexcept { return available; }
    bool isConfigDirty() const noexcept { return configDirty; }

    juce::Label backendLabel, endpointLabel, apiKeyLabel, modelLabel, licenceHint, statusLabel;
    juce::ComboBox backendCombo;
    juce::TextEditor endpointEditor, apiKeyEditor, modelEditor;
    juce::TextButton testButton { "Test Connection" }, saveButton { "Save Stem Config" };
    juce::Label serverLabel, serverStateLabel;
    juce::TextButton startButton { "Start GPU" }, freeVramButton { "Free VRAM" }, stopButton { "Stop" },
        statusPageButton { "Open Status Page" };
    juce::Label idleLabel;
    juce::ComboBox idleCombo;
    juce::TextButton extendButton { "+10m Extend" }, enableLocalButton { "Enable & Start Local GPU" };
    juce::Label tipLabel;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void visibilityChanged() override;
    void timerCallback() override;

    void onProbeReply (bool userInitiated, bool ok, const juce::var& result, const juce::String& error);
    void onSaveReply (const juce::String& backend, bool ok, const juce::var& result, const juce::String& error);
    void onPollReply (int generation, bool ok, const juce::var& result);
    void onStartReply (int generation, bool ok, const juce::var& result, const juce::String& error);
    void onOffloadReply (bool ok, const juce::var& result, const juce::String& error);
    void onStopReply (bool ok, const juce::var& result, const juce::String& error);
    void onIdlePolicyReply (int seconds, bool ok, const juce::var& result, const juce::String& error);
    void onExtendReply (bool ok, const juce::var& result, const juce::String& error);
    void onEnableReply (bool ok, const juce::var& result, const juce::String& error);
    void showIdleChoice (int seconds);
    void startPollingTimer();
    void onIdleComboChanged();
    juce::String stoppedText() const;
    void tabLine (const juce::String& text, juce::Colour colour);

    SettingsCardHostPtr hostPtr;
    SettingsCardHost& host;

    bool available = false;
    bool configDirty = false;
    bool localInstallDetected = false;
    bool suppressIdleChange = false;
    bool statusRequestInFlight = false;
    bool polling = false;
    bool startPending = false;
    int pollCount = 0;
    int pollGeneration = 0;
    int startGeneration = 0;
    int idleOffloadSeconds = 420;
    int separatorY = 0;
    int rpcCounter = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NeuralStemsCard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeuralStemsCard)
};
