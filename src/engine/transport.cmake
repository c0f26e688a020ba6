orvane_sources(
    DefaultSoundFont.cpp
    InstrumentAssignment.cpp
    AudioEngineTransport.cpp
    AudioEngineLiveRender.cpp
    AudioEngineLatency.cpp
    AudioEngineOfflineRender.cpp)
