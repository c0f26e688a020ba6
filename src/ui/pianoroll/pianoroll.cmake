orvane_sources(
    PianoRollComponent.cpp)
