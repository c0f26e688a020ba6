orvane_sources(
    AudioEngine.cpp
    AudioEngineAudition.cpp
    AudioEngineChains.cpp
    AudioEngineDevice.cpp
    AudioEngineNotifications.cpp
    AudioEnginePads.cpp
    AudioEngineSlots.cpp)
