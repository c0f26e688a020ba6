#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** OSC datagram bytes written by hand, so that tests can make broken ones too. */
namespace testsupport::oscbytes
{
/** The text, its terminating zero and zero padding to a multiple of four. */
inline std::string string (const std::string& text)
{
    auto s = text;
    s.push_back ('\0');

    while (s.size() % 4 != 0)
        s.push_back ('\0');

    return s;
}

inline std::string int32 (uint32_t v)
{
    return { (char) (v >> 24), (char) (v >> 16), (char) (v >> 8), (char) v };
}

inline std::string message (const std::string& address, const std::string& types, const std::string& arguments)
{
    return string (address) + string (types) + arguments;
}

inline std::string textMessage (const std::string& address, const std::string& text)
{
    return message (address, ",s", string (text));
}

inline std::string bundle (const std::vector<std::string>& elements)
{
    auto b = string ("#bundle") + std::string (8, '\0');

    for (const auto& e : elements)
        b += int32 ((uint32_t) e.size()) + e;

    return b;
}
} // namespace testsupport::oscbytes
