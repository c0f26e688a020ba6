orvane_sources(
    MpcPadDeckComponent.cpp)
