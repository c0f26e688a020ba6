/*
 * Builds the list of capture devices from ALSA's PCM hints and from the installed ASIO drivers,
 * and keeps two pieces of process-wide state, each behind its own mutex: the current ASIO loader
 * and the records of drivers open now. A listing gathers ALSA entries first, then walks the
 * loader's drivers, takes the live record where one exists, and sorts the result. The timed
 * variant runs the same listing on a worker thread and gives up after its deadline.
 */
#include "engine/inputs/CaptureDeviceList.h"

#include "engine/inputs/AsioDriver.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <thread>

namespace hxv
{
namespace
{
class SystemAsioLoader final : public AsioDriverLoader
{
public:
    std::vector<AsioDriverEntry> listDrivers() override { return {}; }
    bool driverFileExists (const AsioDriverEntry&) override { return false; }

    std::unique_ptr<AsioDriver> createDriver (const juce::String&, const juce::String& name, juce::String& error) override
    {
        error = "Could not load ASIO driver " + name + " (ASIO is not available on this system).";
        return nullptr;
    }
};

std::mutex loaderLock;
std::shared_ptr<AsioDriverLoader>& loaderSlot()
{
    static std::shared_ptr<AsioDriverLoader> loader = std::make_shared<SystemAsioLoader>();
    return loader;
}

std::mutex openDriversLock;
std::vector<CaptureDeviceInfo>& openDrivers()
{
    static std::vector<CaptureDeviceInfo> list;
    return list;
}

juce::String hintText (void* hint, const char* key)
{
    // ALSA hands back a heap string that the caller must free, or null when the hint lacks the
    // key. Null becomes an empty string here, and free accepts null.
    auto* value = snd_device_name_get_hint (hint, key);
    const auto text = value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    std::free (value);
    return text;
}

// ALSA's capture PCMs: hints whose IOID is "Input" or none.
void appendAlsaDevices (std::vector<CaptureDeviceInfo>& devices)
{
    void** hints = nullptr;

    if (snd_device_name_hint (-1, "pcm", &hints) < 0 || hints == nullptr)
        return;

    int index = 0;

    for (auto** hint = hints; *hint != nullptr; ++hint)
    {
        // ALSA leaves IOID out for a PCM that works in both directions, so empty text is accepted
        // as well as "Input".
        const auto direction = hintText (*hint, "IOID");

        if (direction.isNotEmpty() && direction != "Input")
            continue;

        CaptureDeviceInfo info;
        info.id = hintText (*hint, "NAME");

        // ALSA's "null" plugin only makes silence; it is no device to record from.
        if (info.id == "null" || info.id.startsWith ("null:"))
            continue;

        info.name = hintText (*hint, "DESC").upToFirstOccurrenceOf ("\n", false, false).trim();

        // index counts accepted devices only, so a nameless third entry becomes "Input 3" however
        // many playback hints came before it.
        if (info.name.isEmpty())
            info.name = "Input " + juce::String (index + 1);

        info.sampleRate = 48000.0;
        info.numChannels = 2;
        info.bitsPerSample = 32;
        info.isDefault = info.id == "default";
        info.isBluetooth = isBluetoothHandsFreeName (info.name) || isBluetoothHandsFreeName (info.id);
        devices.push_back (info);
        ++index;
    }

    snd_device_name_free_hint (hints);
}
} // namespace

AsioDriverLoader& AsioDriverLoader::get() { return *current(); }

std::shared_ptr<AsioDriverLoader> AsioDriverLoader::current()
{
    // The returned shared_ptr keeps the loader alive for its user even if set() swaps in another
    // one meanwhile.
    const std::lock_guard<std::mutex> guard (loaderLock);
    return loaderSlot();
}

void AsioDriverLoader::set (std::shared_ptr<AsioDriverLoader> loader)
{
    const std::lock_guard<std::mutex> guard (loaderLock);
    loaderSlot() = loader != nullptr ? std::move (loader) : std::make_shared<SystemAsioLoader>();
}

bool isBluetoothHandsFreeName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    // "bluez" is how PulseAudio and PipeWire name Bluetooth devices.
    static const char* const words[] = { "bluetooth", "hands-free", "ag audio",  "hfp",        "a2dp",    "bthhfenum",
                                         "airpods",   "galaxy buds", "pixel buds", "earbuds",    "sony wh-", "sony wf-",
                                         "bose qc",   "bose nc",     "jabra",      "headset (",  "bluez" };
    // The words are lower case because the name is lowered before the search. "Headset (X)"
    // matches through "headset (", while "USB Headset" does not, for want of the bracket.
    const auto lower = name.toLowerCase();

    for (const auto* word : words)
        if (lower.contains (word))
            return true;

    return false;
}

std::vector<AsioDriverEntry> listAsioDrivers()
{
    std::vector<AsioDriverEntry> entries;

    for (auto entry : AsioDriverLoader::current()->listDrivers())
    {
        // Trimming comes before the tests below, so a clsid of blanks counts as empty and drops
        // the entry: ids are built from the clsid, and without one the driver could not be
        // addressed.
        entry.keyName = entry.keyName.trim();
        entry.clsid = entry.clsid.trim();
        entry.description = entry.description.trim();

        if (entry.description.isEmpty())
            entry.description = entry.keyName;

        if (entry.clsid.isNotEmpty())
            entries.push_back (entry);
    }

    return entries;
}

bool matchesAsioDriver (const AsioDriverEntry& entry, const juce::String& id)
{
    const auto trimmed = id.trim();

    // Without this test a blank id would match any entry that has an empty keyName.
    if (trimmed.isEmpty())
        return false;

    return trimmed.equalsIgnoreCase ("asio://" + entry.clsid) || trimmed.equalsIgnoreCase (entry.clsid)
           || trimmed.equalsIgnoreCase (entry.keyName) || trimmed.equalsIgnoreCase (entry.description);
}

bool asioDriverHiddenByHints (const AsioDriverEntry& entry, const juce::StringArray& hints)
{
    for (const auto& raw : hints)
    {
        const auto hint = raw.trim();

        if (hint.isEmpty())
            continue;

        if (hint.equalsIgnoreCase (entry.keyName) || hint.equalsIgnoreCase (entry.description))
            return true;

        // Partial matches need four characters or more: "Desk" hides "Desk ASIO", but "USB" hides
        // only a driver with exactly that name.
        if (hint.length() > 3 && (entry.keyName.containsIgnoreCase (hint) || entry.description.containsIgnoreCase (hint)))
            return true;
    }

    return false;
}

void sortCaptureDevices (std::vector<CaptureDeviceInfo>& devices)
{
    std::sort (devices.begin(), devices.end(), [] (const CaptureDeviceInfo& a, const CaptureDeviceInfo& b)
    {
        // Each key decides only when the earlier ones tie. Devices equal in all four compare as
        // equivalent, and std::sort promises no order among those.
        if (a.isBluetooth != b.isBluetooth)
            return !a.isBluetooth;

        if (a.isAsio != b.isAsio)
            return a.isAsio;

        if (a.isDefault != b.isDefault)
            return a.isDefault;

        return a.name.compareIgnoreCase (b.name) < 0;
    });
}

std::vector<CaptureDeviceInfo> listCaptureDevices (const juce::StringArray& hints)
{
    std::vector<CaptureDeviceInfo> devices;
    appendAlsaDevices (devices);

    auto loader = AsioDriverLoader::current();

    for (const auto& entry : listAsioDrivers())
    {
        const auto id = "asio://" + entry.clsid;

        // An open driver is listed from its live record, ahead of the hint and file checks, so it
        // stays in the list even if a hint would hide it.
        if (auto open = OpenAsioDrivers::find (id))
        {
            devices.push_back (*open);
            continue;
        }

        if (asioDriverHiddenByHints (entry, hints) || !loader->driverFileExists (entry))
            continue;

        CaptureDeviceInfo info;
        info.id = id;
        info.name = entry.description;
        info.sampleRate = 0.0;
        info.numChannels = 0;
        info.bitsPerSample = 32;
        info.isBluetooth = isBluetoothHandsFreeName (info.name);
        info.isAsio = true;
        devices.push_back (info);
    }

    sortCaptureDevices (devices);
    return devices;
}

std::vector<CaptureDeviceInfo> listCaptureDevicesWithin (const juce::StringArray& hints, int timeoutMs)
{
    // The promise is shared and the hints are copied, so a worker that outlives this call still
    // has valid objects to write to. A future obtained from a promise does not wait in its
    // destructor, unlike one from std::async.
    auto promise = std::make_shared<std::promise<std::vector<CaptureDeviceInfo>>>();
    auto future = promise->get_future();
    std::thread worker ([promise, hints] { promise->set_value (listCaptureDevices (hints)); });

    if (future.wait_for (std::chrono::milliseconds (timeoutMs)) == std::future_status::ready)
    {
        worker.join();
        return future.get();
    }

    // A device that hangs the listing must not hang the window; its late list is dropped.
    worker.detach();
    return {};
}

namespace OpenAsioDrivers
{
std::optional<CaptureDeviceInfo> find (const juce::String& id)
{
    const std::lock_guard<std::mutex> guard (openDriversLock);

    for (const auto& info : openDrivers())
        if (info.id.equalsIgnoreCase (id))
            return info;

    return std::nullopt;
}

void replaceOrAppend (const CaptureDeviceInfo& info)
{
    const std::lock_guard<std::mutex> guard (openDriversLock);

    for (auto& existing : openDrivers())
    {
        // Ids compare without case, as in find() and erase(), which keeps at most one record per
        // driver.
        if (existing.id.equalsIgnoreCase (info.id))
        {
            existing = info;
            return;
        }
    }

    openDrivers().push_back (info);
}

void erase (const juce::String& id)
{
    const std::lock_guard<std::mutex> guard (openDriversLock);
    auto& list = openDrivers();
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const CaptureDeviceInfo& i) { return i.id.equalsIgnoreCase (id); }),
                list.end());
}
} // namespace OpenAsioDrivers
} // namespace hxv
