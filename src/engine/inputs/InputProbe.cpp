/*
 * Finds out whether an input device really starts by opening, starting and closing it on a worker
 * thread while the caller waits for a limited time. The two share one ProbeState through a
 * shared_ptr, and the error text comes back through its promise. Whichever side lets go last frees
 * the state, so an abandoned worker keeps valid memory.
 */
#include "engine/inputs/InputProbe.h"

#include <chrono>
#include <future>
#include <thread>

namespace hxv
{
namespace
{
struct SilentCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

/** Everything the probe thread uses; it outlives an abandoned wait. */
struct ProbeState
{
    std::unique_ptr<juce::AudioIODevice> device;
    SilentCallback callback;
    std::promise<juce::String> result;
};

juce::String runProbe (ProbeState& state, const juce::String& typeName)
{
    auto& device = *state.device;
    const auto inputs = device.getInputChannelNames();
    juce::BigInteger inputBits;
    // One or two channels are asked for: a mono device gets 1, an eight-channel one 2, and a
    // device that lists no names still gets 1.
    inputBits.setRange (0, juce::jlimit (1, 2, inputs.size()), true);

    const auto error = device.open (inputBits, {}, 0.0, 0);
    if (error.isNotEmpty())
        return "Could not activate " + typeName + " capture device (" + error + ")";

    if (device.getActiveInputChannels().isZero())
    {
        device.close();
        return "Could not initialize " + typeName + " capture: no input channel opened";
    }

    device.start (&state.callback);
    // Both answers are read before stop, after which isPlaying would be false even for a device
    // that works.
    const bool playing = device.isPlaying();
    const auto lastError = device.getLastError();
    device.stop();
    device.close();

    if (!playing)
        return typeName + " capture start failed" + (lastError.isNotEmpty() ? " (" + lastError + ")" : juce::String());

    return {};
}
} // namespace

juce::String probeInputDevice (juce::AudioIODeviceType& type, const juce::String& deviceName, int timeoutMs)
{
    auto state = std::make_shared<ProbeState>();
    state->device.reset (type.createDevice ({}, deviceName));
    if (state->device == nullptr)
        return "No active audio capture device";

    auto future = state->result.get_future();
    std::thread worker (
        [state, typeName = type.getTypeName()]
        {
            auto text = runProbe (*state, typeName);
            // The device is destroyed before the result is set, so a driver that hangs while
            // closing also runs into the caller's time-out.
            state->device.reset();

            try
            {
                state->result.set_value (text);
            }
            catch (...)
            {
            }
        });

    if (future.wait_for (std::chrono::milliseconds (timeoutMs)) == std::future_status::ready)
    {
        worker.join();
        return future.get();
    }

    // Destroying a joinable std::thread ends the program, and join would wait for the stalled
    // driver.
    worker.detach();
    return "Audio input device '" + deviceName + "' did not respond within " + juce::String (timeoutMs)
           + " ms (capture driver stalled)";
}
} // namespace hxv
