#include "main/takes/TakesArea.h"

#include "main/takes/TakeTrackNames.h"
#include "project/ProjectState.h"
#include "project/TakeMidiNotes.h"
#include "state/AppState.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

// A multi-take generation leaves its takes as files beside the song; here they become the tracks'
// own takes, which the headers' chips and the take lanes switch.

void TakesArea::importGeneratedTakes (const juce::String& takesJson)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto tracks = util::parseJson (takesJson).getProperty ("tracks", {});
    auto* byName = tracks.getDynamicObject();

    if (byName == nullptr)
        return;

    auto& project = context.appState.getProjectState();
    bool imported = false;

    for (const auto& [name, list] : byName->getProperties())
    {
        const auto* takes = list.getArray();
        const int trackIndex = findTrackIndexByName (project, name.toString());

        // A track that has takes of its own keeps them.
        if (takes == nullptr || takes->size() < 2 || trackIndex < 0 || project.getTakes().getTakeCount (trackIndex) > 1)
            continue;

        std::vector<Project::TakeEntry> entries;

        for (const auto& take : *takes)
        {
            const auto path = take.getProperty ("midi_path", {}).toString();
            Project::TakeEntry entry;
            entry.takeId = take.getProperty ("take_id", {}).toString();
            entry.originalTrackName = name.toString();

            // A take that cannot be read would leave a chip that plays nothing: the track gets none.
            if (! juce::File::isAbsolutePath (path) || ! Project::readTakeMidiNotes (juce::File (path), entry.notes))
            {
                entries.clear();
                break;
            }

            entries.push_back (std::move (entry));
        }

        imported = project.getTakes().setGeneratedTakes (trackIndex, name.toString(), std::move (entries)) || imported;
    }

    if (! imported)
        return;

    refreshArrangementTakeInfo();
    context.frame.updateWorkspaceModes();
}
