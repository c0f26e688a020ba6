#include "main/instruments/InstrumentsArea.h"

#include "engine/AudioEngine.h"
#include "main/instruments/ExpansionPresetChoices.h"
#include "main/instruments/TrackInstrumentLoads.h"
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

int InstrumentsArea::getRunningLoadCount() const
{
    return instrumentLoads != nullptr ? instrumentLoads->getRunningCount() : 0;
}

bool InstrumentsArea::trackInstrumentsLoading() const
{
    return instrumentLoads != nullptr && ! instrumentLoads->isIdle();
}

void InstrumentsArea::readPadKit (int trackIndex, const juce::File& file, MpcPadDeckComponent::KitRead done,
                                  MpcPadDeckComponent::KitReplaced replaced)
{
    if (instrumentLoads == nullptr)
        return;

    // The scratch sampler is the job's alone until its completion hands it on.
    auto scratch = std::make_shared<hxv::MpcPadSampler>();
    auto result = std::make_shared<hxv::MpcPadSampler::LoadResult>();
    auto* engine = &audioEngine;

    instrumentLoads->start (
        trackIndex,
        [engine, scratch, result, file]
        {
            *result = scratch->loadXpmKit (file, {}, engine->getFormatManager());
            return result->success;
        },
        [scratch, result, file, done = std::move (done)] (bool)
        {
            if (! result->success && result->error.isEmpty())
                result->error = "the kit could not be read: " + file.getFileName();

            done (*result, *scratch);
        },
        std::move (replaced));
}
