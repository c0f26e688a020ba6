orvane_sources(
    AudioEngineDevice.cpp
    Device.cpp
    EngineNotices.cpp
    DeviceTeardown.cpp
    LevelMeter.cpp)
