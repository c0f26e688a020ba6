orvane_sources(
    RegenerationRules.cpp)
