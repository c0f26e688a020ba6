#include "state/AppState.h"

#include "project/Identifiers.h"

// AppState's re-read after the agent changed (or an undo took back) the generation settings.

void AppState::syncFromProject()
{
    syncFromGenerationData();

    const auto generation = getProjectState().getTree().getChildWithName (Project::IDs::GENERATION);
    const int storedBars = generation.getProperty (Project::IDs::bars, getBars());

    if (storedBars >= 4 && storedBars <= 32 && storedBars != getBars())
        setBars (storedBars);
}
