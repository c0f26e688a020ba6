#include "backend/UpdateClient.h"

#include "util/Utf8Text.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::String manifestUrlError ("Update manifest URL must use https:// (or 127.0.0.1 for local tests).");
// Only Windows names its programs by suffix; a Linux installer saved as ".exe" would read as foreign.
#if JUCE_WINDOWS
const char* const installerFileSuffix = ".exe";
#else
const char* const installerFileSuffix = "";
#endif
const juce::String installerUrlError ("Installer download URL must use https:// (or 127.0.0.1 for local tests).");

juce::String userAgentLine() { return juce::String ("User-Agent: OrvaneDesktop/") + UpdateClient::installedVersion + "\r\n"; }

juce::String locationOf (const juce::StringPairArray& headers)
{
    for (int i = 0; i < headers.size(); ++i)
        if (headers.getAllKeys()[i].trim().equalsIgnoreCase ("location"))
            return headers.getAllValues()[i].upToFirstOccurrenceOf ("\n", false, false).trim();

    return {};
}

// A relative "Location" is read against the address that sent it.
juce::String resolveLocation (const juce::String& from, const juce::String& location)
{
    if (location.startsWithIgnoreCase ("https://") || location.startsWithIgnoreCase ("http://"))
        return location;

    const int schemeEnd = from.indexOf ("://") + 3;
    int authorityEnd = from.length();

    for (auto stop : { '/', '?', '#' })
        if (const int i = from.indexOfChar (schemeEnd, stop); i >= 0)
            authorityEnd = juce::jmin (authorityEnd, i);

    if (location.startsWith ("//"))
        return from.substring (0, schemeEnd - 2) + location;

    if (location.startsWithChar ('/'))
        return from.substring (0, authorityEnd) + location;

    return {}; // anything else is not followed
}

struct OpenedStream
{
    std::unique_ptr<juce::InputStream> stream;
    int status = 0;
    bool refused = false; // a hop failed the address rule
};

// Follows redirects by hand so that every hop passes the address rule; curl would follow any.
OpenedStream openChecked (juce::String url, const juce::String& headers, int timeoutMs)
{
    OpenedStream opened;

    for (int hop = 0; hop <= UpdateClient::maxRedirects; ++hop)
    {
        if (! isAcceptedUpdateUrl (url))
        {
            opened.refused = true;
            return opened;
        }

        juce::StringPairArray responseHeaders;
        int status = 0;
        auto stream = juce::URL (url).createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                             .withExtraHeaders (headers)
                                                             .withConnectionTimeoutMs (timeoutMs)
                                                             .withNumRedirectsToFollow (0)
                                                             .withResponseHeaders (&responseHeaders)
                                                             .withStatusCode (&status));
        if (stream == nullptr)
            return opened;

        opened.status = status;

        if (status >= 300 && status < 400 && hop < UpdateClient::maxRedirects)
        {
            const auto next = resolveLocation (url, locationOf (responseHeaders));

            if (next.isNotEmpty())
            {
                url = next;
                continue;
            }
        }

        opened.stream = std::move (stream);
        return opened;
    }

    return opened;
}

/** Ends a web stream's transfer once its time is up, so a read blocked on a peer that sends a byte now and
    then, which curl's own low-speed rule lets through, returns. */
class ReadDeadline
{
public:
    ReadDeadline (juce::InputStream& stream, int timeoutMs)
        : web (dynamic_cast<juce::WebInputStream*> (&stream)),
          watcher ([this, timeoutMs]
                   {
                       std::unique_lock<std::mutex> lock (mutex);

                       if (! woken.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return done; }))
                       {
                           expired = true;

                           if (web != nullptr)
                               web->cancel();
                       }
                   })
    {
    }

    ~ReadDeadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        woken.notify_all();
        watcher.join();
    }

    bool hasExpired()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return expired;
    }

private:
    juce::WebInputStream* web;
    std::mutex mutex;
    std::condition_variable woken;
    bool done = false, expired = false;
    std::thread watcher;
};

bool isPrivateFolderOfUser (const juce::File& folder)
{
    struct stat info {};

    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
}

bool makePrivateFolder (const juce::File& folder)
{
    if (! folder.getParentDirectory().isDirectory() && ! folder.getParentDirectory().createDirectory())
        return false;

    if (! folder.exists() && ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    if (! isPrivateFolderOfUser (folder))
        return false;

    return ::chmod (folder.getFullPathName().toRawUTF8(), 0700) == 0;
}
} // namespace

UpdateClient::UpdateClient (const juce::String& configuredManifestUrl)
    : manifestUrl (configuredManifestUrl.trim()), downloadFolder (defaultDownloadFolder())
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (manifestUrlVariable, {}).trim();

    if (fromEnvironment.isNotEmpty() && isAcceptedUpdateUrl (fromEnvironment))
        manifestUrl = fromEnvironment;
}

juce::File UpdateClient::defaultDownloadFolder()
{
    auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {}).trim();
    const auto base = juce::File::isAbsolutePath (cache) ? juce::File (cache)
                                                         : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Orvane Audio").getChildFile ("Orvane").getChildFile ("updates");
}

UpdateClient::FetchResult UpdateClient::fetchManifest() const
{
    FetchResult result;

    auto opened = openChecked (manifestUrl, "Accept: application/json\r\n" + userAgentLine(), manifestTimeoutMs);

    if (opened.refused)
    {
        result.error = manifestUrlError;
        return result;
    }

    if (opened.stream == nullptr)
    {
        result.error = "Unable to connect to Orvane Update Server.";
        return result;
    }

    result.status = opened.status;

    if (result.status < 200 || result.status > 299)
    {
        result.error = "Update manifest server returned HTTP " + juce::String (result.status) + ".";
        return result;
    }

    // A manifest is a few hundred bytes: a body past the cap or the time bound is no manifest.
    juce::MemoryOutputStream body;
    bool tooLarge = false, tooSlow = false;
    {
        ReadDeadline deadline (*opened.stream, manifestReadTimeoutMs);
        char buffer[4096];

        while (! opened.stream->isExhausted())
        {
            const int n = opened.stream->read (buffer, (int) sizeof (buffer));

            if (deadline.hasExpired())
            {
                tooSlow = true;
                break;
            }

            if (n <= 0)
                break;

            if (body.getDataSize() + (size_t) n > (size_t) manifestMaxBytes)
            {
                tooLarge = true;
                break;
            }

            body.write (buffer, (size_t) n);
        }
    }

    if (tooLarge || tooSlow)
    {
        result.status = 0;
        result.error = tooLarge ? "The update manifest is larger than " + juce::String (manifestMaxBytes / 1024) + " KiB."
                                : "The update manifest did not arrive within "
                                      + juce::String (manifestReadTimeoutMs / 1000) + " seconds.";
        return result;
    }

    // The body is outside text: bytes that are not UTF-8 are no manifest.
    result.body = util::textFromBytes (body.getData(), body.getDataSize(), util::BadUtf8::refuse).value_or (juce::String());
    return result;
}

UpdateCheckResult UpdateClient::checkForUpdate (const juce::String& currentVersion) const
{
    UpdateCheckResult result;
    result.currentVersion = currentVersion.trim().isNotEmpty() ? currentVersion.trim() : juce::String (installedVersion);

    if (! isAcceptedUpdateUrl (manifestUrl))
    {
        result.error = manifestUrlError;
        return result;
    }

    const auto fetched = fetchManifest();

    if (fetched.status < 200 || fetched.status > 299)
    {
        result.error = fetched.error;
        return result;
    }

    const auto manifest = parseUpdateManifest (fetched.body);

    if (! manifest.valid)
    {
        result.error = "Invalid update manifest received from server.";
        return result;
    }

    result.succeeded = true;
    result.manifest = manifest;

    const auto current = parseUpdateVersion (result.currentVersion);
    const auto offered = parseUpdateVersion (manifest.version);
    result.updateAvailable = current.valid && offered.valid && offered.isNewerThan (current) && isSha256Hex (manifest.sha256);
    return result;
}

InstallerDownloadResult UpdateClient::downloadInstaller (const UpdateManifest& manifest) const
{
    InstallerDownloadResult result;
    const auto url = manifest.downloadUrl.trim();

    if (! isAcceptedUpdateUrl (url))
    {
        result.error = installerUrlError;
        return result;
    }

    const auto expected = manifest.sha256.trim().toLowerCase();

    if (! isSha256Hex (expected))
    {
        result.error = "Update manifest has missing, invalid, or pending SHA-256 checksum.";
        return result;
    }

    if (! makePrivateFolder (downloadFolder))
    {
        result.error = "Unable to create update download directory: " + downloadFolder.getFullPathName();
        return result;
    }

    const auto file = downloadFolder.getChildFile ("OrvaneSetup-v" + sanitiseVersionForFileName (manifest.version)
                                                   + installerFileSuffix);

    if (file.existsAsFile() || file.isSymbolicLink())
        file.deleteFile();

    juce::String error;
    const bool streamed = downloadInstallerFile (url, file, error);

    if (! streamed || ! file.existsAsFile())
    {
        file.deleteFile();
        result.error = error.isNotEmpty() ? error : juce::String ("Failed to download Orvane update installer.");
        return result;
    }

    if (manifest.sizeBytes > 0 && manifest.sizeBytes != file.getSize())
    {
        const auto got = file.getSize();
        file.deleteFile();
        result.error = "Installer size mismatch (expected " + juce::String (manifest.sizeBytes) + " bytes, got "
                       + juce::String (got) + " bytes). Deleted corrupted file.";
        return result;
    }

    result.computedSha256 = hashFileSha256Hex (file).toLowerCase();

    if (! isSha256Hex (result.computedSha256) || result.computedSha256 != expected)
    {
        file.deleteFile();
        result.error = "Installer SHA-256 checksum mismatch (expected " + expected + ", computed " + result.computedSha256
                       + "). Deleted corrupted file.";
        return result;
    }

    result.succeeded = true;
    result.installerFile = file;
    return result;
}

bool UpdateClient::downloadInstallerFile (const juce::String& url, const juce::File& destination, juce::String& error) const
{
    if (! isAcceptedUpdateUrl (url))
    {
        error = installerUrlError;
        return false;
    }

    if (! destination.getParentDirectory().isDirectory() && ! destination.getParentDirectory().createDirectory())
    {
        error = "Unable to create parent directory for installer download.";
        return false;
    }

    auto opened = openChecked (url, userAgentLine(), installerTimeoutMs);

    if (opened.refused)
    {
        error = installerUrlError;
        return false;
    }

    if (opened.stream == nullptr)
    {
        error = "Unable to connect to Orvane installer download endpoint.";
        return false;
    }

    if (opened.status < 200 || opened.status > 299)
    {
        error = "Installer download failed (HTTP " + juce::String (opened.status) + ").";
        return false;
    }

    destination.deleteFile();

    // O_NOFOLLOW and O_EXCL: nobody can slip a link in where the installer goes.
    const int fd = ::open (destination.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
    {
        error = "Unable to open destination file for installer download.";
        return false;
    }

    std::vector<char> readBuffer (65536), writeBuffer;
    writeBuffer.reserve (16384);
    bool ok = true;

    const auto flush = [&]
    {
        size_t done = 0;

        while (done < writeBuffer.size())
        {
            const auto n = ::write (fd, writeBuffer.data() + done, writeBuffer.size() - done);

            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;

            done += (size_t) n;
        }

        writeBuffer.clear();
        return true;
    };

    while (ok && ! opened.stream->isExhausted())
    {
        const int n = opened.stream->read (readBuffer.data(), (int) readBuffer.size());

        if (n <= 0)
            break;

        for (int offset = 0; ok && offset < n;)
        {
            const auto take = juce::jmin ((size_t) (n - offset), 16384 - writeBuffer.size());
            writeBuffer.insert (writeBuffer.end(), readBuffer.data() + offset, readBuffer.data() + offset + take);
            offset += (int) take;

            if (writeBuffer.size() == 16384)
                ok = flush();
        }
    }

    ok = ok && flush();
    ::close (fd);

    if (! ok)
    {
        error = "Failed while writing downloaded installer bytes to disk.";
        return false;
    }

    return true;
}
