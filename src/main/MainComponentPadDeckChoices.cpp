#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "instruments/InstrumentPresetRecord.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/VisualizationPanel.h"

#include <deque>

void MainComponent::refreshPadDeckInstrumentChoices()
{
    auto* deck = workspace != nullptr ? workspace->getPadDeck() : nullptr;

    if (deck == nullptr)
        return;

    // Copies of the index's presets, alive while the deck builds its own list from them.
    std::deque<hxv::InstrumentPresetRecord> records;
    UI::PresetsByCategory presets;

    for (const auto& [category, ids] : audioEngine.getExpansionPresetsByCategory())
        for (const auto& id : ids)
            if (auto record = audioEngine.findExpansionPreset (id))
            {
                records.push_back (std::move (*record));
                presets[category].push_back (&records.back());
            }

    deck->setInstrumentChoices (presets, instrumentChooserEntries());
}
