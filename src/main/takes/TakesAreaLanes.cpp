#include "main/takes/TakesArea.h"

#include "engine/AudioEngine.h"
#include "main/takes/TakeTrackNames.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementView.h"
#include "ui/workspace/VisualizationPanel.h"
#include "state/AppState.h"
#include "util/Json.h"
#include "util/ThreadChecks.h"

namespace IDs = Project::IDs;

// The take lanes as a whole, and the engine's MIDI after a take edit: one rebuild from the
// project, never the posted refresh of each note the edit changed.

namespace
{
/** Calls visit (index, name) for each MIDI track with takes, named by its take base name or its
    own trimmed name; tracks left without a name are skipped. */
template <typename Visit>
void forEachTrackWithTakes (const Project::ProjectState& project, Visit&& visit)
{
    for (const auto& node : project.getMixerNode())
    {
        const int index = node.getProperty (IDs::index, -1);

        if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node) || index < 0 || project.getTakes().getTakeCount (index) < 2)
            continue;

        auto name = project.getTakes().getTakeBaseName (index);

        if (name.isEmpty())
            name = node.getProperty (IDs::name).toString().trim();

        if (name.isNotEmpty())
            visit (index, name);
    }
}
} // namespace

bool TakesArea::refreshTakeLanes (const juce::String& description, bool showPanel)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    auto& project = context.appState.getProjectState();
    juce::var takes;

    // A description that does not read leaves the lanes as they were.
    if (description.isNotEmpty())
    {
        juce::String error;
        takes = util::parseJson (description, &error);

        if (takes.isVoid())
        {
            context.frame.setStatusText ("Takes notice refused: " + (error.isNotEmpty() ? error : juce::String ("no takes in it")));
            return false;
        }
    }

    // Whatever an audition put in the engine stays until the next take edit or stop.
    soloAuditionActive = false;
    takeSnapshots.clear();

    // An empty description means the project's own takes, so another song's rows never stay.
    if (description.isNotEmpty())
        lanes().setTakes (takes);
    else
        lanes().clearLanes();

    if (lanes().getLaneCount() == 0 && project.getTakes().anyTrackHasTakes())
        lanes().setTakes (util::parseJson (project.getTakes().buildTakesPayload()));

    const bool hasLanes = lanes().getLaneCount() > 0;

    if (hasLanes)
    {
        forEachTrackWithTakes (project,
                               [this, &project] (int index, const juce::String& name)
                               {
                                   if (const int active = project.getTakes().getActiveTakeNumber (index); active > 0)
                                       lanes().setActiveTake (name, juce::String (active));

                                   const auto ratings = project.getTakes().getTakeRatings (index);

                                   for (size_t i = 0; i < ratings.size(); ++i)
                                       if (ratings[i] != 0)
                                           lanes().setTakeRating (name, juce::String ((int) i + 1),
                                                                  ratings[i] > 0 ? 1 : -1);
                               });

        if (showPanel && ! context.areas.toolWindows->isTakeLanesDrawerShowing())
            context.areas.toolWindows->showTakeLanesDrawer();
    }
    else
    {
        lanes().clearLanes();

        if (context.areas.toolWindows->isTakeLanesDrawerShowing())
            context.areas.toolWindows->hideDockedPanels();
    }

    compedTakes = lanes().getCompSelection();

    if (auto* workspace = context.panels.workspace)
    {
        workspace->setTakeLanesVisible (hasLanes,
                                        hasLanes && context.areas.toolWindows->isTakeLanesDrawerShowing());

        if (auto* arrangement = workspace->getArrangementView())
            arrangement->refreshTakeInfo();
    }

    context.frame.layOutFrame();
    context.frame.repaintFrame();
    return true;
}

void TakesArea::clearTakeLanes()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    compedTakes.clear();
    lanes().clearLanes();
    context.frame.layOutFrame();
}

void TakesArea::reloadEngineMidiFromProject (bool startPlayback)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const auto midi = context.appState.getProjectState().getMidiFiles().buildMidiSequences();
    const auto running = [this]
    {
        return hxv::isRunning (context.engine.getTransport().getState());
    };
    const bool wasRunning = running();
    bool play = startPlayback;

    if (context.engine.getPlayback().isAudioFileLoaded())
    {
        // The master reference cannot play a comp: the track instruments take over, in place.
        if (! context.engine.getPlayback().isMidiSequenceMode())
            context.areas.mix->setLiveMixMode (true, {}, false);

        context.engine.getPlayback().updateMidiFileLive (midi);
        play = wasRunning || startPlayback;
    }
    else if (wasRunning)
    {
        context.engine.getPlayback().updateMidiFileLive (midi);
    }
    else
    {
        context.engine.getPlayback().stop();
        context.engine.getPlayback().unloadAudioFile();
        context.engine.getMidiPlayer().loadMidiFile (midi);
    }

    if (play && ! running())
        context.engine.getPlayback().play();

    context.areas.mix->updateMasterReferenceState (false);
}

std::map<juce::String, juce::String> TakesArea::buildBackendCompSelection() const
{
    auto selection = lanes().getCompSelection();
    const auto& project = context.appState.getProjectState();

    // Tracks whose takes no row shows still tell the backend which take they play.
    forEachTrackWithTakes (project,
                           [&selection, &project] (int index, const juce::String& name)
                           {
                               const int active = project.getTakes().getActiveTakeNumber (index);
                               auto id = project.getTakes().getTakeId (index, active);

                               if (id.isEmpty() && active > 0)
                                   id = paddedTakeId (active);

                               if (id.isEmpty())
                                   return;

                               for (const auto& entry : selection)
                                   if (entry.first.equalsIgnoreCase (name))
                                       return;

                               selection[name] = id;
                           });

    return selection;
}
