orvane_sources(
    MixArea.cpp
    MixAreaLiveMix.cpp)
