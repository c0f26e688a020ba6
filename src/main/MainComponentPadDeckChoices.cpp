#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/generation/ExpansionPresetChoices.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/VisualizationPanel.h"

void MainComponent::refreshPadDeckInstrumentChoices()
{
    auto* deck = workspace != nullptr ? workspace->getPadDeck() : nullptr;

    if (deck == nullptr)
        return;

    // The deck builds its own list from the copies the track headers' pickers were just given.
    if (expansionChoices == nullptr)
        expansionChoices = ExpansionPresetChoices::fromIndex (audioEngine.getExpansionIndex());

    deck->setInstrumentChoices (expansionChoices->byCategory(), instrumentChooserEntries());
}
