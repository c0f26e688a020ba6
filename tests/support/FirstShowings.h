#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace testsupport
{
/** Hears, through a connection of its own, where each window the application puts on the root is
    as it first shows: mapped there, or taken into a window manager's frame. A window shown at a
    passing size or place (the framework's first one) is seen so however fast it moves on. Make it
    before the window. Xlib stays in the source file: its macros clash with the framework's and
    the test framework's names. */
class FirstShowings
{
public:
    FirstShowings();
    ~FirstShowings();

    bool isAvailable() const noexcept;

    /** The window's place and size, in the display's pixels, as it first showed; none until it has. */
    std::optional<juce::Rectangle<int>> of (unsigned long window);

    /** Every window made since this listened and heard showing so far, in the order they showed,
        each as it first showed (a manager's own windows made before are left out). */
    std::vector<std::pair<unsigned long, juce::Rectangle<int>>> all();

private:
    void readHeard();

    struct Calls;
    std::unique_ptr<Calls> calls;
};
} // namespace testsupport
