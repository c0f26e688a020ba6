/*
 * Tests the update client from its single rules up to whole checks and downloads. The first tests
 * call free functions on fixed text: addresses, versions, manifests, file names and checksums.
 * Most of the later ones start an UpdateFeed, a child process that serves a manifest and an
 * installer on loopback, then pass the manifest from checkForUpdate on to downloadInstaller.
 * Faults named when the feed is built select what goes wrong, and the tests compare the error text
 * and what is left on disk. The feed must be running before client() is called, because the
 * address contains the port it reports.
 */
#include "backend/UpdateClient.h"
#include "support/FakeOscPeer.h"
#include "support/HarmobackProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// The SHA-256 of the four characters "test", which HashesAFileAndNothingElse writes to a file.
// Other tests use it merely as a well-formed checksum.
const juce::String goodDigest ("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
} // namespace

TEST (UpdateAddressRule, AcceptsHttpsHostsAndOnlyLoopbackHttp)
{
    struct Case
    {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        { "https://updates.orvane.example/v1/manifest", true },
        { "HTTPS://Updates.Orvane.Example:443/v1/manifest", true },
        { "https://a.b", true },
        { "http://127.0.0.1/v1/manifest", true },
        { "http://127.0.0.1:18422/v1/manifest", true },
        { "http://localhost:18422/v1/manifest", false },
        { "http://updates.orvane.example/v1/manifest", false },
        { "https://localhost/v1/manifest", false },
        { "https://.orvane.example/", false },
        { "https://orvane.example./", false },
        { "https://orvane..example/", false },
        { "https://orv_ane.example/", false },
        { "https://user@orvane.example/", false },
        { "https://orvane.example:0/", false },
        { "https://orvane.example:65536/", false },
        { "https://orvane.example:123456/", false },
        { "https://orvane.example:/", false },
        { "https://orvane.example\\@evil.example/", false },
        { "https://orvane.example/a b", false },
        { "ftp://orvane.example/", false },
        { "https:///path", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAcceptedUpdateUrl (c.url), c.accepted) << c.url;
}

TEST (UpdateVersionParsing, ReadsThreeNumbersAndIgnoresSuffixes)
{
    struct Case
    {
        const char* text;
        bool valid;
        int major, minor, patch;
    };
    // Blanks around the text, a leading v of either case and a suffix after - or + are ignored, so
    // " v10.0.07+build " reads as 10, 0, 7. There must be exactly three parts made of digits. The
    // part 1234567890 is refused although it would fit an int.
    const Case cases[] = {
        { "V1.2.3-beta", true, 1, 2, 3 },  { " v10.0.07+build ", true, 10, 0, 7 }, { "1.0.0", true, 1, 0, 0 },
        { "1.2", false, 0, 0, 0 },         { "1.2.3.4", false, 0, 0, 0 },          { "1..3", false, 0, 0, 0 },
        { ".1.2", false, 0, 0, 0 },        { "1.2.1234567890", false, 0, 0, 0 },   { "1.2.x", false, 0, 0, 0 },
        { "", false, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto v = parseUpdateVersion (c.text);
        EXPECT_EQ (v.valid, c.valid) << c.text;
        // Also compared for refused texts, which must leave all three numbers at 0 and no
        // half-read version such as 1, 2, 0.
        EXPECT_EQ (std::make_tuple (v.major, v.minor, v.patch), std::make_tuple (c.major, c.minor, c.patch)) << c.text;
    }

    EXPECT_TRUE (parseUpdateVersion ("1.0.1").isNewerThan (parseUpdateVersion ("1.0.0")));
    // The parts compare as numbers; compared as text, 1.10.0 would sort before 1.9.9.
    EXPECT_TRUE (parseUpdateVersion ("1.10.0").isNewerThan (parseUpdateVersion ("1.9.9")));
    EXPECT_FALSE (parseUpdateVersion ("1.0.0").isNewerThan (parseUpdateVersion ("1.0.0")));
}

TEST (UpdateManifestParsing, ReadsTopLevelFirstThenCore)
{
    // Version and address are given only in core. The size is text with a unit, from which the
    // leading 1234 is read, and release notes made of blanks come out empty.
    const auto withCore = parseUpdateManifest (R"({"core": {"version": "2.0.0", "download_url": "https://dl.orvane.example/x",
                                                 "sha256": ")" + goodDigest + R"(", "size_bytes": "1234 bytes"},
                                                 "sha256": "pending", "release_notes": "  "})");
    EXPECT_TRUE (withCore.valid);
    EXPECT_EQ (withCore.version, "2.0.0");
    EXPECT_EQ (withCore.sha256, goodDigest) << "a usable checksum of core wins over a placeholder";
    EXPECT_EQ (withCore.sizeBytes, 1234);
    EXPECT_EQ (withCore.releaseNotes, "");

    // At the top level latest_version beats version, and a fractional size is cut, not rounded:
    // 77.9 gives 77.
    const auto topWins = parseUpdateManifest (R"({"latest_version": "3.0.0", "version": "2.0.0",
                                                "download_url": "https://dl.orvane.example/x", "size_bytes": 77.9})");
    EXPECT_EQ (topWins.version, "3.0.0");
    EXPECT_EQ (topWins.sizeBytes, 77);

    const auto coreLatestOnly = parseUpdateManifest (R"({"core": {"latest_version": "3.0.0"}, "download_url": "https://dl.orvane.example/x"})");
    EXPECT_FALSE (coreLatestOnly.valid) << "\"latest_version\" counts only at the top level";

    struct SizeCase
    {
        const char* json;
        juce::int64 size;
    };
    // These manifests hold nothing but a size, which is read even without a version or address.
    // Zero is the result for a missing, negative or unreadable size. 9223372036854775807 is the
    // largest 64-bit value and is kept exactly; one more gives 0 instead of wrapping or being
    // clamped, and so does 1e400, which no double can hold.
    const SizeCase sizes[] = {
        { R"({"size_bytes": 0})", 0 },        { R"({"size_bytes": -5})", 0 },  { R"({"size_bytes": " +42x"})", 42 },
        { R"({"size_bytes": "abc"})", 0 },    { R"({"size_bytes": true})", 1 }, { R"({})", 0 },
        { R"({"size_bytes": 5000000000})", 5000000000 },
        { R"({"size_bytes": 9223372036854775807})", 9223372036854775807 },
        { R"({"size_bytes": 9223372036854775808})", 0 }, { R"({"size_bytes": -9223372036854775809})", 0 },
        { R"({"size_bytes": 1e400})", 0 }, { R"({"size_bytes": "99999999999999999999"})", 0 },
    };

    for (const auto& s : sizes)
        EXPECT_EQ (parseUpdateManifest (s.json).sizeBytes, s.size) << s.json;

    for (auto bad : { "", "  ", "not json", "[1, 2]", "42" })
        EXPECT_FALSE (parseUpdateManifest (bad).valid) << bad;

    // Nesting JUCE's parser would recurse into until the stack runs out is refused as no manifest.
    const auto deep = juce::String::repeatedString ("[", 200000);
    EXPECT_FALSE (parseUpdateManifest (R"({"latest_version": "2.0.0", "download_url": "https://dl.orvane.example/x", "n": )" + deep).valid);

    // One field breaks a rule in each of these: first a version with two parts, then a plain http
    // address whose host is not 127.0.0.1.
    EXPECT_FALSE (parseUpdateManifest (R"({"latest_version": "1.2", "download_url": "https://dl.orvane.example/x"})").valid);
    EXPECT_FALSE (parseUpdateManifest (R"({"latest_version": "1.2.0", "download_url": "http://dl.orvane.example/x"})").valid);
}

TEST (UpdateFileNames, KeepOnlySafeCharacters)
{
    // The result becomes part of the installer's file name, so it must not lead to another folder.
    // Slashes and plus signs are dropped, runs of dots shrink to one and punctuation at the ends
    // goes, which turns ../../etc/passwd into etcpasswd. If nothing remains, the name is "latest".
    const std::pair<const char*, const char*> cases[] = {
        { "v2.1.0", "2.1.0" },        { "1.2.3+build", "1.2.3build" }, { "../../etc/passwd", "etcpasswd" },
        { "..1...2..", "1.2" },       { "", "latest" },                { "-_.", "latest" },
        { " V3.0.0-rc_1 ", "3.0.0-rc_1" },
    };

    for (const auto& [version, expected] : cases)
        EXPECT_EQ (sanitiseVersionForFileName (version), expected) << version;

    EXPECT_TRUE (isSha256Hex (goodDigest.toUpperCase()));
    EXPECT_FALSE (isSha256Hex (goodDigest.dropLastCharacters (1)));
    // Replacing the last digit keeps the length at 64, so only the letter g can be the reason for
    // refusal. The line above tests the length by itself.
    EXPECT_FALSE (isSha256Hex (goodDigest.dropLastCharacters (1) + "g"));
}

TEST (UpdateFileNames, HashesAFileAndNothingElse)
{
    testsupport::TempFolder temp;
    const auto file = temp.getChildFile ("test.bin");
    // The two false flags and the null line ending write the text as it is, without UTF-16, a byte
    // order mark or changed line ends. An extra byte would change the digest.
    ASSERT_TRUE (file.replaceWithText ("test", false, false, nullptr));
    EXPECT_EQ (hashFileSha256Hex (file), goodDigest);
    // An empty string means there was nothing to hash. It differs from the digest of an empty
    // file, which has 64 digits like any other.
    EXPECT_EQ (hashFileSha256Hex (temp.getFolder()), "");
    EXPECT_EQ (hashFileSha256Hex (temp.getChildFile ("missing")), "");
    EXPECT_EQ (hashFileSha256Hex (juce::File()), "");
}

namespace
{
/** The stand-in's update feed on a loopback port it chooses and names, with the faults the test names. */
struct UpdateFeed
{
    // Only prepares the process. Each test calls start() itself, so that it can assert on the
    // result and print the log.
    explicit UpdateFeed (juce::StringArray faults = {}, const juce::String& version = "2.1.0")
        : backend (testsupport::freeUdpPort(), hooksFor (version, faults))
    {
    }

    // Static because it runs in the constructor's initialiser list, before the members exist. Each
    // fault gets an --update-fault option of its own.
    static juce::StringArray hooksFor (const juce::String& version, const juce::StringArray& faults)
    {
        // Port 0 leaves the choice to the process, and manifestUrl() asks for the chosen port
        // afterwards.
        juce::StringArray hooks { "--no-fluidsynth", "--update-feed", version, "--update-port", "0" };

        for (const auto& f : faults)
            hooks.addArray ({ "--update-fault", f });

        return hooks;
    }

    juce::String manifestUrl() const { return "http://127.0.0.1:" + juce::String (backend.getUpdateFeedPort()) + "/v1/manifest"; }

    // The download folder lies inside this object's temporary folder and is only named here, not
    // created. A test can therefore check whether the client made it.
    UpdateClient client() const
    {
        UpdateClient c (manifestUrl());
        c.setDownloadFolder (temp.getChildFile ("updates"));
        return c;
    }

    testsupport::HarmobackProcess backend;
    testsupport::TempFolder temp;
};

juce::Array<juce::File> filesIn (const juce::File& folder)
{
    // Folders are listed too, so a leftover of either kind is noticed. The false keeps the search
    // to the top level.
    return folder.findChildFiles (juce::File::findFilesAndDirectories, false);
}
} // namespace

TEST (UpdateClientAgainstTheFeed, ChecksDownloadsAndVerifiesARelease)
{
    UpdateFeed feed;
    ASSERT_TRUE (feed.backend.start()) << feed.backend.getLog();
    const auto client = feed.client();

    // A blank version falls back to the installed one, which the next lines show to be 1.0.0.
    const auto check = client.checkForUpdate ("  ");
    ASSERT_TRUE (check.succeeded) << check.error << feed.backend.getLog();
    EXPECT_EQ (check.currentVersion, "1.0.0");
    EXPECT_TRUE (check.updateAvailable);
    EXPECT_EQ (check.manifest.version, "2.1.0");
    EXPECT_EQ (check.manifest.sizeBytes, 200000);

    EXPECT_FALSE (client.checkForUpdate ("2.1.0").updateAvailable) << "the same version is no update";
    EXPECT_FALSE (client.checkForUpdate ("3.0.0").updateAvailable);

    const auto download = client.downloadInstaller (check.manifest);
    ASSERT_TRUE (download.succeeded) << download.error;
    EXPECT_EQ (download.installerFile.getFileName(), "OrvaneSetup-v2.1.0") << "no Windows suffix on Linux";
    EXPECT_EQ (download.installerFile.getSize(), 200000);
    EXPECT_EQ (download.computedSha256, check.manifest.sha256.toLowerCase()) << "an upper-case checksum matches";
    // Hashes the file again from disk, so the reported checksum is tied to what was stored and not
    // just to what was received.
    EXPECT_EQ (hashFileSha256Hex (download.installerFile), download.computedSha256);

    struct stat info {};
    ASSERT_EQ (::stat (client.getDownloadFolder().getFullPathName().toRawUTF8(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits before the
    // comparison.
    EXPECT_EQ (info.st_mode & 0777, 0700u) << "the download folder is the user's alone";
}

TEST (UpdateClientAgainstTheFeed, ABadDownloadLeavesNoFileAndSaysWhy)
{
    struct Case
    {
        const char* fault;
        // Only the beginning is compared, because the text for "corrupt" goes on with two
        // checksums that are checked separately below.
        const char* errorStart;
        int timeLimitMs = 0; // the download's whole time, when shortened
    };
    const Case cases[] = {
        { "corrupt", "Installer SHA-256 checksum mismatch (expected " },
        { "wrong-size", "Installer size mismatch (expected 200001 bytes, got 200000 bytes). Deleted corrupted file." },
        { "redirect-off-https", "Installer download URL must use https:// (or 127.0.0.1 for local tests)." },
        { "no-size", "Update manifest gives no installer size (size_bytes)." },
        // The stream would fill the disk; it stops one read past the size the manifest gives.
        { "installer-endless", "The installer download is larger than the update manifest's 200000 bytes. Deleted partial file." },
        { "installer-trickle", "The installer download did not finish within 3 seconds. Deleted partial file.", 3000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        UpdateFeed feed ({ c.fault });
        ASSERT_TRUE (feed.backend.start()) << feed.backend.getLog();
        auto client = feed.client();

        // Zero leaves the client's own limit in place. Only the trickle case shortens it, to 3000
        // ms, which gives the "3 seconds" in its message.
        if (c.timeLimitMs > 0)
            client.setDownloadTimeLimit (c.timeLimitMs);

        const auto check = client.checkForUpdate (UpdateClient::installedVersion);
        // The faults in this table spoil the download and not the check, so an update must still
        // be offered before the download is tried.
        ASSERT_TRUE (check.updateAvailable) << check.error;

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto download = client.downloadInstaller (check.manifest);
        EXPECT_FALSE (download.succeeded);
        EXPECT_TRUE (download.error.startsWith (c.errorStart)) << download.error;
        // A folder that was never created also counts as empty, which covers downloads refused
        // before anything is written.
        EXPECT_TRUE (filesIn (client.getDownloadFolder()).isEmpty()) << "nothing is left to run";
        // The time is looked at only after the call returns, so this catches a download that stops
        // too late but cannot interrupt one that hangs.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 30000.0);

        if (juce::String (c.fault) == "corrupt")
        {
            // The message quotes both checksums in lower case, and computedSha256 is filled in
            // although the download failed.
            EXPECT_TRUE (download.error.contains (check.manifest.sha256.toLowerCase()));
            EXPECT_TRUE (download.error.contains (", computed " + download.computedSha256 + "). Deleted corrupted file."));
            EXPECT_EQ (download.computedSha256.length(), 64);
        }
    }

    // A redirect that stays on the loopback feed is followed.
    UpdateFeed redirected ({ "redirect" });
    ASSERT_TRUE (redirected.backend.start()) << redirected.backend.getLog();
    const auto client = redirected.client();
    const auto download = client.downloadInstaller (client.checkForUpdate ("1.0.0").manifest);
    EXPECT_TRUE (download.succeeded) << download.error;
}

TEST (UpdateClientAgainstTheFeed, ACheckThatCannotBeTrustedOffersNothing)
{
    {
        UpdateFeed feed ({ "no-checksum" });
        ASSERT_TRUE (feed.backend.start()) << feed.backend.getLog();
        const auto client = feed.client();
        const auto check = client.checkForUpdate ("1.0.0");
        // A check can succeed without offering an update: the manifest was read, but its checksum
        // cannot be used.
        EXPECT_TRUE (check.succeeded);
        EXPECT_FALSE (check.updateAvailable) << "a placeholder checksum offers no update";
        // Called in spite of the missing offer, to show that downloadInstaller tests the checksum
        // itself and does not rely on the caller having looked at updateAvailable.
        const auto download = client.downloadInstaller (check.manifest);
        EXPECT_EQ (download.error, "Update manifest has missing, invalid, or pending SHA-256 checksum.");
        EXPECT_FALSE (client.getDownloadFolder().exists()) << "nothing was requested or written";
    }
    {
        UpdateFeed feed ({ "http-500" });
        ASSERT_TRUE (feed.backend.start()) << feed.backend.getLog();
        const auto check = feed.client().checkForUpdate ("1.0.0");
        EXPECT_FALSE (check.succeeded);
        EXPECT_EQ (check.error, "Update manifest server returned HTTP 500.");
    }

    // Neither case needs a feed. The first address is well formed, but nothing is expected to
    // listen on port 1; the second breaks the address rule and gets a message of its own.
    const std::pair<const char*, const char*> offline[] = {
        { "http://127.0.0.1:1/v1/manifest", "Unable to connect to Orvane Update Server." },
        { "http://updates.orvane.example/v1/manifest", "Update manifest URL must use https:// (or 127.0.0.1 for local tests)." },
    };

    for (const auto& [url, error] : offline)
        EXPECT_EQ (UpdateClient (url).checkForUpdate ("1.0.0").error, error) << url;
}

TEST (UpdateClientAgainstTheFeed, AManifestThatNeverEndsIsCutOffBySizeOrTime)
{
    struct Case
    {
        const char* fault;
        const char* error;
        // An upper bound for the whole check. For "trickle" it is the client's read limit plus 5
        // seconds of slack, so it follows when that constant changes.
        double mostSeconds;
    };
    // "endless" comes as fast as it is read, "trickle" slowly enough to pass curl's own low-speed rule.
    const Case cases[] = {
        { "endless", "The update manifest is larger than 256 KiB.", 10.0 },
        { "trickle", "The update manifest did not arrive within 15 seconds.", UpdateClient::manifestReadTimeoutMs / 1000.0 + 5.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        UpdateFeed feed ({ c.fault });
        ASSERT_TRUE (feed.backend.start()) << feed.backend.getLog();
        // Taken once the feed is up, so the start of the process does not count against the limit.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto check = feed.client().checkForUpdate ("1.0.0");
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        EXPECT_FALSE (check.succeeded);
        EXPECT_EQ (check.error, c.error);
        EXPECT_LT (seconds, c.mostSeconds);
    }
}

TEST (UpdateClientAgainstTheFeed, TheEnvironmentOverridesTheSettingOnlyWithAUsableAddress)
{
    const auto* name = UpdateClient::manifestUrlVariable;
    ::setenv (name, "http://localhost:1/v1/manifest", 1);
    // Plain http to localhost fails the address rule, so the address given to the constructor
    // stays in force.
    EXPECT_EQ (UpdateClient ("https://a.orvane.example/v1/manifest").getManifestUrl(), "https://a.orvane.example/v1/manifest");
    ::setenv (name, " https://b.orvane.example/v1/manifest ", 1);
    // Blanks around the variable's value are trimmed before it replaces the setting.
    EXPECT_EQ (UpdateClient ("https://a.orvane.example/v1/manifest").getManifestUrl(), "https://b.orvane.example/v1/manifest");
    ::unsetenv (name);
}

TEST (UpdateClientAgainstTheFeed, ADownloadFolderSomeoneElsePreparedIsRefused)
{
    testsupport::TempFolder temp;
    const auto elsewhere = temp.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto link = temp.getChildFile ("updates");
    // Makes "updates" a link to the folder just created. The target exists and belongs to the same
    // user, so the link itself is what the client has to refuse.
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));

    UpdateClient client ("http://127.0.0.1:1/v1/manifest");
    client.setDownloadFolder (link);
    // Version, address, checksum and size are all usable, so the download gets past those checks
    // and reaches the folder. The error text shows which step refused it.
    UpdateManifest manifest;
    manifest.version = "2.0.0";
    manifest.downloadUrl = "http://127.0.0.1:1/v1/installer";
    manifest.sha256 = goodDigest;
    manifest.sizeBytes = 1000;
    EXPECT_EQ (client.downloadInstaller (manifest).error, "Unable to create update download directory: " + link.getFullPathName());
}
