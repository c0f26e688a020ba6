/*
 * Finds out whether a newer release is on offer and brings its installer to disk, verified. A
 * check fetches the manifest, parses it and compares versions; a download takes such a manifest,
 * tests its address, checksum and size, streams the bytes into a private folder, then measures and
 * hashes the file. Both fetch through fetchChecked, which tests the address of every hop. The
 * mutable state shared between clients is the locked list of files being written, which
 * removeUnfinishedDownloads empties. Failures of a check or download come back as error text in
 * the result.
 */
#include "backend/UpdateClient.h"

#include "backend/BoundedHttpRead.h"
#include "util/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A function-local static is built on first use, and C++ makes that first use thread-safe.
std::mutex& unfinishedDownloadsLock()
{
    static std::mutex lock;
    return lock;
}

// Touch this list only while holding unfinishedDownloadsLock: workers add and remove paths while
// another thread may be clearing it.
std::vector<std::string>& unfinishedDownloads()
{
    static std::vector<std::string> paths;
    return paths;
}

/** Names a download's file as unfinished while it is written. */
struct UnfinishedDownload
{
    explicit UnfinishedDownload (const juce::File& file) : path (file.getFullPathName().toStdString())
    {
        const std::lock_guard<std::mutex> guard (unfinishedDownloadsLock());
        unfinishedDownloads().push_back (path);
    }

    ~UnfinishedDownload()
    {
        const std::lock_guard<std::mutex> guard (unfinishedDownloadsLock());
        auto& paths = unfinishedDownloads();
        // Removal is by value, so it does nothing when removeUnfinishedDownloads has already
        // cleared the list.
        paths.erase (std::remove (paths.begin(), paths.end(), path), paths.end());
    }

    std::string path;
};

const juce::String manifestUrlError ("Update manifest URL must use https:// (or 127.0.0.1 for local tests).");
// Only Windows names its programs by suffix; a Linux installer saved as ".exe" would read as foreign.
#if JUCE_WINDOWS
const char* const installerFileSuffix = ".exe";
#else
const char* const installerFileSuffix = "";
#endif
const juce::String installerUrlError ("Installer download URL must use https:// (or 127.0.0.1 for local tests).");

// Ends in its own line break, so it can be appended directly to other header lines.
juce::String userAgentLine() { return juce::String ("User-Agent: OrvaneDesktop/") + UpdateClient::installedVersion + "\r\n"; }

// Header names are matched without regard to case, and the first match wins. If its value holds
// several lines, the first line is taken. An empty result means there is nowhere to go.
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

    // Relies on "://" being present, which holds because fetchChecked passes an address that
    // isAcceptedUpdateUrl has accepted.
    const int schemeEnd = from.indexOf ("://") + 3;
    int authorityEnd = from.length();

    for (auto stop : { '/', '?', '#' })
        if (const int i = from.indexOfChar (schemeEnd, stop); i >= 0)
            authorityEnd = juce::jmin (authorityEnd, i);

    // Must come before the single-slash test, which would match too. Stepping back 2 from
    // schemeEnd keeps just "https:" (8 - 2 = 6 characters), since the location brings its own
    // slashes.
    if (location.startsWith ("//"))
        return from.substring (0, schemeEnd - 2) + location;

    if (location.startsWithChar ('/'))
        return from.substring (0, authorityEnd) + location;

    return {}; // anything else is not followed
}

struct CheckedReply
{
    HttpReply reply;
    bool refused = false; // a hop failed the address rule
};

// Follows redirects by hand so that every hop passes the address rule; curl would follow any. All hops
// share the one deadline, and only the last one's body is read, into the sink when there is one.
CheckedReply fetchChecked (juce::String url, const juce::String& headers, int connectionTimeoutMs,
                           const HttpReplyLimits& limits, const HttpBodySink& sink = {})
{
    CheckedReply checked;

    // Hop 0 is the original address, so 5 redirects allow at most 6 requests.
    for (int hop = 0; hop <= UpdateClient::maxRedirects; ++hop)
    {
        if (! isAcceptedUpdateUrl (url))
        {
            // On a later hop the reply still holds the redirect that led here, so callers must
            // look at refused before they read the reply.
            checked.refused = true;
            return checked;
        }

        const HttpExchange exchange { juce::URL (url), false, headers, connectionTimeoutMs };
        checked.reply = readBoundedHttp (exchange, limits, sink, true);
        const auto status = checked.reply.status;

        // On the last permitted hop a redirect is handed back as it is, and callers then report
        // its 3xx status as an HTTP error. The same happens when the location is missing or cannot
        // be resolved.
        if (checked.reply.isComplete() && status >= 300 && status < 400 && hop < UpdateClient::maxRedirects)
        {
            const auto next = resolveLocation (url, locationOf (checked.reply.headers));

            if (next.isNotEmpty())
            {
                url = next;
                continue;
            }
        }

        return checked;
    }

    return checked;
}

bool isPrivateFolderOfUser (const juce::File& folder)
{
    struct stat info {};

    // lstat looks at the entry itself, so a symbolic link fails the directory test even when it
    // points to a folder of this user.
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
}

// Parents are created with ordinary permissions; only the last folder is made private. The owner
// is proved before chmod, so a folder belonging to someone else is refused and not altered.
bool makePrivateFolder (const juce::File& folder)
{
    if (! folder.getParentDirectory().isDirectory() && ! folder.getParentDirectory().createDirectory())
        return false;

    // EEXIST is tolerated because another process may create the folder between the test and
    // mkdir. The check that follows decides whether what is there will do.
    if (! folder.exists() && ::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    if (! isPrivateFolderOfUser (folder))
        return false;

    // Narrows a folder that already existed with wider permissions; mkdir's mode applies only to a
    // new one.
    return ::chmod (folder.getFullPathName().toRawUTF8(), 0700) == 0;
}
} // namespace

UpdateClient::UpdateClient (const juce::String& configuredManifestUrl)
    : manifestUrl (configuredManifestUrl.trim()), downloadFolder (defaultDownloadFolder())
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (manifestUrlVariable, {}).trim();

    // An unusable override is ignored without an error and the configured address stays. That one
    // is not tested here but when a check starts.
    if (fromEnvironment.isNotEmpty() && isAcceptedUpdateUrl (fromEnvironment))
        manifestUrl = fromEnvironment;
}

juce::File UpdateClient::defaultDownloadFolder()
{
    auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {}).trim();
    // A relative or unset XDG_CACHE_HOME falls back to ".cache" in the home folder.
    const auto base = juce::File::isAbsolutePath (cache) ? juce::File (cache)
                                                         : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Orvane Audio").getChildFile ("Orvane").getChildFile ("updates");
}

UpdateClient::FetchResult UpdateClient::fetchManifest() const
{
    FetchResult result;

    // A manifest is a few hundred bytes: a body past the cap or the time bound is no manifest.
    const auto checked = fetchChecked (manifestUrl, "Accept: application/json\r\n" + userAgentLine(), manifestTimeoutMs,
                                       HttpReplyLimits::within (manifestMaxBytes, manifestReadTimeoutMs));
    const auto& reply = checked.reply;

    if (checked.refused)
    {
        result.error = manifestUrlError;
        return result;
    }

    // Every early return here leaves status at 0, which is how checkForUpdate recognises a failed
    // transfer without knowing the outcomes.
    switch (reply.outcome)
    {
        case HttpReply::Outcome::complete:
            break;

        case HttpReply::Outcome::tooLarge:
            result.error = "The update manifest is " + describeByteLimit (manifestMaxBytes) + ".";
            return result;

        case HttpReply::Outcome::tooSlow:
            result.error = "The update manifest did not arrive within " + juce::String (manifestReadTimeoutMs / 1000)
                           + " seconds.";
            return result;

        case HttpReply::Outcome::noConnection:
        case HttpReply::Outcome::refusedBySink:
            result.error = "Unable to connect to Orvane Update Server.";
            // Only a missing connection counts as unreachable; a server that answers badly or
            // slowly does not.
            result.unreachable = reply.outcome == HttpReply::Outcome::noConnection;
            return result;
    }

    result.status = reply.status;

    if (result.status < 200 || result.status > 299)
    {
        result.error = "Update manifest server returned HTTP " + juce::String (result.status) + ".";
        return result;
    }

    const auto& body = reply.body;

    // The body is outside text: bytes that are not UTF-8 are no manifest.
    result.body = util::textFromBytes (body.getData(), body.getSize(), util::BadUtf8::refuse).value_or (juce::String());
    return result;
}

// Succeeds whenever a valid manifest was read, even if it offers nothing newer. Callers therefore
// need updateAvailable as well as succeeded.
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
        result.unreachable = fetched.unreachable;
        return result;
    }

    // A body that was not UTF-8 arrives here as an empty string, which parses to an invalid
    // manifest.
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
    // A release without a well-formed checksum is not offered, since downloadInstaller would
    // refuse it. With 1.0.0 installed, 1.0.1 is offered, but 1.0.0 or an unparsable version is
    // not.
    result.updateAvailable = current.valid && offered.valid && offered.isNewerThan (current) && isSha256Hex (manifest.sha256);
    return result;
}

void UpdateClient::removeUnfinishedDownloads()
{
    const std::lock_guard<std::mutex> guard (unfinishedDownloadsLock());

    for (const auto& path : unfinishedDownloads())
        ::unlink (path.c_str());

    unfinishedDownloads().clear();
}

// Cheap tests of the manifest come first, so a bad one fails before any folder is made or byte
// fetched. After the transfer, each failed test deletes the file, and installerFile is set only
// when all have passed.
InstallerDownloadResult UpdateClient::downloadInstaller (const UpdateManifest& manifest) const
{
    InstallerDownloadResult result;
    const auto url = manifest.downloadUrl.trim();

    if (! isAcceptedUpdateUrl (url))
    {
        result.error = installerUrlError;
        return result;
    }

    // Lower-cased because the comparison with the computed hash is exact text, while a manifest
    // may give upper-case digits.
    const auto expected = manifest.sha256.trim().toLowerCase();

    if (! isSha256Hex (expected))
    {
        result.error = "Update manifest has missing, invalid, or pending SHA-256 checksum.";
        return result;
    }

    // The download stops at the size the manifest gives, so a manifest without one is no release.
    if (manifest.sizeBytes < 1 || manifest.sizeBytes > installerMaxBytes)
    {
        result.error = manifest.sizeBytes < 1 ? juce::String ("Update manifest gives no installer size (size_bytes).")
                                              : "Update manifest's installer size is " + describeByteLimit (installerMaxBytes) + ".";
        return result;
    }

    if (! makePrivateFolder (downloadFolder))
    {
        result.error = "Unable to create update download directory: " + downloadFolder.getFullPathName();
        return result;
    }

    const auto file = downloadFolder.getChildFile ("OrvaneSetup-v" + sanitiseVersionForFileName (manifest.version)
                                                   + installerFileSuffix);

    // The link test matters for a dangling link, which existsAsFile reports as absent although the
    // name is taken.
    if (file.existsAsFile() || file.isSymbolicLink())
        file.deleteFile();

    juce::String error;
    const bool streamed = downloadInstallerFile (url, file, manifest.sizeBytes, error);

    // The second test catches a finished file whose name removeUnfinishedDownloads has taken away
    // in the meantime.
    if (! streamed || ! file.existsAsFile())
    {
        file.deleteFile();
        result.error = error.isNotEmpty() ? error : juce::String ("Failed to download Orvane update installer.");
        return result;
    }

    // The transfer limit stops a file that is too long; this catches one that ended short, before
    // time is spent hashing it.
    if (manifest.sizeBytes != file.getSize())
    {
        const auto got = file.getSize();
        file.deleteFile();
        result.error = "Installer size mismatch (expected " + juce::String (manifest.sizeBytes) + " bytes, got "
                       + juce::String (got) + " bytes). Deleted corrupted file.";
        return result;
    }

    result.computedSha256 = hashFileSha256Hex (file).toLowerCase();

    // An unreadable file hashes to an empty string, so the format test fails it as a mismatch.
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

bool UpdateClient::downloadInstallerFile (const juce::String& url, const juce::File& destination, juce::int64 sizeBytes,
                                          juce::String& error) const
{
    // Tested again because this method is public and can be called without downloadInstaller.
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

    // O_EXCL below fails on any existing name, so a leftover from an earlier attempt has to go
    // first.
    destination.deleteFile();

    // O_NOFOLLOW and O_EXCL: nobody can slip a link in where the installer goes.
    const int fd = ::open (destination.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
    {
        error = "Unable to open destination file for installer download.";
        return false;
    }

    // Records a disk failure apart from the transfer's outcome, so that the error text can name
    // the right cause.
    bool written = true;
    const auto writeAll = [fd, &written] (const void* data, size_t size)
    {
        // write may accept fewer bytes than asked, so the loop goes on from what is done. An
        // interrupted call is repeated; zero or any other error ends the transfer.
        for (size_t done = 0; done < size;)
        {
            const auto n = ::write (fd, static_cast<const char*> (data) + done, size - done);

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                return written = false;

            done += (size_t) n;
        }

        return true;
    };

    // One byte past the manifest's size already proves the download wrong, so nothing more is written.
    const UnfinishedDownload unfinished (destination);
    // The sink uses the descriptor and the written flag by reference, so both must outlive this
    // call; the descriptor is closed only afterwards.
    const auto checked = fetchChecked (url, userAgentLine(), installerTimeoutMs,
                                       HttpReplyLimits::within (sizeBytes, downloadTimeLimitMs), writeAll);
    ::close (fd);

    const auto& reply = checked.reply;
    // The order of the tests picks the message. A failed write also leaves the reply incomplete,
    // so it has to be tested before the general connection error.
    bool ok = false;

    if (checked.refused)
        error = installerUrlError;
    else if (reply.outcome == HttpReply::Outcome::tooLarge)
        error = "The installer download is larger than the update manifest's " + juce::String (sizeBytes)
                + " bytes. Deleted partial file.";
    else if (reply.outcome == HttpReply::Outcome::tooSlow)
        error = "The installer download did not finish within " + juce::String (downloadTimeLimitMs / 1000)
                + " seconds. Deleted partial file.";
    else if (! written)
        error = "Failed while writing downloaded installer bytes to disk.";
    else if (reply.outcome != HttpReply::Outcome::complete)
        error = "Unable to connect to Orvane installer download endpoint.";
    else if (reply.status < 200 || reply.status > 299)
        error = "Installer download failed (HTTP " + juce::String (reply.status) + ").";
    else
        ok = true;

    // Also removes the body of an HTTP error page, which the sink may have written like any other.
    if (! ok)
        destination.deleteFile();

    return ok;
}
