orvane_tests(
    DefaultSoundFontTest.cpp
    EngineTestSupport.cpp
    TransportTest.cpp
    LiveRenderTest.cpp
    InstrumentAssignmentTest.cpp
    OfflineRenderTest.cpp)
