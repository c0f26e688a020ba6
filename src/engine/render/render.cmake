orvane_sources(
    LiveRender.cpp
    OfflineRender.cpp
    MasterLimiter.cpp
    MixRender.cpp
    Sends.cpp
    SoftClip.cpp)
