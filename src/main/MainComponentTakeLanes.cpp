#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "main/TakeTrackNames.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "project/ProjectTree.h"
#include "ui/arrangement/ArrangementView.h"
#include "util/Json.h"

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

        if (! node.hasType (IDs::TRACK) || Project::isAudioTrack (node) || index < 0 || project.getTakeCount (index) < 2)
            continue;

        auto name = project.getTakeBaseName (index);

        if (name.isEmpty())
            name = node.getProperty (IDs::name).toString().trim();

        if (name.isNotEmpty())
            visit (index, name);
    }
}
} // namespace

bool MainComponent::refreshTakeLanes (const juce::String& description, bool showPanel)
{
    auto& project = appState.getProjectState();
    juce::var takes;

    // A description that does not read leaves the lanes as they were.
    if (description.isNotEmpty())
    {
        juce::String error;
        takes = util::parseJson (description, &error);

        if (takes.isVoid())
        {
            setStatusText ("Takes notice refused: " + (error.isNotEmpty() ? error : juce::String ("no takes in it")));
            return false;
        }
    }

    // Whatever an audition put in the engine stays until the next take edit or stop.
    soloAuditionActive = false;
    takeSnapshots.clear();

    // An empty description means the project's own takes, so another song's rows never stay.
    if (description.isNotEmpty())
        takeLanePanel->setTakes (takes);
    else
        takeLanePanel->clearLanes();

    if (takeLanePanel->getLaneCount() == 0 && project.anyTrackHasTakes())
        takeLanePanel->setTakes (util::parseJson (project.buildTakesPayload()));

    const bool hasLanes = takeLanePanel->getLaneCount() > 0;

    if (hasLanes)
    {
        forEachTrackWithTakes (project,
                               [this, &project] (int index, const juce::String& name)
                               {
                                   if (const int active = project.getActiveTakeNumber (index); active > 0)
                                       takeLanePanel->setActiveTake (name, juce::String (active));

                                   const auto ratings = project.getTakeRatings (index);

                                   for (size_t i = 0; i < ratings.size(); ++i)
                                       if (ratings[i] != 0)
                                           takeLanePanel->setTakeRating (name, juce::String ((int) i + 1),
                                                                         ratings[i] > 0 ? 1 : -1);
                               });

        if (showPanel && ! (dockedPanelShowing && dockedPanelKind == takeLanesDock))
            showDockedPanel (takeLanesDock);
    }
    else
    {
        takeLanePanel->clearLanes();

        if (dockedPanelShowing && dockedPanelKind == takeLanesDock)
            hideDockedPanels();
    }

    compedTakes = takeLanePanel->getCompSelection();

    if (workspace != nullptr)
    {
        workspace->setTakeLanesVisible (hasLanes, hasLanes && dockedPanelShowing && dockedPanelKind == takeLanesDock);

        if (auto* arrangement = workspace->getArrangementView())
            arrangement->refreshTakeInfo();
    }

    resized();
    repaint();
    return true;
}

void MainComponent::reloadEngineMidiFromProject (bool startPlayback)
{
    const auto midi = appState.getProjectState().buildMidiSequences();
    const auto running = [this]
    {
        const int state = audioEngine.getTransportState();
        return state == 1 || state == 2;
    };
    const bool wasRunning = running();
    bool play = startPlayback;

    if (audioEngine.isAudioFileLoaded())
    {
        // The master reference cannot play a comp: the track instruments take over, in place.
        if (! audioEngine.isMidiSequenceMode())
            setLiveMixMode (true, {}, false);

        audioEngine.updateMidiFileLive (midi);
        play = wasRunning || startPlayback;
    }
    else if (wasRunning)
    {
        audioEngine.updateMidiFileLive (midi);
    }
    else
    {
        audioEngine.stop();
        audioEngine.unloadAudioFile();
        audioEngine.getMidiPlayer().loadMidiFile (midi);
    }

    if (play && ! running())
        audioEngine.play();

    updateMasterReferenceState (false);
}

std::map<juce::String, juce::String> MainComponent::buildBackendCompSelection() const
{
    auto selection = takeLanePanel != nullptr ? takeLanePanel->getCompSelection()
                                              : std::map<juce::String, juce::String>();
    const auto& project = appState.getProjectState();

    // Tracks whose takes no row shows still tell the backend which take they play.
    forEachTrackWithTakes (project,
                           [&selection, &project] (int index, const juce::String& name)
                           {
                               const int active = project.getActiveTakeNumber (index);
                               auto id = project.getTakeId (index, active);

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
