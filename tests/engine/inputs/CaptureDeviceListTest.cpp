/*
 * Checks how capture devices are named, sorted, listed and hidden. The ASIO test swaps in a fake
 * driver loader, so its results come from entries written in the test and not from the machine. A
 * scope object takes the fake out again, since the loader is set through a static call that
 * outlasts a test. The last test scans the real devices and checks only what holds on any machine.
 */
#include "engine/inputs/CaptureDeviceList.h"

#include "engine/inputs/AsioDriver.h"

#include <gtest/gtest.h>

using namespace hxv;

namespace
{
// Creating a driver always fails here, so tests can use it for listing and matching but not for
// opening.
struct FakeRegistry final : AsioDriverLoader
{
    std::vector<AsioDriverEntry> listDrivers() override { return entries; }
    // The lookup is case-sensitive, so an ID in missingFiles must be spelled exactly as in its
    // entry.
    bool driverFileExists (const AsioDriverEntry& entry) override { return !missingFiles.contains (entry.clsid); }
    std::unique_ptr<AsioDriver> createDriver (const juce::String&, const juce::String&, juce::String& error) override
    {
        error = "no";
        return nullptr;
    }

    std::vector<AsioDriverEntry> entries;
    juce::StringArray missingFiles;
};

struct LoaderScope
{
    // Takes the loader by value and moves it on; the destructor also runs when an ASSERT leaves
    // the test early, so the fake cannot reach the next test.
    explicit LoaderScope (std::shared_ptr<AsioDriverLoader> loader) { AsioDriverLoader::set (std::move (loader)); }
    ~LoaderScope() { AsioDriverLoader::set (nullptr); }
};
} // namespace

TEST (CaptureDeviceList, BluetoothNamesAndTheListOrder)
{
    // A name can match without the word Bluetooth in it, as the third and fourth rows show, and an
    // empty name does not match.
    const std::pair<const char*, bool> names[] = { { "Headset (Bluetooth Hands-Free)", true }, { "Microphone Array", false },
                                                  { "Jabra Evolve 65", true },              { "bluez_input.00_11", true },
                                                  { "", false },                            { "USB Audio CODEC", false } };

    for (const auto& [name, expected] : names)
        EXPECT_EQ (isBluetoothHandsFreeName (name), expected) << name;

    // By name alone "Alpha" would come first and the headset before "zeta"; the flags move the
    // ASIO and default devices ahead and the Bluetooth one to the end.
    std::vector<CaptureDeviceInfo> devices (5);
    devices[0].name = "zeta";
    devices[1].name = "Headset (Bluetooth)", devices[1].isBluetooth = true;
    devices[2].name = "ASIO Box", devices[2].isAsio = true;
    devices[3].name = "Default Mic", devices[3].isDefault = true;
    devices[4].name = "Alpha";
    sortCaptureDevices (devices);
    juce::StringArray order;

    for (const auto& d : devices)
        order.add (d.name);

    EXPECT_EQ (order.joinIntoString ("|"), "ASIO Box|Default Mic|Alpha|zeta|Headset (Bluetooth)");
}

TEST (CaptureDeviceList, AsioDriversAreListedUnlessHiddenByTheMainDeviceOrMissing)
{
    auto registry = std::make_shared<FakeRegistry>();
    // One entry per case: a padded key name with no description, no CLSID, a driver file that is
    // missing, and a complete one.
    registry->entries = { { " Focusrite USB ", "", "{11111111-1111-1111-1111-111111111111}" },
                          { "NoClsid", "Broken", "" },
                          { "Gone", "Gone Driver", "{22222222-2222-2222-2222-222222222222}" },
                          { "RME", "RME Fireface", "{33333333-3333-3333-3333-333333333333}" } };
    registry->missingFiles.add ("{22222222-2222-2222-2222-222222222222}");
    LoaderScope scope (registry);

    const auto drivers = listAsioDrivers();
    // The driver with the missing file still counts here, so drivers[2] is the last entry; only
    // listCaptureDevices drops it.
    ASSERT_EQ (drivers.size(), 3u) << "an entry without a CLSID is never listed";
    EXPECT_EQ (drivers[0].description, "Focusrite USB") << "no description: the key name";

    // Keeps only the ASIO names, because the other devices depend on the machine, and marks those
    // with a channel count as open.
    const auto names = [] (const std::vector<CaptureDeviceInfo>& list)
    {
        juce::StringArray asio;

        for (const auto& d : list)
            if (d.isAsio)
                asio.add (d.name + (d.numChannels > 0 ? " (open)" : ""));

        return asio.joinIntoString ("|");
    };

    EXPECT_EQ (names (listCaptureDevices ({})), "Focusrite USB|RME Fireface");
    EXPECT_EQ (names (listCaptureDevices ({ "rme fireface" })), "Focusrite USB") << "an exact hint hides the main device";
    EXPECT_EQ (names (listCaptureDevices ({ "Fire" })), "Focusrite USB") << "a longer hint inside the name hides it";
    EXPECT_EQ (names (listCaptureDevices ({ "RM" })), "Focusrite USB|RME Fireface") << "three letters or fewer only match whole";

    // An open driver is listed with its channels even under the hint that hid it above.
    CaptureDeviceInfo open;
    open.id = "asio://{33333333-3333-3333-3333-333333333333}";
    open.name = "RME Fireface";
    open.isAsio = true;
    open.numChannels = 8;
    OpenAsioDrivers::replaceOrAppend (open);
    EXPECT_EQ (names (listCaptureDevices ({ "rme fireface" })), "Focusrite USB|RME Fireface (open)");
    // Erasing ignores the case of the ID. The open list is static too, so an entry left here would
    // show up in later listings.
    OpenAsioDrivers::erase ("ASIO://{33333333-3333-3333-3333-333333333333}");
    EXPECT_FALSE (OpenAsioDrivers::find (open.id).has_value());

    EXPECT_TRUE (matchesAsioDriver (drivers[2], "asio://{33333333-3333-3333-3333-333333333333}"));
    EXPECT_TRUE (matchesAsioDriver (drivers[2], "rme fireface"));
    EXPECT_FALSE (matchesAsioDriver (drivers[2], "  "));
}

TEST (CaptureDeviceList, ListsAlsaCaptureDevicesButNotTheNullPlugin)
{
    for (const auto& device : listCaptureDevicesWithin ({}, 1500))
    {
        EXPECT_NE (device.id, "null");
        EXPECT_FALSE (device.name.isEmpty());
    }
}
