#pragma once

namespace testsupport
{
/** True when a window manager runs on the test's display (it names its check window on the root). */
bool displayHasWindowManager();
} // namespace testsupport
