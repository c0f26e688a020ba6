/*
 * Turns audio files into clips on audio tracks. A request fixes the target track, beat and tempo
 * at once, hands the files to importQueue, and finishes in a callback that looks the track up
 * again, since the project may have changed meanwhile. Drops and single imports both end in
 * addImportedClip, which adds the clip and selects it. The drag callbacks only keep the hover
 * state that paintOverChildren reads.
 */
#include "ui/arrangement/ArrangementView.h"

#include "project/Identifiers.h"
#include "ui/arrangement/AudioImportQueue.h"
#include "util/ThreadChecks.h"

#include <cmath>

namespace IDs = Project::IDs;

// Files reach the arrangement by a drop, the header's import button or the track menu. Each file is
// decoded on the import queue's worker first; only what decoded cleanly changes the project, so an
// undecodable or hostile file leaves an error text and nothing else.

namespace UI
{
namespace
{
constexpr juce::uint32 importedClipColour = 0xff2196f3;
// In beats per minute. This floor keeps the divisions by tempo below finite: a bpm of 0 counts as
// 40, or 1.5 s a beat.
constexpr double lowestTempo = 40.0;

/** The track's current position, or -1 once it is no longer one of the project's tracks. */
int currentIndexOf (const juce::ValueTree& track, const Project::ProjectState& project)
{
    // A removed track's tree stays valid for as long as someone holds it, so validity alone proves
    // nothing. Its parent must still be this project's mixer node.
    if (! track.isValid() || track.getParent() != project.getMixerNode())
        return -1;

    return track.getProperty (IDs::index, -1);
}
} // namespace

// The UI:: prefix is needed: the bare name would find this member again and recurse without end.
bool ArrangementView::isSupportedAudioFile (const juce::File& file) { return UI::isSupportedAudioFile (file); }

// One usable file is enough to accept the drag; filesDropped sorts out the rest. The absolute path
// test comes first because juce::File expects an absolute path.
bool ArrangementView::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && isSupportedAudioFile (juce::File (path)))
            return true;

    return false;
}

// Gives -1 with no project, no track under y, or a track that is not audio. The overlay then shows
// the new-track box instead of a target lane.
int ArrangementView::audioTrackAtY (int y) const
{
    const int t = trackIndexAtY (y);
    return t >= 0 && project != nullptr && project->getTracks().isAudioTrackIndex (t) ? t : -1;
}

void ArrangementView::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    fileDragOver = isInterestedInFileDrag (files);
    fileDragPosition = { x, y };
    fileDragAudioTrack = audioTrackAtY (y);
    repaint();
}

// The files are not tested again; fileDragOver keeps the answer from fileDragEnter.
void ArrangementView::fileDragMove (const juce::StringArray&, int x, int y)
{
    fileDragPosition = { x, y };
    fileDragAudioTrack = audioTrackAtY (y);
    repaint();
}

void ArrangementView::fileDragExit (const juce::StringArray&)
{
    fileDragOver = false;
    fileDragAudioTrack = -1;
    repaint();
}

void ArrangementView::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Cleared before any early return, so the drop highlight goes away even when nothing can be
    // imported.
    fileDragOver = false;
    fileDragAudioTrack = -1;
    repaint();

    if (project == nullptr)
        return;

    juce::Array<juce::File> supported;

    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path) && isSupportedAudioFile (juce::File (path)))
            supported.add (juce::File (path));

    if (supported.isEmpty())
        return;

    // The track's tree is kept, not its index, because tracks may be added, removed or moved while
    // the files decode. An invalid tree asks finishDroppedImport for a new track.
    const int t = trackIndexAtY (y);
    const auto target = t >= 0 && project->getTracks().isAudioTrackIndex (t)
                            ? project->getTracks().getTrack (t)
                            : juce::ValueTree();
    const double tempo = juce::jmax ((double) bpm, lowestTempo);
    // No beat lies under the header column, so a drop there starts at the playhead: 2.5 s at a
    // tempo of 120 is beat 5. Over the lanes the snapped pointer position counts.
    const double beat = x < headerColumnWidth ? tempo / 60.0 * juce::jmax (playheadSeconds, 0.0)
                                              : xToSnappedBeat ((float) x);

    importQueue.submit (supported, [this, target, beat, tempo] (const std::vector<AudioFileProbe>& probes)
                        { finishDroppedImport (target, probes, beat, tempo); });
}

// Lays the decoded files end to end on one track. At a tempo of 120, a 3 s file placed at beat 4
// takes 6 beats, so the next one starts at beat 10.
void ArrangementView::finishDroppedImport (const juce::ValueTree& target, const std::vector<AudioFileProbe>& probes,
                                           double startBeat, double tempo)
{
    if (project == nullptr || probes.empty())
        return;

    const bool anyDecoded = std::any_of (probes.begin(), probes.end(), [] (const auto& p) { return p.ok; });
    // Gives -1 both for a drop outside the audio tracks and for a target removed during decoding;
    // either way the files go to a new track.
    int t = currentIndexOf (target, *project);

    // A new track is made only for audio that will land on it, so a drop of broken files adds nothing.
    if (t < 0 && anyDecoded)
    {
        // The new track is named after the first file in the drop, even if that one failed to
        // decode and a later one did not.
        const auto& first = probes.front();
        const auto track = project->getTracks().addAudioTrack (importTrackNameFor (first.file),
                                                               first.ok && first.numChannels > 1);

        if (! track.isValid())
        {
            repaint();
            return;
        }

        // The view hears the new track through the project tree and has its lane by now.
        t = track.getProperty (IDs::index, -1);
    }

    int imported = 0;
    double beat = startBeat;

    for (const auto& probe : probes)
    {
        // When nothing decoded and there is no target, t is still -1 here, but each probe stops at
        // this test and only reports its error.
        if (! probe.ok)
        {
            reportStatus ("Could not decode audio file: " + probe.file.getFileName(), true);
            continue;
        }

        if (addImportedClip (t, probe, beat, tempo))
        {
            ++imported;
            // Moves on only after a clip was really added, so a failed file leaves no gap between
            // its neighbours.
            beat += probe.durationSeconds() / (60.0 / tempo);
        }
    }

    if (imported > 0)
    {
        trackList.selectTrack (t);
        reportStatus (formatImportedFilesStatus (imported), false);
    }

    fileDragAudioTrack = -1;
    repaint();
}

void ArrangementView::showImportAudioChooser (int trackIndex, double startBeat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || ! project->getTracks().isAudioTrackIndex (trackIndex))
        return;

    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // The chooser must outlive this call, since launchAsync returns at once and deleting the
    // chooser would close its dialog. It is therefore held in a member.
    importChooser = std::make_unique<juce::FileChooser> ("Import Audio File...",
                                                         music.isDirectory() ? music : juce::File(),
                                                         "*.wav;*.wave;*.aif;*.aiff;*.flac;*.mp3;*.ogg");

    juce::Component::SafePointer<ArrangementView> safeThis (this);
    importChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis, trackIndex, startBeat] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->importChosenAudioFile (trackIndex, chooser.getResult(), startBeat);
                                });
}

void ArrangementView::importChosenAudioFile (int trackIndex, const juce::File& file, double startBeat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    // A cancelled dialog returns an empty file, which ends here without a message.
    if (file.getFullPathName().isEmpty() || file.isDirectory() || ! file.existsAsFile())
        return;

    importAudioFileToTrack (trackIndex, file, startBeat);
}

// True means the file was queued, not that a clip exists. A decoding failure turns up later,
// through reportStatus.
bool ArrangementView::importAudioFileToTrack (int trackIndex, const juce::File& file, double startBeat)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (project == nullptr || !isSupportedAudioFile (file)
        || !project->getTracks().isAudioTrackIndex (trackIndex))
        return false;

    const double tempo = juce::jmax ((double) bpm, lowestTempo);

    // Written as a negated test so that NaN is caught along with negative beats. Both mean "at the
    // playhead": 1.5 s at a tempo of 80 becomes beat 2.
    if (! (startBeat >= 0.0))
        startBeat = juce::jmax (playheadSeconds, 0.0) * tempo / 60.0;

    const auto target = project->getTracks().getTrack (trackIndex);

    importQueue.submit ({ file }, [this, target, startBeat, tempo] (const std::vector<AudioFileProbe>& probes)
                        {
                            if (project == nullptr || probes.empty())
                                return;

                            const auto& probe = probes.front();

                            if (! probe.ok)
                            {
                                reportStatus ("Could not decode audio file: " + probe.file.getFileName(), true);
                                return;
                            }

                            // The index is looked up only now, after decoding. Unlike a drop, this
                            // path never makes a new track when the target has gone.
                            if (addImportedClip (currentIndexOf (target, *project), probe, startBeat, tempo))
                                reportStatus ("Imported audio clip: " + probe.file.getFileName(), false);
                        });
    return true;
}

bool ArrangementView::addImportedClip (int trackIndex, const AudioFileProbe& probe, double startBeat, double tempo)
{
    if (project == nullptr || ! probe.ok || ! project->getTracks().isAudioTrackIndex (trackIndex))
        return false;

    const auto clip = project->getAudioClips().addAudioClip (trackIndex, {}, probe.file.getFileNameWithoutExtension(),
                                             probe.file.getFullPathName(), startBeat, tempo, 0.0,
                                             probe.durationSeconds(), 0.0f, 0.0, 0.0, false, importedClipColour,
                                             true);

    if (! clip.isValid())
        return false;

    const auto clipId = clip.getProperty (IDs::clipId).toString();

    if (auto* lane = lanes[trackIndex])
    {
        // Each added clip takes over the selection, so after a drop of several files the last one
        // added to the lane is left selected.
        lane->setSelectedAudioClip (clipId);
        lane->repaint();
    }

    laneAudioClipSelected (trackIndex, clipId);
    repaint();
    return true;
}
} // namespace UI
