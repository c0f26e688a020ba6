orvane_sources(
    AudioEngineLiveRender.cpp
    AudioEngineOfflineRender.cpp
    MasterLimiter.cpp
    SoftClip.cpp)
