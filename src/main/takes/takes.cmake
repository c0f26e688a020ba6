orvane_sources(
    TakesArea.cpp
    TakesAreaExports.cpp
    TakesAreaGeneratedTakes.cpp
    TakesAreaLanes.cpp
    TakeTrackNames.cpp)
