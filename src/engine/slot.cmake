orvane_sources(
    SoftClip.cpp
    MasterLimiter.cpp
    TrackBusClassifier.cpp
    TrackNameRules.cpp
    TrackRoles.cpp
    DefaultSynthVoice.cpp
    SimpleSineVoice.cpp)
