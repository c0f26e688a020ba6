#include "main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "ui/Palette.h"
#include "ui/arrangement/GenerationTake.h"

namespace IDs = Project::IDs;

// The take panel's side of the main component: filling it from the backend's takes notice or the
// project's own takes, and turning a comp click into one project edit the engine then plays.

void MainComponent::takesAvailable (const juce::String& json)
{
    auto& project = appState.getProjectState();
    takeLanePanel->setTakes (juce::JSON::parse (json));

    if (takeLanePanel->getLaneCount() == 0)
        takeLanePanel->setTakes (juce::JSON::parse (project.buildTakesPayload()));

    if (takeLanePanel->getLaneCount() == 0)
        takeLanePanel->clearLanes();

    for (const auto& track : project.getMixerNode())
    {
        if (!track.hasType (IDs::TRACK))
            continue;

        const int index = track.getProperty (IDs::index, -1);

        if (project.getTakeCount (index) == 0)
            continue;

        auto name = project.getTakeBaseName (index);

        if (name.isEmpty())
            name = track.getProperty (IDs::name).toString();

        takeLanePanel->setActiveTake (name, juce::String (project.getActiveTakeNumber (index)));
        const auto ratings = project.getTakeRatings (index);

        for (size_t i = 0; i < ratings.size(); ++i)
            if (ratings[i] != 0)
                takeLanePanel->setTakeRating (name, juce::String ((int) i + 1), ratings[i]);
    }

    compedTakes = takeLanePanel->getCompSelection();
    updateWorkspaceModes();
    resized();
}

void MainComponent::takeSelected (const juce::String& track, const juce::String& takeId)
{
    takeLanePanel->confirmTakeSelection (track, takeId);
}

void MainComponent::takeSelectedForComp (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    auto& project = appState.getProjectState();
    const int trackIndex = project.findTrackIndexForTakeFile (track);

    // A refused comp puts the row back on the take the project still holds, so the row never
    // shows a take as comped that is not.
    const auto refuse = [this, &track] (const juce::String& text)
    {
        if (auto* lane = takeLanePanel->findTrackLane (track); lane != nullptr && !lane->getItems().empty())
        {
            const auto held = compedTakes.find (track);
            lane->setActiveTake (held != compedTakes.end() ? held->second : lane->getItems().front()->getTakeId());
        }

        takeLanePanel->setStatus (text, Palette::colour (Palette::error));
    };

    if (trackIndex < 0)
    {
        refuse ("No track in the project for " + track + ".");
        return;
    }

    const juce::File takeFile (juce::File::isAbsolutePath (midiPath) ? midiPath : juce::String());
    bool applied = false;

    if (takeFile.existsAsFile())
        applied = project.applyTakeComp (trackIndex, takeFile);
    else if (project.getTakeCount (trackIndex) > 0)
        applied = project.switchTrackTake (trackIndex, parseTakeNumber (takeId));

    if (!applied)
    {
        refuse ("Comp failed: " + takeId + " could not be applied to " + track + ".");
        return;
    }

    compedTakes[track] = takeId;

    // A comp is heard through the track instruments, not in the backend's mastered render.
    if (!audioEngine.isMidiSequenceMode())
        setLiveMixMode (true, {}, false);
}

void MainComponent::takeAuditionRequested (const juce::String& track, const juce::String& takeId, const juce::String& midiPath)
{
    auto& project = appState.getProjectState();
    const int trackIndex = project.findTrackIndexForTakeFile (track);
    const int number = parseTakeNumber (takeId);
    const auto info = juce::Colour (Palette::accent);

    const auto clearMarks = [this]
    {
        for (const auto& lane : takeLanePanel->getLanes())
            lane->clearAudition();
    };

    // The project's full MIDI is kept once, however many takes are auditioned before a stop.
    const auto beginAudition = [this, &project]
    {
        if (! soloAuditionActive)
        {
            savedProjectMidi = project.buildMidiSequences();
            soloAuditionActive = true;
        }

        audioEngine.stop();
        audioEngine.unloadAudioFile();
    };

    if (trackIndex >= 0 && number > 0 && project.getTakeCount (trackIndex) >= 2)
    {
        const auto solo = project.buildTakeMidiFile (trackIndex, number);

        if (solo.getNumTracks() >= 2)
        {
            beginAudition();
            audioEngine.getMidiPlayer().loadMidiFile (solo);
            updateMasterReferenceState (false);
            audioEngine.play();
            takeLanePanel->setStatus ("Auditioning solo take: " + makeTrackDisplayLabel (track) + " (Take "
                                          + juce::String (number) + ")",
                                      info);
            setStatusText (takeLanePanel->getStatusPill().getText());
            return;
        }
    }

    const auto trimmed = midiPath.trim();
    const juce::File file (trimmed.isNotEmpty() && juce::File::isAbsolutePath (trimmed) ? trimmed : juce::String());

    if (! file.existsAsFile())
    {
        clearMarks();
        takeLanePanel->setStatus ("Take MIDI not found: " + track + " / " + takeId, juce::Colour (Palette::warning));
        setStatusText (takeLanePanel->getStatusPill().getText());
        return;
    }

    beginAudition();

    if (! audioEngine.getMidiPlayer().loadMidiFileFromDisk (file))
    {
        clearMarks();
        takeLanePanel->setStatus ("Failed to load take MIDI: " + file.getFileName(), juce::Colour (Palette::warning));
        setStatusText (takeLanePanel->getStatusPill().getText());
        return;
    }

    audioEngine.applyGmProgramsToTracks (false, false);
    updateMasterReferenceState (false);
    audioEngine.play();
    const auto label = number > 0 ? "Take " + juce::String (number) : takeId;
    takeLanePanel->setStatus ("Auditioning take: " + makeTrackDisplayLabel (track) + " / " + label, info);
    setStatusText (takeLanePanel->getStatusPill().getText());
}

void MainComponent::auditionStopRequested (const juce::String&)
{
    audioEngine.stop();
    auto& project = appState.getProjectState();

    if (soloAuditionActive)
    {
        audioEngine.unloadAudioFile();
        audioEngine.getMidiPlayer().loadMidiFile (savedProjectMidi);
        soloAuditionActive = false;
    }
    else if (project.anyTrackHasTakes())
    {
        audioEngine.unloadAudioFile();
        audioEngine.getMidiPlayer().loadMidiFile (project.buildMidiSequences());
    }

    for (const auto& lane : takeLanePanel->getLanes())
        lane->clearAudition();

    takeLanePanel->setStatus ("Audition stopped", juce::Colour (Palette::secondaryText));
    setStatusText ("Audition stopped");
}

void MainComponent::renderCompRequested()
{
    takeLanePanel->setStatus ("Rendering the comp through the backend is not available yet.",
                              Palette::colour (Palette::secondaryText));
}

void MainComponent::exportCompMidiRequested()
{
    takeLanePanel->setStatus ("Exporting the comped MIDI is not available yet.", Palette::colour (Palette::secondaryText));
}

// The comp is the project's notes, so the live mix bounce and the project file carry it.
void MainComponent::exportCompLiveMixRequested() { exportLiveMixWav(); }

void MainComponent::saveCompProjectRequested()
{
    saveProject (false,
                 false,
                 [safeThis = juce::Component::SafePointer<MainComponent> (this)] (bool saved)
                 {
                     if (safeThis != nullptr)
                         safeThis->takeLanePanel->setStatus (saved ? "Saved the project with the comp." : "The project was not saved.",
                                                             Palette::colour (saved ? Palette::success : Palette::secondaryText));
                 });
}

void MainComponent::closeRequested()
{
    if (dockedPanelShowing && dockedPanelKind == takeLanesDock)
        hideDockedPanels();
}
