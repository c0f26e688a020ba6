/*
 * Saves the old value of each variable before overwriting it, and puts the values back in the
 * destructor.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
/** Sets environment variables of this process (which children inherit) and restores them. */
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment (std::vector<std::pair<std::string, juce::String>> values)
    {
        for (const auto& [name, value] : values)
        {
            const char* old = std::getenv (name.c_str());
            // Copied, because setenv may invalidate the pointer getenv returned; nullopt marks a
            // variable that was not set, as distinct from an empty one.
            saved.push_back ({ name, old != nullptr ? std::optional<std::string> (old) : std::nullopt });
            ::setenv (name.c_str(), value.toRawUTF8(), 1);
        }
    }

    ~ScopedEnvironment()
    {
        // Backwards, so that a name listed twice ends at its first saved value: for an unset A
        // given 1 then 2, this sets 1, then unsets A.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second.has_value())
                ::setenv (it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv (it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};
} // namespace testsupport
