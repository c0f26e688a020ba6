#pragma once

#include "ui/agentsettings/ProvidersPageCard.h"
#include "ui/agentsettings/SettingsCardHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The local model storage section of the providers page: the backend's model tier, its GGUF folder and
    the remote tier's endpoint, with what the backend reported about the machine. Edits leave only on Save. */
class ModelStorageCard : public ProvidersPageCard
{
public:
    struct Tier
    {
        juce::String id, label;
        bool available = false;
    };

    struct DiscoveredModel
    {
        juce::String filename, path;
        double sizeMb = 0.0;
        juce::String tier;
        bool active = false;
    };

    explicit ModelStorageCard (SettingsCardHostPtr host);

    /** The snapshot's "model_storage" object; anything else changes nothing. */
    void setSettings (const juce::var& modelStorage) override;
    void saveModelStorage();
    void browseForModelsFolder();
    juce::String selectedTierId() const;
    /** The height the providers page gives the card. */
    int getPageHeight() const override { return selectedTierId() == "remote_http" ? 164 : 134; }

    static juce::String tierLabelFor (const juce::String& tierId);
    /** Applies a folder the chooser returned; a result that is no directory changes nothing. */
    void applyChosenFolder (const juce::File& folder);

    juce::Label tierLabel, folderLabel;
    juce::ComboBox tierCombo;
    juce::TextEditor folderEditor;
    juce::TextButton browseButton { "Browse..." };
    juce::Label remoteLabel;
    juce::TextEditor endpointEditor, modelIdEditor;
    juce::Label hardwareLabel;
    juce::TextButton saveButton { "Save Model Storage" };
    juce::Label discoveredLabel;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void setDefaultTiers();
    void setTiers (std::vector<Tier> newTiers);
    void selectTier (const juce::String& tierId);
    void updateRemoteFieldsVisibility (bool relayoutTab);
    void updateStatusLabels();

    SettingsCardHostPtr hostPtr;
    SettingsCardHost& host;
    std::vector<Tier> tiers;
    std::vector<DiscoveredModel> discoveredModels;
    double totalLocalModelsMb = 0.0;
    int vramHintMb = 0;
    std::shared_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModelStorageCard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelStorageCard)
};
