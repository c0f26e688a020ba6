orvane_sources(
    AudioEngineDevice.cpp
    AudioEngineLatency.cpp
    AudioEngineNotifications.cpp
    DeviceTeardown.cpp
    LevelMeter.cpp)
