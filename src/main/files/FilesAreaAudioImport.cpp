/*
 * Turns an audio file into a clip on a new audio track in two stages. The request checks that the
 * file exists, fixes tempo and start beat, and queues the decoding; the queue's callback then
 * hands the probe to the finishing step. That step settles which path the clip uses, writes the
 * track and clip to the project, and then brings the engine and the panels in line. A failed probe
 * or copy ends with a status text before the project is touched.
 */
#include "main/files/FilesArea.h"

#include "main/common/ProjectEngineSync.h"
#include "engine/AudioEngine.h"
#include "main/common/GenerationLog.h"
#include "main/common/TrackSources.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "state/AppState.h"
#include "ui/Palette.h"
#include "ui/arrangement/AudioImportQueue.h"
#include "ui/browser/RecentFilesPanel.h"
#include "ui/transport/TransportComponent.h"
#include "ui/workspace/VisualizationPanel.h"

// Adding an audio file as a new audio track, from the studio files panel. The file is decoded on a
// worker first, so a long or broken file never stalls the window and a bad one changes nothing.

namespace
{
constexpr juce::uint32 importedClipColour = 0xff2ec4b6;

/** Beats at the playhead on a quarter-beat grid; below 0.05 beats counts as the start. */
double playheadStartBeat (double seconds, double tempo)
{
    // At 100 BPM, 1.3 seconds is 2.17 beats; times four is 8.67, which rounds to 9 and gives beat
    // 2.25. A negative position counts as zero.
    const double beats = juce::jmax (seconds, 0.0) * tempo / 60.0;
    return beats < 0.05 ? 0.0 : std::round (beats * 4.0) / 4.0;
}
} // namespace

bool FilesArea::importAudioFileAsTrack (const juce::File& file, bool atPlayhead, bool copyIntoImports)
{
    if (! file.existsAsFile())
    {
        showImportStatus ("Audio file not found: " + file.getFileName(), true);
        return false;
    }

    // Created by the first import and kept for later ones; until then, isAudioTrackImportRunning
    // sees null and answers false.
    if (trackImports == nullptr)
        trackImports = std::make_unique<UI::AudioImportQueue> (audioEngine.getFormatManager());

    // Where the playhead is now, not when decoding ends.
    const double tempo = juce::jlimit (40, 240, appState.getBpm());
    const double startBeat = atPlayhead ? playheadStartBeat (audioEngine.getPlayback().getCurrentPosition(), tempo) : 0.0;

    // Tempo and start beat are captured by value, so moving the playhead or changing the tempo
    // during decoding does not shift the clip. One file is submitted, so the first probe is the
    // one wanted.
    trackImports->submit ({ file }, [this, copyIntoImports, tempo, startBeat] (const std::vector<UI::AudioFileProbe>& found)
                          {
                              if (! found.empty())
                                  finishAudioTrackImport (found.front(), copyIntoImports, tempo, startBeat);
                          });
    return true;
}

bool FilesArea::isAudioTrackImportRunning() const noexcept
{
    return trackImports != nullptr && trackImports->isBusy();
}

void FilesArea::finishAudioTrackImport (const UI::AudioFileProbe& probe, bool copyIntoImports, double tempo,
                                        double startBeat)
{
    const auto& file = probe.file;

    if (! probe.ok)
    {
        showImportStatus ("Unsupported or unreadable audio file: " + file.getFileName(), true);
        return;
    }

    const auto imports = areas.generation->getGenerationOutputFolder().getChildFile ("imports");
    // The returned path is what the project will refer to, so an empty or missing one stops the
    // import before a track is added.
    const juce::File target (copyAudioIntoImports (file.getFullPathName(), imports, copyIntoImports));

    if (target.getFullPathName().isEmpty() || ! target.existsAsFile())
    {
        showImportStatus ("Failed to copy audio file into Imports folder: " + file.getFileName(), true);
        return;
    }

    auto& project = appState.getProjectState();
    const auto trackName = trackNameFromAudioFile (target.getFullPathName());
    const auto track = project.getTracks().addAudioTrack (trackName, true);
    // The clip is tied to its track by this index; -1 stands for a track without one, and no clip
    // is added then.
    const int trackIndex = track.getProperty (Project::IDs::index, -1);

    if (trackIndex < 0)
        return;

    auto clipName = target.getFileNameWithoutExtension().trim();

    // A file name that is blank once trimmed would leave the clip unnamed, so it takes the track's
    // name.
    if (clipName.isEmpty())
        clipName = trackName;

    project.getAudioClips().addAudioClip (trackIndex, {}, clipName, target.getFullPathName(), startBeat, tempo, 0.0,
                          probe.durationSeconds(), 0.0f, 0.0, 0.0, false, importedClipColour, true);

    // Runs after the clip is in the project, since the engine's tracks are brought in line with
    // what the project holds.
    engineSync.syncAudioTracks(); // with the project's chains

    if (panels.workspace != nullptr)
    {
        panels.workspace->repaintArrangementView();

        if (auto* files = panels.workspace->getFilesPanel())
            files->rescan (true);
    }

    showImportStatus ("Imported '" + target.getFileName() + "' onto new Audio Track (project preserved)", false);
}

void FilesArea::showImportStatus (const juce::String& text, bool isError)
{
    frame.setStatusText (text);

    if (panels.transport != nullptr)
        panels.transport->setStatusMessage (text, juce::Colour (isError ? Palette::error : Palette::success));
}
