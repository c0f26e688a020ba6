/*
 * Lets the capture code talk to an ASIO driver through an abstract class, with the constants and
 * plain structs that its calls exchange. A caller passes BufferInfo entries and a Callbacks table
 * to createBuffers, and the driver reports back through those function pointers.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** The parts of an ASIO driver's interface that the capture thread calls. Linux has no ASIO
    drivers; tests drive the capture code with a driver of their own. */
namespace Asio
{
constexpr long ok = 0;             // ASE_OK
// Not zero, so a test against ok alone would read this answer as a failure.
constexpr long success = 0x3f4847a0; // ASE_SUCCESS
constexpr long notPresent = -1000;
constexpr long invalidParameter = -998;

// MSB types are big-endian and LSB types little-endian. A trailing number, as in int32LSB24,
// counts the significant bits inside a 32-bit container.
enum SampleType : long
{
    int16MSB = 0, int24MSB = 1, int32MSB = 2, float32MSB = 3, float64MSB = 4,
    int32MSB16 = 8, int32MSB18 = 9, int32MSB20 = 10, int32MSB24 = 11,
    int16LSB = 16, int24LSB = 17, int32LSB = 18, float32LSB = 19, float64LSB = 20,
    int32LSB16 = 24, int32LSB18 = 25, int32LSB20 = 26, int32LSB24 = 27
};

enum MessageSelector : long
{
    selectorSupported = 1, engineVersion = 2, resetRequest = 3, bufferSizeChange = 4,
    resyncRequest = 5, latenciesChanged = 6, supportsTimeInfo = 7
};

struct BufferInfo
{
    bool isInput = true;
    long channelNum = 0;
    // The two halves of the double buffer; the index given to bufferSwitch, 0 or 1, picks the half
    // to work on.
    void* buffers[2] { nullptr, nullptr };
};

// The caller sets channel and isInput before getChannelInfo; the driver fills in the rest.
struct ChannelInfo
{
    long channel = 0;
    bool isInput = true;
    long type = int32LSB;
    juce::String name;
};

struct Callbacks
{
    void (*bufferSwitch) (long index, bool directProcess) = nullptr;
    void (*sampleRateDidChange) (double rate) = nullptr;
    long (*asioMessage) (long selector, long value, void* message, double* option) = nullptr;
    void* (*bufferSwitchTimeInfo) (void* timeInfo, long index, bool directProcess) = nullptr;
};
} // namespace Asio

class AsioDriver
{
public:
    virtual ~AsioDriver() = default;
    virtual bool init (void* systemHandle) = 0;
    virtual juce::String getErrorMessage() = 0;
    virtual long getChannels (long& inputs, long& outputs) = 0;
    virtual long getSampleRate (double& rate) = 0;
    virtual long canSampleRate (double rate) = 0;
    virtual long setSampleRate (double rate) = 0;
    virtual long getBufferSize (long& minimum, long& maximum, long& preferred, long& granularity) = 0;
    virtual long getChannelInfo (Asio::ChannelInfo& info) = 0;
    virtual long createBuffers (Asio::BufferInfo* infos, long count, long bufferSize, const Asio::Callbacks& callbacks) = 0;
    virtual long disposeBuffers() = 0;
    virtual long start() = 0;
    virtual long stop() = 0;
    virtual long outputReady() = 0;
};
} // namespace hxv
