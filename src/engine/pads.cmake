orvane_sources(
    MpcPadSettings.cpp)
