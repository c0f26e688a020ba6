#pragma once

#include "ui/agentsettings/ProvidersPageCard.h"
#include "ui/agentsettings/SettingsCardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The self-improvement section of the providers page: the fast loop's best-of-N and daily caps, the
    opt-in distillation with its per-provider allowlist, and the local model's checkpoint registry. */
class RsiLocalModelsCard : public ProvidersPageCard
{
public:
    explicit RsiLocalModelsCard (SettingsCardHostPtr host);

    /** The snapshot's "rsi" object; only the keys it has are applied. */
    void setSettings (const juce::var& rsi) override;
    /** A model status object, or a reply whose "result" holds one. */
    void setModelStatus (const juce::var& status) override;

    void saveRsiSettings();
    void sendDistillOptIn();
    void refreshStatus();
    void rollbackCheckpoint();
    void exportDistillBundle();

    double parseUsdCap() const;
    int parseTokenCap() const;
    juce::var buildAllowlist() const;

    static constexpr int preferredHeight = 238;
    int getPageHeight() const override { return preferredHeight; }

    juce::Label bestOfNLabel;
    juce::ComboBox bestOfNCombo;
    juce::ToggleButton hardGateToggle { "Frontier Hard-Gate Repair Only" };
    juce::Label usdLabel;
    juce::TextEditor usdEditor;
    juce::Label tokenLabel;
    juce::TextEditor tokenEditor;
    juce::TextButton saveButton { "Save RSI Settings" };
    juce::ToggleButton distillToggle { "Opt-In Frontier Distillation (OFF by default - local-only unless enabled)" };
    juce::Label allowlistLabel;
    const juce::StringArray providerIds { "claude_acp",    "codex_acp",     "gemini_acp", "antigravity_acp",
                                          "anthropic_api", "openai_api", "gemini_api" };
    juce::OwnedArray<juce::ToggleButton> providerToggles;
    juce::Label statusLabel;
    juce::TextButton refreshButton { "Refresh Status" }, rollbackButton { "1-Click Rollback" },
        exportButton { "Export Distillation Bundle" };

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updateStatusLabel();

    using SuccessText = std::function<juce::String (RsiLocalModelsCard&, const juce::var& result)>;
    /** A reply callback that reaches the card only while it exists and reports into the status line. */
    JsonRpcCallback replyHandler (const juce::String& failurePrefix, SuccessText onSuccess);
    /** The same for a reply that carries the model status, which the card then shows. */
    JsonRpcCallback modelStatusReply (const juce::String& failurePrefix, const juce::String& successText);

    SettingsCardHostPtr hostPtr;
    SettingsCardHost& host;
    juce::String activeVersion { "none" }, previousStableVersion { "none" };
    double rollingFailureRate = 0.0;
    int turnsRecorded = 0, failuresInWindow = 0, windowSize = 25;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RsiLocalModelsCard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RsiLocalModelsCard)
};
