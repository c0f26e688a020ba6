orvane_sources(
    DefaultSoundFont.cpp)
