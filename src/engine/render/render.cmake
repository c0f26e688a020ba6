orvane_sources(
    AudioEngineLiveRender.cpp
    AudioEngineOfflineRender.cpp
    MasterLimiter.cpp
    MixRender.cpp
    SoftClip.cpp)
