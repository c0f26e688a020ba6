#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace hxv
{
/** One capture device the second input can use. */
struct CaptureDeviceInfo
{
    juce::String id;
    juce::String name;
    double sampleRate = 48000.0;
    int numChannels = 2;
    int bitsPerSample = 32;
    bool isFloat = false;
    bool isDefault = false; // the system's default capture device
    bool isBluetooth = false;
    bool isAsio = false;
    juce::StringArray channelNames;
};

/** One installed ASIO driver. */
struct AsioDriverEntry
{
    juce::String keyName, description, clsid;
};

class AsioDriver;

/** Where ASIO drivers come from. Linux has no ASIO: the default loader lists none and creates none.
    Tests put a loader of their own here to drive the ASIO paths with a fake driver. */
class AsioDriverLoader
{
public:
    virtual ~AsioDriverLoader() = default;
    virtual std::vector<AsioDriverEntry> listDrivers() = 0;
    /** The driver's file exists (the registry's InprocServer32 path on Windows). */
    virtual bool driverFileExists (const AsioDriverEntry& entry) = 0;
    /** A new driver object, or null with the reason in error. */
    virtual std::unique_ptr<AsioDriver> createDriver (const juce::String& clsid, const juce::String& name, juce::String& error) = 0;

    static AsioDriverLoader& get();
    /** Null restores the system's loader. */
    static void set (std::shared_ptr<AsioDriverLoader> loader);
    static std::shared_ptr<AsioDriverLoader> current();
};

bool isBluetoothHandsFreeName (const juce::String& name);
std::vector<AsioDriverEntry> listAsioDrivers();
bool matchesAsioDriver (const AsioDriverEntry& entry, const juce::String& id);
/** A driver named like the main device is that device; the second input leaves it out. */
bool asioDriverHiddenByHints (const AsioDriverEntry& entry, const juce::StringArray& hints);
/** Non-Bluetooth first, then ASIO, then the default device, then by name ignoring case. */
void sortCaptureDevices (std::vector<CaptureDeviceInfo>& devices);

/** The full listing, on the calling thread: ALSA capture devices, then ASIO drivers, sorted. */
std::vector<CaptureDeviceInfo> listCaptureDevices (const juce::StringArray& hints);
/** The listing on a worker, waited for at most timeoutMs; empty when it takes longer. */
std::vector<CaptureDeviceInfo> listCaptureDevicesWithin (const juce::StringArray& hints, int timeoutMs);

/** ASIO drivers an ASIO capture thread has open now, with their live details. */
namespace OpenAsioDrivers
{
std::optional<CaptureDeviceInfo> find (const juce::String& id);
void replaceOrAppend (const CaptureDeviceInfo& info);
void erase (const juce::String& id);
} // namespace OpenAsioDrivers
} // namespace hxv
