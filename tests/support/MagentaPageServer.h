#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** Serves one page on the loopback address that is magenta from edge to edge, so that a grab of
    the screen shows where a web view shows it. */
class MagentaPageServer final : public juce::Thread
{
public:
    MagentaPageServer();
    ~MagentaPageServer() override;

    juce::String address() const;

    /** True for the page's colour as the screen shows it. */
    static bool isMagenta (juce::uint8 red, juce::uint8 green, juce::uint8 blue) noexcept
    {
        return red > 235 && green < 25 && blue > 235;
    }

private:
    void run() override;

    juce::StreamingSocket listener;
};
} // namespace testsupport
