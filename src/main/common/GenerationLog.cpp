/*
 * Finds the backend's output folder, appends generation requests to a log there and words the
 * request state for display. The search returns a folder even when none exists, so the log writer
 * checks for itself before it opens the file. Log and display share one time format.
 */
#include "main/common/GenerationLog.h"

namespace
{
constexpr int logBufferBytes = 16384;

juce::String logTimeText (juce::Time time)
{
    // Date and time with seconds, on a 12-hour clock.
    return time.toString (true, true, true, false);
}

/** Every lone line feed becomes CR LF; a CR LF pair stays one pair. */
juce::String withCrLfEndings (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 8);
    juce::juce_wchar previous = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // The check looks at the character before in the source text, so "a\nb" gains a CR and
        // "a\r\nb" stays as it is.
        if (c == '\n' && previous != '\r')
            result << '\r';

        result << juce::String::charToString (c);
        previous = c;
    }

    return result;
}
} // namespace

juce::File findBackendOutputFolderFor (const juce::File& executable)
{
    const auto executableFolder = executable.getParentDirectory();
    // For an executable in /a/b/c/d/e this is /a, so /a/output is tried first and /a/b/c/d/output
    // second.
    const auto fourUp = executableFolder.getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory();
    const auto besideFolder = executableFolder.getParentDirectory().getChildFile ("output");

    for (const auto& candidate : { fourUp.getChildFile ("output"), besideFolder })
        if (candidate.isDirectory())
            return candidate;

   #if JUCE_WINDOWS
    if (const juce::File developerFolder ("C:/dev/Ostrelle/trelvane/output"); developerFolder.isDirectory())
        return developerFolder;
   #endif

    return besideFolder;
}

juce::File findBackendOutputFolder()
{
    return findBackendOutputFolderFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}

void appendGenerateLogLine (const juce::File& folder, const juce::String& requestId, const juce::String& prompt)
{
    appendGenerateLogLine (folder, requestId, prompt, juce::Time::getCurrentTime());
}

void appendGenerateLogLine (const juce::File& folder,
                            const juce::String& requestId,
                            const juce::String& prompt,
                            juce::Time now)
{
    if (! folder.isDirectory())
        return;

    // The stream opens an existing file at its end, so earlier lines stay.
    juce::FileOutputStream out (folder.getChildFile ("juce_generate.log"), logBufferBytes);

    if (! out.openedOk())
        return;

    const auto line = logTimeText (now) + " | request_id=" + requestId + " | prompt=" + prompt + "\n";
    // The null line ending writes the text as it is. The pairs are already in place, and the final
    // line feed was converted with the rest.
    out.writeText (withCrLfEndings (line), false, false, nullptr);
    out.flush();
}

juce::String formatGenerationTrace (GenerationState state,
                                    const juce::String& requestId,
                                    juce::Time requestSent,
                                    juce::Time acknowledged,
                                    juce::Time completed)
{
    // The state's value is the index, so these texts must keep the order of GenerationState:
    // acknowledged is 2 and gives "Ack received". A new state needs its text at the same place and
    // a higher bound in the check below.
    static const char* const stateTexts[] = { "Idle", "Request sent", "Ack received", "Complete", "Cancelled", "Error" };
    const auto index = static_cast<int> (state);
    const auto stateText = juce::isPositiveAndBelow (index, 6) ? stateTexts[index] : stateTexts[0];

    juce::String timeText;

    // Idle, cancelled and failed requests match no branch, so their text ends without a time.
    if (state == GenerationState::requested)
        timeText = logTimeText (requestSent);
    else if (state == GenerationState::acknowledged)
        timeText = logTimeText (acknowledged);
    else if (state == GenerationState::completed)
        timeText = logTimeText (completed);

    auto result = "Gen: " + juce::String (stateText);
    // An id shorter than 8 characters is taken whole, and an empty one leaves out the brackets.
    const auto shortId = requestId.substring (0, 8);

    if (shortId.isNotEmpty())
        result << " (" << shortId << ")";

    if (timeText.isNotEmpty())
        result << " @ " << timeText;

    return result;
}
