orvane_sources(
    DefaultSoundFont.cpp
    InstrumentAssignment.cpp
    AudioEngineTransport.cpp
    AudioEngineLiveRender.cpp
    AudioEngineDevice.cpp
    AudioEngineLatency.cpp
    AudioEngineOfflineRender.cpp)
