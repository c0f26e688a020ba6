#pragma once

#include "main/AreaContext.h"
#include "main/stems/NeuralStemJob.h"
#include "ui/prompt/PromptPanel.h"
#include "ui/workspace/VisualizationPanel.h"
#include "util/DelayedCalls.h"
#include "util/TaskThreads.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/** Neural stems and the vocal overdub: a stem job from the workspace's or the chat's request to the
    stem on its own audio track (or in place of a clip), the stem the agent is asked about, and the
    backend's arrangement around a recorded vocal. It answers the stem callbacks of the workspace
    and the prompt panel. Message thread only, except the stem workers it runs.
*/
class StemsArea : public StemsRequests
{
public:
    explicit StemsArea (AreaContext& context);
    ~StemsArea();

    /** What a stem made for an audio clip is told: the clip's bars and levels, its track and role,
        the song's style, conditioning, tempo, key, prompt, sections and track names. */
    PromptPanel::StemRefineContext buildStemRefineContext (int trackIndex, int audioTrackId, int clipIndex) const;
    /** "Stem for this clip": hands the clip's description to the agent's stem proposal. */
    void prepareStemRequestForClip (int trackIndex, int audioTrackId, int clipIndex);
    /** Starts one stem job from the workspace's request; refused while one runs. */
    void startNeuralStemGeneration (const VisualizationPanel::NeuralStemUiRequest& request);
    /** The neural stem dialog's "Ask Agent": the stem goes to the agent as a stem refine turn. */
    void askAgentAboutStem (const VisualizationPanel::NeuralStemUiRequest& request);
    void setNeuralStemStatus (const juce::String& text, juce::Colour colour, bool alsoPromptPanel);
    /** A stem job's in-progress text, posted from its worker. */
    void showNeuralStemProgress (const juce::String& text, bool marksRunning);
    const juce::String& getNeuralStemStatus() const noexcept { return neuralStemStatus; }
    bool isNeuralStemJobRunning() const noexcept { return neuralStemJobRunning; }
    /** Mutes the unmuted MIDI tracks that play the role; their names in track order. */
    juce::StringArray muteTracksMatchingRole (const juce::String& role);
    /** A level that is not readable is measured here, on the calling thread. */
    bool addNeuralStemTrack (const juce::String& role, const juce::File& file, int bar, double tempo,
                             bool muteMatching, StemAudioLevel level = {});
    bool replaceNeuralStemInPlace (int trackIndex, int clipIndex, const juce::String& role, const juce::File& file,
                                   int bar, double tempo, StemAudioLevel level = {});

    /** Asks the backend to arrange around the newest recorded take, or to carve a pocket for one. */
    void orchestrateVocalOverdub();
    /** The newest audio clip file that exists, the selected audio track's first. */
    juce::String findLatestRecordedAudioClip() const;

private:
    struct NeuralStemJob;
    void wireStemRequests();
    void markNeuralStemJobRunning();
    void renderStemBed (const VisualizationPanel::NeuralStemUiRequest& request, const juce::String& jobId,
                        const juce::String& role, const juce::String& mode, int startBar, int bars, double tempo,
                        const juce::File& stemsFolder, const juce::File& bedFile);
    void launchNeuralStemJob (const VisualizationPanel::NeuralStemUiRequest& request, const juce::String& jobId,
                              const juce::String& role, const juce::String& mode, int startBar, double tempo,
                              const juce::File& stemsFolder, const juce::File& bedFile, bool conditioned);
    /** Message thread; the bed is deleted even when the area is gone. */
    static void finishNeuralStemJob (const NeuralStemJob& job);
    void onVocalOverdubResult (const JsonRpcResponse& reply, bool withTake);

    AreaContext& context;
    bool neuralStemJobRunning = false;
    juce::String neuralStemStatus;
    double neuralStemStartMs = 0.0;
    // The bed render waits a moment so the status is painted first; cancelled when the area goes.
    util::DelayedCalls laterCalls;

    // Joined as the members go, after stemJobsAlive has told the stem workers to stop.
    util::TaskThreads stemThreads;

    /** Read by stem job workers, which must not touch a weak reference off the message thread;
        cleared as the members go. */
    struct AliveToken
    {
        std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>> (true);
        ~AliveToken() { flag->store (false); }
    };
    AliveToken stemJobsAlive;

    JUCE_DECLARE_WEAK_REFERENCEABLE (StemsArea)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StemsArea)
};
