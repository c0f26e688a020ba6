orvane_sources(
    AudioEngineDevice.cpp
    AudioEngineLatency.cpp
    AudioEngineNotifications.cpp
    LevelMeter.cpp)
