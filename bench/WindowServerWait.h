#pragma once

namespace juce
{
class ComponentPeer;
}

namespace bench
{
/** Waits (up to a second) until the display server has taken the window's last frame, so that the
    next paint is done at once rather than deferred to a later timer callback. */
void waitForServerToTakeLastFrame (juce::ComponentPeer& peer);
} // namespace bench
