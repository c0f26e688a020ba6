orvane_sources(
    AudioEngine.cpp
    AudioEngineAudition.cpp
    AudioEngineChains.cpp
    AudioEngineNotifications.cpp
    AudioEnginePads.cpp
    AudioEngineSlots.cpp)
