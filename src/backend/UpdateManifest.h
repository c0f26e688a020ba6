#pragma once

#include <juce_core/juce_core.h>

/** A release version "major.minor.patch"; not valid (and all zero) when the text has another form. */
struct UpdateVersion
{
    int major = 0, minor = 0, patch = 0;
    bool valid = false;

    bool isNewerThan (const UpdateVersion& other) const noexcept;
};

/** What the update service says about its latest release. The checksum is as received, not yet
    checked against anything. */
struct UpdateManifest
{
    juce::String version;
    juce::String downloadUrl;
    juce::String sha256;
    juce::int64 sizeBytes = 0; // 0: no size given
    juce::String releaseNotes, releasedAt, minOs;
    bool valid = false; // the version parses and the download address passes isAcceptedUpdateUrl
};

struct UpdateCheckResult
{
    bool succeeded = false;
    bool updateAvailable = false;
    juce::String currentVersion;
    UpdateManifest manifest; // filled only when succeeded
    juce::String error;
    bool unreachable = false; // no connection to the update server: the one failure that means offline
};

struct InstallerDownloadResult
{
    bool succeeded = false;
    juce::File installerFile; // only on success
    juce::String computedSha256; // whenever the digest was computed, also on a mismatch
    juce::String error;
};

/** https with a plain dotted host name, or http to 127.0.0.1 only; no user information, no blanks. */
bool isAcceptedUpdateUrl (const juce::String& url);

/** 1 to 9 ASCII digits. */
bool parseVersionNumber (const juce::String& text, int& value);
/** "v1.2.3-beta+7" reads as 1.2.3. */
UpdateVersion parseUpdateVersion (const juce::String& text);

/** A text value of the object: empty when missing, void or blank after trimming. */
juce::String getObjectStringProperty (const juce::var& object, const juce::Identifier& key);
/** "size_bytes" as a count of at least 1, else 0. */
juce::int64 readManifestSizeBytes (const juce::var& object);
/** The default (invalid) manifest for anything but a JSON object. */
UpdateManifest parseUpdateManifest (const juce::String& json);

bool isSha256Hex (const juce::String& text);
/** 64 lower-case hex digits of the file's bytes; empty when it cannot be read. */
juce::String hashFileSha256Hex (const juce::File& file);
/** The version part of the installer's file name: "v2.1.0" gives "2.1.0", nothing usable "latest". */
juce::String sanitiseVersionForFileName (const juce::String& version);
