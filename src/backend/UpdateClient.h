#pragma once

#include "backend/UpdateManifest.h"

/** Asks the update service for its latest release and downloads that release's installer,
    proving its size and SHA-256 before anyone may use it. A plain value: copy it onto the worker
    thread that runs an operation; both operations block for the transfer and touch nothing shared. */
class UpdateClient
{
public:
    /** The release track the update service numbers this build on. */
    static constexpr const char* installedVersion = "1.0.0";
    /** Overrides the configured manifest address when it passes isAcceptedUpdateUrl. */
    static constexpr const char* manifestUrlVariable = "ORVANE_UPDATE_MANIFEST_URL";

    /** The manifest address comes from the settings; the environment variable wins when usable. */
    explicit UpdateClient (const juce::String& configuredManifestUrl);

    UpdateCheckResult checkForUpdate (const juce::String& currentVersion) const;
    InstallerDownloadResult downloadInstaller (const UpdateManifest& manifest) const;

    struct FetchResult
    {
        int status = 0;
        juce::String body;
        juce::String error;
        bool unreachable = false; // no connection to the server at all
    };
    FetchResult fetchManifest() const;
    /** Writes the installer to the destination, stopping as soon as it passes sizeBytes or the download
        time limit; on any failure the partial file is removed. */
    bool downloadInstallerFile (const juce::String& url, const juce::File& destination, juce::int64 sizeBytes,
                                juce::String& error) const;

    const juce::String& getManifestUrl() const noexcept { return manifestUrl; }

    /** Deletes the files of installer downloads still under way, for the application's quit: the
        worker writing one is not waited for, and its partial file must not stay in the cache. */
    static void removeUnfinishedDownloads();

    /** The user's own private download folder: "$XDG_CACHE_HOME/Orvane Audio/Orvane/updates". */
    static juce::File defaultDownloadFolder();
    void setDownloadFolder (const juce::File& folder) { downloadFolder = folder; }
    const juce::File& getDownloadFolder() const noexcept { return downloadFolder; }

    /** The whole installer download, from the request to its last byte; tests shorten it. */
    void setDownloadTimeLimit (int milliseconds) { downloadTimeLimitMs = milliseconds; }

    static constexpr int manifestTimeoutMs = 8000;
    /** A manifest beyond either bound is refused: its bytes, and the whole exchange from the request on. */
    static constexpr int manifestMaxBytes = 256 * 1024;
    static constexpr int manifestReadTimeoutMs = 15000;
    static constexpr int installerTimeoutMs = 15000;
    static constexpr int installerDownloadTimeLimitMs = 10 * 60 * 1000;
    static constexpr juce::int64 installerMaxBytes = (juce::int64) 2 * 1024 * 1024 * 1024;
    static constexpr int maxRedirects = 5;

private:
    juce::String manifestUrl;
    juce::File downloadFolder;
    int downloadTimeLimitMs = installerDownloadTimeLimitMs;
};
