/*
 * Lets the user pick a model tier, a models folder and a remote endpoint, and sends them to the
 * host as one settings update. setSettings fills the card from the backend's storage object; the
 * combo, text fields and labels are then derived from it. Edits live only in the widgets until
 * saveModelStorage reads them back. The combo and the tiers vector are tied by position, so a
 * change to either must go through setTiers and selectTier. The selected tier also decides whether
 * the remote fields show, which alters the height the card needs.
 */
#include "ui/agentsettings/ModelStorageCard.h"

#include "backend/JsonFields.h"
#include "ui/agentsettings/AgentSettingsLook.h"

namespace
{

juce::String oneDecimal (double value)
{
    return juce::String (value, 1);
}

// Sizes from 1024 MB up are shown in GB, so 5120 gives "5.0 GB". Below that %g drops trailing
// zeros: 700 gives "700 MB" and 812.5 gives "812.5 MB".
juce::String sizeText (double sizeMb)
{
    if (sizeMb >= 1024.0)
        return oneDecimal (sizeMb / 1024.0) + " GB";

    return juce::String::formatted ("%g", sizeMb) + " MB";
}
} // namespace

// hostPtr has to be declared ahead of host in the class, because host is bound by dereferencing
// it, and the pointer passed in must not be null.
ModelStorageCard::ModelStorageCard (SettingsCardHostPtr hostToUse) : hostPtr (std::move (hostToUse)), host (*hostPtr)
{
    styleSettingsLabel (tierLabel, "Active Tier:", 12.0f, true, SettingsColours::text);
    styleSettingsLabel (folderLabel, "Models Folder:", 12.0f, false, SettingsColours::text);
    styleSettingsTextEditor (folderEditor, "External GGUF folder (e.g. D:\\OrvaneModels)");
    styleSettingsButton (browseButton, false);
    styleSettingsLabel (remoteLabel, "Remote 26B:", 12.0f, false, SettingsColours::text);
    styleSettingsTextEditor (endpointEditor, "Remote Endpoint URL (e.g. http://127.0.0.1:8080/v1)");
    styleSettingsTextEditor (modelIdEditor, "Remote Model ID (e.g. gemma-4-26b-it)");
    styleSettingsLabel (hardwareLabel, {}, 11.5f, true, SettingsColours::dimmed);
    hardwareLabel.setJustificationType (juce::Justification::centredLeft);
    styleSettingsButton (saveButton, true);
    styleSettingsLabel (discoveredLabel, {}, 11.0f, false, SettingsColours::dimmed);
    discoveredLabel.setJustificationType (juce::Justification::topLeft);
    discoveredLabel.setMinimumHorizontalScale (0.95f);

    for (auto* c : std::initializer_list<juce::Component*> { &tierLabel, &tierCombo, &folderLabel, &folderEditor,
                                                            &browseButton, &remoteLabel, &endpointEditor,
                                                            &modelIdEditor, &hardwareLabel, &saveButton,
                                                            &discoveredLabel })
        addAndMakeVisible (c);

    // Only a choice made by the user arrives here, as selectTier changes the combo silently. That
    // is why code that selects a tier calls updateRemoteFieldsVisibility itself.
    tierCombo.onChange = [this] { updateRemoteFieldsVisibility (true); };
    browseButton.onClick = [this] { browseForModelsFolder(); };
    saveButton.onClick = [this] { saveModelStorage(); };

    setDefaultTiers();
    updateStatusLabels();
    updateRemoteFieldsVisibility (false);
}

// An id without a built-in label is returned as it is, so a tier the card does not know still gets
// a readable entry.
juce::String ModelStorageCard::tierLabelFor (const juce::String& tierId)
{
    if (tierId == "local_e4b")
        return "Local Standard (E4B ~5 GB)";
    if (tierId == "local_26b")
        return "Local Pro (26B ~17 GB, 24GB+ VRAM)";
    if (tierId == "remote_http")
        return "Remote 26B HTTP (0 GB local)";
    return tierId;
}

void ModelStorageCard::setDefaultTiers()
{
    setTiers ({ { "local_e4b", tierLabelFor ("local_e4b"), true },
                { "local_26b", tierLabelFor ("local_26b"), false },
                { "remote_http", tierLabelFor ("remote_http"), true } });
    selectTier ("local_e4b");
}

// Replaces the tiers and leaves nothing selected, so a call to selectTier has to follow.
void ModelStorageCard::setTiers (std::vector<Tier> newTiers)
{
    tiers = std::move (newTiers);
    tierCombo.clear (juce::dontSendNotification);

    for (size_t i = 0; i < tiers.size(); ++i)
        if (tiers[i].label.isNotEmpty())
            tierCombo.addItem (tiers[i].label, (int) i + 1);
}

// An id that is not in the list selects item 1, the first tier. With duplicate ids the first match
// wins.
void ModelStorageCard::selectTier (const juce::String& tierId)
{
    if (tiers.empty())
        return;

    int itemId = 1;

    for (size_t i = 0; i < tiers.size(); ++i)
        if (tiers[i].id == tierId)
        {
            itemId = (int) i + 1;
            break;
        }

    tierCombo.setSelectedId (itemId, juce::dontSendNotification);
}

juce::String ModelStorageCard::selectedTierId() const
{
    // With no selection the id is 0 and the index -1, which falls back to the standard local tier
    // below.
    const auto index = tierCombo.getSelectedId() - 1;

    if (index < 0 || index >= (int) tiers.size())
        return "local_e4b";

    return tiers[(size_t) index].id;
}

// Anything but an object leaves the card untouched. An object overwrites all the fields, including
// edits not yet saved. The tiers must be in place before the selection, and the selection before
// the remote fields are shown or hidden.
void ModelStorageCard::setSettings (const juce::var& storage)
{
    if (! jsonfields::isObject (storage))
        return;

    const auto modelsDir = jsonfields::text (storage, "models_dir");
    const auto activeTier = jsonfields::text (storage, "active_tier").trim();
    const auto endpoint = jsonfields::text (storage, "remote_endpoint");
    const auto modelId = jsonfields::text (storage, "remote_model_id");
    totalLocalModelsMb = jsonfields::has (storage, "total_local_models_mb")
                             ? static_cast<double> (storage.getProperty ("total_local_models_mb", 0.0))
                             : 0.0;
    vramHintMb = jsonfields::has (storage, "vram_hint_mb") ? static_cast<int> (storage.getProperty ("vram_hint_mb", 0)) : 0;

    // Collected apart from the current tiers, so that a reply without a usable entry keeps the
    // list already shown. Entries that are not objects or have no id are passed over.
    std::vector<Tier> sent;

    if (const auto* list = storage.getProperty ("tiers", {}).getArray())
        for (const auto& entry : *list)
        {
            if (! jsonfields::isObject (entry))
                continue;

            const auto id = jsonfields::text (entry, "tier_id").trim();
            if (id.isEmpty())
                continue;

            auto label = jsonfields::text (entry, "label").trim();
            // An entry with only the id "local_26b" gets its label from tierLabelFor.
            sent.push_back ({ id, label.isNotEmpty() ? label : tierLabelFor (id),
                              static_cast<bool> (entry.getProperty ("available", false)) });
        }

    if (! sent.empty())
        setTiers (std::move (sent));
    else if (tiers.empty())
        setDefaultTiers();

    selectTier (activeTier.isNotEmpty() ? activeTier : juce::String ("local_e4b"));
    folderEditor.setText (modelsDir, juce::dontSendNotification);
    endpointEditor.setText (endpoint, juce::dontSendNotification);
    modelIdEditor.setText (modelId, juce::dontSendNotification);

    discoveredModels.clear();

    if (const auto* list = storage.getProperty ("discovered_models", {}).getArray())
        for (const auto& entry : *list)
        {
            if (! jsonfields::isObject (entry))
                continue;

            DiscoveredModel model { jsonfields::text (entry, "filename").trim(), jsonfields::text (entry, "path").trim(),
                                    static_cast<double> (entry.getProperty ("size_mb", 0.0)),
                                    jsonfields::text (entry, "tier").trim(),
                                    static_cast<bool> (entry.getProperty ("active", false)) };

            // The backend may name a file with either separator.
            if (model.filename.isEmpty() && model.path.isNotEmpty())
            {
                // The later of the two separators wins: in D:\models/a.gguf they sit at 2 and 9,
                // so the name is a.gguf. Without a separator the whole path serves as the name,
                // and a path ending in one yields no name, so the entry is dropped below.
                const auto cut = juce::jmax (model.path.lastIndexOfChar ('\\'), model.path.lastIndexOfChar ('/'));
                model.filename = cut >= 0 ? model.path.substring (cut + 1) : model.path;
            }

            if (model.filename.isNotEmpty())
                discoveredModels.push_back (std::move (model));
        }

    updateStatusLabels();
    updateRemoteFieldsVisibility (false);
    resized();
}

void ModelStorageCard::updateStatusLabels()
{
    // Dividing by 1024.0 keeps the fraction: a hint of 1536 shows as 1.5 GB, where integer
    // division would give 1. Zero or less counts as unknown.
    juce::String hardware = vramHintMb <= 0 ? juce::String ("GPU VRAM: Unknown")
                                            : "GPU VRAM: " + oneDecimal (vramHintMb / 1024.0) + " GB";
    hardware << " | Local GGUFs: " << oneDecimal (totalLocalModelsMb / 1024.0) << " GB";
    hardwareLabel.setText (hardware, juce::dontSendNotification);

    if (discoveredModels.empty())
    {
        discoveredLabel.setText ("Discovered GGUFs: None in folder", juce::dontSendNotification);
        return;
    }

    juce::StringArray entries;
    // Two models give, for example, "a.gguf (5.0 GB, active) | b.gguf (700 MB)".
    for (const auto& m : discoveredModels)
        entries.add (m.filename + " (" + sizeText (m.sizeMb) + (m.active ? ", active" : "") + ")");

    discoveredLabel.setText ("Discovered GGUFs: " + entries.joinIntoString (" | "), juce::dontSendNotification);
}

// Hidden fields keep their text, so switching to a local tier and back loses nothing, and saving
// sends them whichever tier is selected.
void ModelStorageCard::updateRemoteFieldsVisibility (bool relayoutTab)
{
    const bool remote = selectedTierId() == "remote_http";
    remoteLabel.setVisible (remote);
    endpointEditor.setVisible (remote);
    modelIdEditor.setVisible (remote);
    // Has to come after the visibility changes, because the layout asks remoteLabel whether the
    // remote row needs space.
    resized();

    // The remote row adds 30 pixels, a gap of 6 and a height of 24, so the owner is told to lay
    // out again when the user switches tier.
    if (relayoutTab && onLayoutChanged != nullptr)
        onLayoutChanged();
}

void ModelStorageCard::saveModelStorage()
{
    const auto tierId = selectedTierId();
    const auto update = settingsObject ({ { "update_model_storage",
                                            settingsObject ({ { "models_dir", folderEditor.getText().trim() },
                                                              { "active_tier", tierId },
                                                              { "remote_endpoint", endpointEditor.getText().trim() },
                                                              { "remote_model_id", modelIdEditor.getText().trim() } }) } });

    // A confirmation must not stand for an update that never left.
    if (! host.canSendUpdates())
    {
        host.showStatus (settingsNotSentText, SettingsColours::error);
        return;
    }

    // The callback is invoked without a check of its own and relies on the early return above. The
    // message after it confirms the sending; no answer from the backend is awaited here.
    host.onSettingsUpdate (settingsJsonText (update));
    host.showStatus ("Saved model storage settings (tier: " + tierId + ").", SettingsColours::success);
}

void ModelStorageCard::browseForModelsFolder()
{
    auto start = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto typed = folderEditor.getText().trim();

    // The test for an absolute path comes first because juce::File expects one and asserts on
    // relative text. A folder that does not exist leaves the dialog starting in the home
    // directory.
    if (typed.isNotEmpty() && juce::File::isAbsolutePath (typed) && juce::File (typed).isDirectory())
        start = juce::File (typed);

    chooser = std::make_shared<juce::FileChooser> ("Select External GGUF Models Folder", start, "", true);
    juce::WeakReference<ModelStorageCard> self (this);
    auto keep = chooser;
    // The dialog outlives this call. The lambda shares ownership of the chooser, which must stay
    // alive until the callback has run, and holds the card only weakly, so closing the settings
    // while the dialog is open does no harm.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [self, keep] (const juce::FileChooser& fc)
                          {
                              if (auto* card = self.get())
                                  card->applyChosenFolder (fc.getResult());
                          });
}

// A cancelled dialog yields an empty File, which is ignored. A chosen folder only fills the editor
// and is not sent until the user saves.
void ModelStorageCard::applyChosenFolder (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    folderEditor.setText (folder.getFullPathName(), juce::dontSendNotification);
    host.showStatus ("Selected external models folder: " + folder.getFullPathName(), SettingsColours::dimmed);
}

void ModelStorageCard::paint (juce::Graphics& g)
{
    paintSettingsCard (g, getWidth(), getHeight());
}

void ModelStorageCard::resized()
{
    const int W = juce::jmax (0, getWidth() - 16);
    const int bottom = 8 + juce::jmax (0, getHeight() - 16);
    int y = 8;

    // Both helpers stop at the bottom margin, so a low card squeezes its last rows to zero. At
    // height 50 the bottom is 42: the first row gets 24 pixels, the second 4 and the others none.
    const auto rowHeight = [&y, bottom] (int h) { return juce::jlimit (0, h, juce::jmax (0, bottom - y)); };
    const auto gap = [&y, bottom] (int pixels) { y += juce::jlimit (0, pixels, juce::jmax (0, bottom - y)); };

    int h = rowHeight (24);
    const int labelW = juce::jmin (W, 96);
    tierLabel.setBounds (8, y, labelW, h);
    // At width 500 the column starts at 110 and is 382 wide, and the rows share it so that their
    // fields line up.
    const int columnX = 8 + labelW + juce::jmin (6, W - labelW);
    const int columnW = juce::jmax (0, 8 + W - columnX);
    tierCombo.setBounds (columnX, y, columnW, h);
    y += h;

    gap (6);
    h = rowHeight (24);
    folderLabel.setBounds (8, y, labelW, h);
    const int browseW = juce::jmin (78, columnW);
    browseButton.setBounds (columnX + columnW - browseW, y, browseW, h);
    folderEditor.setBounds (columnX, y, juce::jmax (0, columnW - browseW - 6), h);
    y += h;

    if (remoteLabel.isVisible())
    {
        gap (6);
        h = rowHeight (24);
        remoteLabel.setBounds (8, y, labelW, h);
        // The endpoint takes 58 percent of the column but at least 140 pixels where the column
        // allows it. With a column of 382 that is 221, leaving 155 for the model id after the gap.
        const int endpointW = juce::jmin (columnW, juce::jmax (140, columnW * 58 / 100));
        endpointEditor.setBounds (columnX, y, endpointW, h);
        const int modelX = columnX + juce::jmin (columnW, endpointW + 6);
        modelIdEditor.setBounds (modelX, y, juce::jmax (0, columnX + columnW - modelX), h);
        y += h;
    }

    gap (6);
    h = rowHeight (24);
    const int saveW = juce::jmin (W, 138);
    saveButton.setBounds (8 + W - saveW, y, saveW, h);
    hardwareLabel.setBounds (8, y, juce::jmax (0, W - saveW - 8), h);
    y += h;

    gap (4);
    // The model list takes whatever height remains. At height 150 it starts at 96 and has 46
    // pixels, or 16 when the remote row is shown.
    discoveredLabel.setBounds (8, y, W, juce::jmax (0, bottom - y));
}
