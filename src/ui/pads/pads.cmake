orvane_sources(
    MpcPadDeckComponent.cpp
    MpcSampleChopView.cpp)
