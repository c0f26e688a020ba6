#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** A time as m:ss.t, or h:mm:ss.t from an hour on; negative or non-finite times read as 0. */
juce::String formatClockTime (double seconds);
} // namespace hxv

namespace hxv
{
/** Where live takes are written: "Captured Samples" beside a saved project, else in the user's
    documents under "Orvane". */
juce::File resolveCapturedSamplesFolder (const juce::String& projectFile);
} // namespace hxv
