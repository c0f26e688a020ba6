#pragma once

#include "ui/browser/WebKitProcess.h"

#include <vector>

namespace testsupport
{
/** While it lives, every web view runs the real orvane-webview program, and the test can reach the
    processes of the views that exist. The fake web view comes back when it goes. */
class RealWebViews
{
public:
    RealWebViews();
    ~RealWebViews();

    /** False when the program is not built or there is no display. */
    static bool available();

    /** The views' processes that live now, oldest first. */
    static std::vector<WebKitProcess*> processes();

    /** The evaluation's answer, or "<failed>" / "<no view>", run through the message loop. */
    static juce::var evaluate (WebKitView* view, const juce::String& script, int timeoutMs = 30000);

    JUCE_DECLARE_NON_COPYABLE (RealWebViews)
};
} // namespace testsupport
