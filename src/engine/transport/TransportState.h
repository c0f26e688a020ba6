#pragma once

namespace hxv
{
/** Where the transport stands. play passes through starting to playing, pause through pausing to
    paused, and stop through stopping (unless already stopped) to stopped. */
enum class TransportState
{
    stopped,
    starting,
    playing,
    pausing,
    paused,
    stopping
};

/** The transport runs while it is starting or playing. */
constexpr bool isRunning (TransportState state) noexcept
{
    return state == TransportState::starting || state == TransportState::playing;
}
} // namespace hxv
