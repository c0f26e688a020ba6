orvane_sources(
    AudioEngine.cpp)
