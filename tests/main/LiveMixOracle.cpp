/*
 * Checks a running session against its own saved project by exporting audio from both and
 * comparing the samples. A check waits for the running engine to settle, exports, saves, then
 * loads the file into a new state, engine and window and exports again. Both exports go through
 * the same routine, which numbers its files with a shared counter. Problems are gathered as text,
 * so an empty text means that the two agree.
 */
#include "main/LiveMixOracle.h"

#include "engine/AudioEngine.h"
#include "engine/EngineTestSupport.h"
#include "main/EngineMidiRefresh.h"
#include "main/MainComponent.h"
#include "main/MainComponentTestSupport.h"
#include "main/common/TrackEngineSync.h"
#include "main/files/FilesArea.h"
#include "main/files/WavBounce.h"
#include "main/instruments/InstrumentsArea.h"
#include "project/Identifiers.h"
#include "project/ProjectState.h"
#include "state/AppState.h"
#include "support/PostedMessages.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace testsupport
{
namespace
{
namespace IDs = Project::IDs;

// A file that no basic format can read gives an empty buffer, which then shows up as a difference
// in length.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> audio;

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    return audio;
}
} // namespace

LiveMixOracle::LiveMixOracle (MainComponent& w, AppState& state, hxv::AudioEngine& e, const juce::File& f)
    : window (w), appState (state), engine (e), folder (f)
{
    folder.createDirectory();
}

bool LiveMixOracle::settled (AppState& state, hxv::AudioEngine& e)
{
    return runUntil ([&]
                     {
                         auto& project = state.getProjectState();

                         for (const auto& node : project.getMixerNode())
                         {
                             // Audio tracks have no instrument to wait for. For the others, an id
                             // without one of the three file prefixes below does not hold up the
                             // wait.
                             if (! node.hasType (IDs::TRACK) || node[IDs::trackType].toString() == "audio")
                                 continue;

                             const auto id = node[IDs::instrumentId].toString();
                             const int slot = getTrackMidiChannel (project, node[IDs::index]);

                             // File instruments load on a thread of their own.
                             if (id.startsWith ("sf2:") || id.startsWith ("sfz:") || id.startsWith ("sample:"))
                                 if (e.getInstruments().getTrackInstrumentId (slot) != id)
                                     return false;
                         }

                         return e.getPlayback().isMidiSequenceLoaded();
                     },
                     30000);
}

bool LiveMixOracle::settled (MainComponent& w, AppState& state, hxv::AudioEngine& e)
{
    const auto windowIdle = [&w]
    {
        // A rebuild counts as outstanding both while it is pending and once it is posted, so both
        // states are asked for.
        const auto& refresh = w.getMidiRefresh();
        return ! w.getInstruments().trackInstrumentsLoading() && ! refresh.isPending() && ! refresh.isPosted();
    };

    // Waiting for the engine runs messages, which may start new work in the window, so idleness is
    // asked again at the end, this time without a wait.
    return runUntil (windowIdle, 30000) && settled (state, e) && windowIdle();
}

juce::AudioBuffer<float> LiveMixOracle::exportLiveMix (MainComponent& w, const juce::String& name)
{
    // The third export, named "verse 2", becomes "003-verse_2.wav". The number keeps repeated
    // names apart, and lets the wait below tell this export's status text from an earlier success.
    const auto file = folder.getChildFile (juce::String (++exports).paddedLeft ('0', 3) + "-"
                                           + juce::File::createLegalFileName (name).replaceCharacter (' ', '_') + ".wav");
    w.getFiles().bounceTargetChosen (WavBounce::Kind::liveMix, file);
    const bool done = runUntil ([&]
                                {
                                    const auto& status = w.getStatusText();
                                    return (status.startsWith ("Exported") && status.contains (file.getFileName()))
                                           || status.startsWith ("Failed");
                                },
                                120000);

    if (! done || ! w.getStatusText().startsWith ("Exported"))
    {
        // This failure is not fatal, so the caller carries on with the empty buffer.
        ADD_FAILURE() << name << ": the Live Mix export did not finish: " << w.getStatusText();
        return {};
    }

    return readWav (file);
}

LiveMixOracle::Check LiveMixOracle::check (const juce::String& name)
{
    Check result;

    if (! settled (window, appState, engine))
        result.problem << "the running engine never settled; ";

    result.live = exportLiveMix (window, name);

    const auto saved = getSavedFile();

    if (! appState.saveProject (saved))
    {
        result.problem << "the project did not save";
        return result;
    }

    // A fresh start of the application: its own settings, engine and window, kept off the display
    // so that the running window keeps the keyboard.
    const auto home = folder.getChildFile ("fresh-" + juce::String (exports));
    // The live export has already raised the counter, so a first check uses "fresh-1"; its second
    // export makes the count 2, and the next check gets "fresh-3".
    home.createDirectory();
    AppState freshState (home.getChildFile ("settings.xml"));
    hxv::AudioEngine freshEngine;
    const auto& device = engine.getDevice();
    // The new engine takes the running one's sample rate and block size, so that neither can cause
    // a difference. A block size of zero is raised to 1.
    enginetest::prepareHeadless (freshEngine, device.getSampleRate(), juce::jmax (1, device.getBlockSize()));

    {
        // Declared after its state and engine, the window is destroyed before them, on the early
        // return as well.
        MainComponent fresh (freshState, freshEngine, offlineBackend (home));
        fresh.setSize (1100, 700);

        if (! freshState.loadProject (saved))
        {
            result.problem << "the saved project did not open";
            return result;
        }

        if (! settled (fresh, freshState, freshEngine))
            result.problem << "the reopened engine never settled; ";

        result.reopened = exportLiveMix (fresh, name + " reopened");
    }

    // What the closed window posted on its way out is handled while its engine is still here.
    handlePostedMessages();
    // The reopened copy is the expected side, so a length message gives the live export's figures
    // first.
    result.problem << differenceBetween (result.reopened, result.live, engine.getDevice().getSampleRate());
    return result;
}

juce::String LiveMixOracle::differenceBetween (const juce::AudioBuffer<float>& expected,
                                               const juce::AudioBuffer<float>& actual, double sampleRate)
{
    juce::String text;

    // A difference in length does not end the comparison: the part the buffers share is still
    // compared, and the text can report both.
    if (expected.getNumChannels() != actual.getNumChannels() || expected.getNumSamples() != actual.getNumSamples())
        text << "lengths differ: " << actual.getNumSamples() << " frames, " << actual.getNumChannels()
             << " channels against " << expected.getNumSamples() << " frames, " << expected.getNumChannels()
             << " channels; ";

    int first = -1;
    float largest = 0.0f;

    // Channels are scanned one after another, so a later channel may differ earlier in time. If
    // channel 0 first differs at frame 900 and channel 1 at 480, the result is 480, or 0.010 s at
    // 48000 Hz.
    for (int c = 0; c < juce::jmin (expected.getNumChannels(), actual.getNumChannels()); ++c)
        for (int i = 0; i < juce::jmin (expected.getNumSamples(), actual.getNumSamples()); ++i)
            if (const float d = std::abs (expected.getSample (c, i) - actual.getSample (c, i)); d > 0.0f)
            {
                largest = juce::jmax (largest, d);
                first = first < 0 ? i : juce::jmin (first, i);
            }

    // There is no tolerance, as any nonzero difference sets the index. A largest difference of 0.5
    // reads as -6.0 dB, and a rate below 1 is raised to 1 to avoid dividing by zero.
    if (first >= 0)
        text << "samples differ from " << juce::String ((double) first / juce::jmax (1.0, sampleRate), 3) << " s, by up to "
             << juce::String (juce::Decibels::gainToDecibels (largest, -200.0f), 1) << " dB";

    return text;
}
} // namespace testsupport
