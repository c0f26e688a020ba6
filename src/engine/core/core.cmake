orvane_sources(
    AudioEngineDevice.cpp
    AudioEngineLatency.cpp
    EngineNotices.cpp
    DeviceTeardown.cpp
    LevelMeter.cpp)
