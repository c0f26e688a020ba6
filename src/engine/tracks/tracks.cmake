orvane_sources(
    AudioEngineChains.cpp
    AudioTrackEngine.cpp
    TrackBusClassifier.cpp
    TrackNameRules.cpp
    TrackRoles.cpp)
