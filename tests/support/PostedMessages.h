#pragma once

namespace testsupport
{
/** Posts a message and runs the message loop until it is handled: whatever was posted before it has
    been handled too. For a check that something did not happen: the later sign has come instead. */
bool handlePostedMessages (int timeoutMs = 30000);
} // namespace testsupport
