#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "main/instruments/ExpansionPresetChoices.h"
#include "state/AppState.h"
#include "ui/pads/MpcPadDeckComponent.h"
#include "ui/workspace/VisualizationPanel.h"

void InstrumentsArea::refreshPadDeckInstrumentChoices()
{
    auto* deck = panels.workspace != nullptr ? panels.workspace->getPadDeck() : nullptr;

    if (deck == nullptr)
        return;

    // The deck builds its own list from the copies the track headers' pickers were just given.
    if (expansionChoices == nullptr)
        expansionChoices = ExpansionPresetChoices::fromIndex (audioEngine.getExpansionIndex());

    deck->setInstrumentChoices (expansionChoices->byCategory(), instrumentChooserEntries());
}
