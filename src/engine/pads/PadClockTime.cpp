/*
 * Formats times for display and picks the folder for captured samples, with no state shared
 * between the two.
 */
#include "engine/pads/PadClockTime.h"

#include <cmath>

namespace hxv
{
juce::String formatClockTime (double seconds)
{
    const double safe = std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0;
    // Round to tenths first so that 59.96 s reads 1:00.0, not 0:60.0.
    const auto tenths = (juce::int64) std::llround (safe * 10.0);
    // From here on the arithmetic is on whole numbers: 3725.04 s rounds to 37250 tenths, which is
    // 3725 s and tenth 0, and reads 1:02:05.0.
    const auto totalSeconds = tenths / 10;
    const int tenth = (int) (tenths % 10);
    const auto hours = totalSeconds / 3600;
    const int minutes = (int) ((totalSeconds / 60) % 60);
    const int secs = (int) (totalSeconds % 60);

    if (hours > 0)
        return juce::String (hours) + ":" + juce::String (minutes).paddedLeft ('0', 2) + ":"
               + juce::String (secs).paddedLeft ('0', 2) + "." + juce::String (tenth);

    return juce::String (minutes) + ":" + juce::String (secs).paddedLeft ('0', 2) + "." + juce::String (tenth);
}
} // namespace hxv

namespace hxv
{
juce::File resolveCapturedSamplesFolder (const juce::String& projectFile)
{
    const auto path = projectFile.trim();

    // A relative path counts as no saved project and falls through to the documents folder. The
    // folder is only named here, not created.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        return juce::File (path).getParentDirectory().getChildFile ("Captured Samples");

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Orvane")
        .getChildFile ("Captured Samples");
}
} // namespace hxv
