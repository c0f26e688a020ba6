/*
 * Names each stored setting once, so that reading and writing share one spelling. The strings are
 * part of the file format: after a change to one, a value saved under the old key is no longer
 * found.
 */
#pragma once

// The keys of "settings.xml" that AppState reads and writes.
namespace AppSettingsKeys
{
constexpr const char* windowX = "windowX";
constexpr const char* windowY = "windowY";
constexpr const char* windowWidth = "windowWidth";
constexpr const char* windowHeight = "windowHeight";
constexpr const char* lastOutputPath = "lastOutputPath";
constexpr const char* recentFiles = "recentFiles";
constexpr const char* lastInstrumentPath = "lastInstrumentPath";
constexpr const char* sponsorFeedUrl = "sponsorFeedUrl";
constexpr const char* sponsorDailyImpressionsJson = "sponsorDailyImpressionsJson";
constexpr const char* updateManifestUrl = "updateManifestUrl";
} // namespace AppSettingsKeys
