/*
 * Decides whether a file named by a sandbox page may enter the app. handleHandoff takes the event,
 * derives the kind from its id and passes the named path to verifySandboxHandoffFile, which
 * resolves it inside the sandbox's "handoff" folder and checks location, extension, size and
 * leading bytes in that order. A refusal ends in lastError and a report. An accepted file is
 * remembered in lastHandoffFile and goes to the callback for its kind. Events that name no file
 * are forwarded without these checks.
 */
#include "ui/browser/StudioBrowserComponent.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// Returns false so that a check can record its reason and leave in one statement; callers that
// don't want the text pass null.
bool fail (juce::String* error, const juce::String& text)
{
    if (error != nullptr)
        *error = text;

    return false;
}

fs::path toPath (const juce::File& file) { return fs::path (file.getFullPathName().toStdString()); }

juce::File toFile (const fs::path& path) { return juce::File (juce::String::fromUTF8 (path.string().c_str())); }

// By components, never by text: "/x/handoff2" is not inside "/x/handoff".
bool isInside (const fs::path& canonicalFile, const fs::path& canonicalFolder)
{
    // The comparison is purely lexical, so both paths must be canonical already. For folder
    // "/x/handoff", "/x/handoff/a.wav" gives "a.wav" and passes, while "/x/handoff2/a.wav" gives
    // "../handoff2/a.wav" and fails. The folder itself gives "." and fails too.
    const auto relative = canonicalFile.lexically_relative (canonicalFolder);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

juce::String lowerExtension (const juce::File& file) { return file.getFileExtension().toLowerCase(); }
} // namespace

bool StudioBrowserComponent::canonicalHandoffPath (const juce::File& file, juce::File& canonical)
{
    // The error_code overload reports a missing file as an error instead of throwing. On failure
    // the output argument keeps its old value, so callers must test the result.
    std::error_code error;
    const auto path = fs::canonical (toPath (file), error);

    if (error || path.empty())
        return false;

    canonical = toFile (path);
    return true;
}

// Expects a lower-case extension with its dot, as lowerExtension returns it; ".WAV" would be
// refused here.
bool StudioBrowserComponent::isAllowedHandoffExtension (const juce::String& kind, const juce::String& extension)
{
    if (kind == "audio")
        return extension == ".wav";

    if (kind == "midi")
        return extension == ".mid" || extension == ".midi";

    return false;
}

bool StudioBrowserComponent::checkHandoffFileContents (const juce::File& file, const juce::String& kind, juce::String* error)
{
    // Size is tested before the file is opened. The upper limits are inclusive: a WAV of exactly
    // 67108864 bytes (64 * 1024 * 1024) still passes.
    const auto size = file.getSize();

    if (kind == "audio")
    {
        if (size < 12)
            return fail (error, "WAV file too small (< 12 bytes)");

        if (size > 67108864)
            return fail (error, "WAV file exceeds 64 MB limit");
    }
    else if (kind == "midi")
    {
        if (size < 14)
            return fail (error, "MIDI file too small (< 14 bytes)");

        if (size > 8388608)
            return fail (error, "MIDI file exceeds 8 MB limit");
    }

    juce::FileInputStream stream (file);

    if (!stream.openedOk())
        return fail (error, "Unable to open handoff file for verification");

    // Twelve bytes reach just far enough for a WAV header: "RIFF" at 0 to 3, a length at 4 to 7
    // that is not compared, and "WAVE" at 8 to 11. The count read is tested before the memcmp, so
    // a short read is refused.
    char head[12] = {};
    const auto got = stream.read (head, (int) sizeof (head));

    if (kind == "audio")
    {
        if (got < 12 || std::memcmp (head, "RIFF", 4) != 0 || std::memcmp (head + 8, "WAVE", 4) != 0)
            return fail (error, "Invalid WAV magic bytes (expected RIFF....WAVE)");

        return true;
    }

    if (kind == "midi")
    {
        if (got < 4 || std::memcmp (head, "MThd", 4) != 0)
            return fail (error, "Invalid MIDI magic bytes (expected MThd)");

        return true;
    }

    return fail (error, "Unsupported handoff kind");
}

juce::File StudioBrowserComponent::verifySandboxHandoffFile (const juce::File& sandboxFolder, const juce::String& path,
                                                             const juce::String& kindText, juce::String* error)
{
    // Gives each refusal below the same form: the reason goes into error and the caller gets an
    // empty File.
    const auto refuse = [error] (const juce::String& text)
    {
        fail (error, text);
        return juce::File();
    };

    const auto kind = kindText.trim().toLowerCase();

    if (kind != "audio" && kind != "midi")
        return refuse ("Unsupported handoff kind: " + kind);

    // Runs on the raw path, before trimming, so a trailing newline is refused rather than quietly
    // stripped.
    for (auto p = path.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 32 || *p == 127)
            return refuse ("Control characters are not allowed in handoff path");

    const auto trimmed = path.trim();

    if (trimmed.isEmpty())
        return refuse ("Empty handoff file path");

    juce::StringArray segments;
    // Splitting on both slash kinds also catches "a\..\b". Only a whole ".." segment counts, so a
    // name such as "take..2.wav" passes.
    segments.addTokens (trimmed, "/\\", {});

    if (segments.contains (".."))
        return refuse ("Path traversal ('..') is blocked");

    if (sandboxFolder.getFullPathName().trim().isEmpty())
        return refuse ("Sandbox directory is not configured");

    const auto handoffFolder = sandboxFolder.getChildFile ("handoff");

    if (!handoffFolder.isDirectory())
        return refuse ("Sandbox handoff directory does not exist");

    juce::File canonicalFolder;

    if (!canonicalHandoffPath (handoffFolder, canonicalFolder) || !canonicalFolder.isDirectory())
        return refuse ("Failed to canonicalize sandbox handoff directory");

    const auto folderPath = toPath (canonicalFolder);
    const auto candidate = juce::File::isAbsolutePath (trimmed) ? juce::File (trimmed) : handoffFolder.getChildFile (trimmed);
    const auto candidatePath = toPath (candidate);
    std::error_code ec;

    // symlink_status looks at the link itself, not at what it points to. A link that can't be
    // resolved gets this refusal too.
    if (fs::is_symlink (fs::symlink_status (candidatePath, ec)))
    {
        auto target = fs::read_symlink (candidatePath, ec);

        // A relative target would be resolved against the working directory, so canonical is given
        // the link's own path instead and follows it from there.
        if (ec || target.empty() || !target.is_absolute())
            target = candidatePath;

        std::error_code canonicalError;
        const auto resolved = fs::canonical (target, canonicalError);

        if (canonicalError || !isInside (resolved, folderPath))
            return refuse ("Symlink escapes sandbox handoff directory");
    }

    if (!candidate.exists() || candidate.isDirectory())
        return refuse ("Handoff file does not exist: " + candidate.getFileName());

    juce::File canonicalFile;

    if (!canonicalHandoffPath (candidate, canonicalFile) || canonicalFile.getFullPathName().isEmpty()
        || canonicalFile.isDirectory())
        return refuse ("Failed to resolve canonical handoff path");

    // This covers the whole resolved path, including a linked folder in the middle of it, which
    // the test above does not see because it looks at the last component only.
    if (canonicalFile == canonicalFolder || !isInside (toPath (canonicalFile), folderPath))
        return refuse ("Handoff path escapes sandbox handoff directory");

    // Both names must fit the kind: a link "a.wav" that leads to "b.mid" is refused as audio.
    if (!isAllowedHandoffExtension (kind, lowerExtension (candidate)) || !isAllowedHandoffExtension (kind, lowerExtension (canonicalFile)))
        return refuse ((kind == "audio" ? "Blocked non-WAV extension: " : "Blocked non-MIDI extension: ")
                       + lowerExtension (canonicalFile));

    if (!checkHandoffFileContents (canonicalFile, kind, error))
        return {};

    if (error != nullptr)
        error->clear();

    // The resolved path is returned, so the caller works with the file whose contents were checked
    // and not with a link name.
    return canonicalFile;
}

void StudioBrowserComponent::handleHandoff (const juce::String& eventId, const juce::var& payload)
{
    // Any event id other than "midi_handoff" is treated as audio.
    const juce::String kind = eventId == "midi_handoff" ? "midi" : "audio";
    auto* object = payload.getDynamicObject();
    const bool namesFile = object != nullptr && (object->hasProperty ("path") || object->hasProperty ("filename"));

    if (!namesFile)
    {
        if (onSandboxEvent)
            onSandboxEvent (eventId, payload);

        report ("Sandbox handoff received: " + eventId, false);
        return;
    }

    auto path = payload.getProperty ("path", {}).toString().trim();

    // "path" wins; "filename" is used only when "path" is missing or blank.
    if (path.isEmpty())
        path = payload.getProperty ("filename", {}).toString().trim();

    juce::String refusal;
    juce::File accepted;

    if (sandboxFolder.trim().isEmpty())
        refusal = "Sandbox directory is not configured";
    else
        accepted = verifySandboxHandoffFile (juce::File (sandboxFolder), path, kind, &refusal);

    // A refusal leaves accepted as an empty File, so this one test covers both branches above.
    if (!accepted.existsAsFile())
    {
        lastError = "Blocked sandbox " + kind + " handoff: " + refusal;
        report (lastError, true);
        return;
    }

    // State is updated before the callbacks run, so a callback that reads it sees this handoff and
    // no old error.
    lastError.clear();
    lastHandoffFile = accepted;

    if (kind == "midi")
    {
        if (onSandboxMidiHandoff)
            onSandboxMidiHandoff (accepted);
    }
    else if (onSandboxAudioHandoff)
    {
        onSandboxAudioHandoff (accepted);
    }

    // The general event follows the kind's own callback and carries the page's original payload,
    // not the resolved path.
    if (onSandboxEvent)
        onSandboxEvent (eventId, payload);

    report ("Sandbox " + kind.toUpperCase() + " handoff accepted: " + accepted.getFileName(), false);
}
