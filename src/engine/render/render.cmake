orvane_sources(
    AudioEngineLiveRender.cpp
    OfflineRender.cpp
    MasterLimiter.cpp
    MixRender.cpp
    SoftClip.cpp)
