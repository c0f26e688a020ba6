/*
 * Works out from the engine's playback flags which rendition is heard, tells the views, and fades
 * the master gain when playback moves onto the mastered file. update() compares the flags with
 * those of its previous call: a move onto the reference starts the ramp that stepFade() advances,
 * and a move back restores the gain the ramp was heading for. gainOverridden marks the time in
 * which a fade holds the gain.
 */
#include "main/MasterReferenceSwitch.h"

#include "engine/AudioEngine.h"
#include "dsp/MixLimits.h"
#include "project/Identifiers.h"
#include "project/ProjectTree.h"
#include "util/ThreadChecks.h"

namespace
{
float limitGain (float gain) { return juce::jlimit (0.0f, Audio::maxMixGain, gain); }
} // namespace

MasterReferenceSwitch::MasterReferenceSwitch (hxv::AudioEngine& e, Views& v) : engine (e), views (v) {}

bool MasterReferenceSwitch::isMasterActive() const
{
    return engine.getPlayback().isAudioFileLoaded() && ! (engine.getPlayback().isMidiSequenceMode() && engine.getPlayback().isMidiSequenceLoaded());
}

bool MasterReferenceSwitch::canSwitch() const
{
    return engine.getPlayback().isAudioFileLoaded() && engine.getPlayback().isMidiSequenceLoaded();
}

void MasterReferenceSwitch::update (bool allowFade)
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    const bool masterActive = isMasterActive();
    const bool switchable = canSwitch();
    const bool changed = ! stateKnown || masterActive != lastMasterActive || switchable != lastCanSwitch;

    // Asked again on every evaluation until the arrangement shows what plays.
    if (changed || views.arrangementShowsReference() != masterActive)
        views.showReferenceInWorkspace (masterActive);

    if (views.hasMixer() && (changed || views.mixerShowsReference() != masterActive))
        views.showReferenceInMixer (masterActive, switchable);

    const bool wasKnown = stateKnown;
    const bool wasActive = lastMasterActive;
    lastMasterActive = masterActive;
    lastCanSwitch = switchable;
    stateKnown = true;

    // The first evaluation does not fade, since there is no earlier mode to have moved from.
    if (wasKnown && ! wasActive && masterActive)
    {
        if (allowFade && ! liveMixExportRunning && hxv::isRunning (engine.getTransport().getState())
            && engine.getPlayback().isAudioFileLoaded() && engine.getPlayback().isMidiSequenceLoaded())
            startFadeIn();

        return;
    }

    // Back on the Live Mix: the gain the fade was heading for comes back at once.
    if (masterActive != wasActive && ! masterActive && gainOverridden)
        restoreSavedGain();
}

float MasterReferenceSwitch::fadeFactor (const juce::ValueTree& mixer)
{
    namespace IDs = Project::IDs;
    int count = 0;
    double sum = 0.0;

    for (const auto& track : mixer)
    {
        if (! track.hasType (IDs::TRACK) || Project::isAudioTrack (track))
            continue;

        ++count;

        if (! (bool) track.getProperty (IDs::mute, false))
            sum += (double) track.getProperty (IDs::volume, 0.8);
    }

    if (count == 0)
        return 0.25f;

    // Muted tracks add nothing to the sum but still count in the divisor: two tracks at 0.8 give
    // 0.44, and with one of them muted 0.22.
    const auto factor = sum / count * 0.55;
    return (float) juce::jlimit (0.18, 0.45, std::isfinite (factor) ? factor : 0.18);
}

void MasterReferenceSwitch::startFadeIn()
{
    if (! hxv::isRunning (engine.getTransport().getState()))
        return;

    // When a fade is still running the engine's gain is only a point on its way, so the new fade
    // keeps the base saved by the first.
    const float base = gainOverridden ? savedGain : engine.getLiveRender().getMasterGain();

    // Negated so that a NaN base is turned away along with one too quiet to fade.
    if (! (base > minimumFadeGain))
        return;

    const float start = fadeFactor (mixerNode) * base;
    savedGain = base;
    gainOverridden = true;
    ramp.start (start, base, clock());
    engine.getLiveRender().setMasterGain (limitGain (start));
}

void MasterReferenceSwitch::stepFade()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! gainOverridden)
        return;

    // Over, or someone else moved the master: either way the fade has let go of the gain.
    if (! ramp.step (engine, clock()))
        gainOverridden = false;
}

void MasterReferenceSwitch::restoreSavedGain()
{
    ORVANE_ASSERT_MESSAGE_THREAD;
    if (! gainOverridden)
        return;

    engine.getLiveRender().setMasterGain (limitGain (savedGain));
    // Clearing the flag also halts a running fade, because stepFade() then returns before it
    // reaches the ramp.
    gainOverridden = false;
}
