orvane_tests(
    AudioEngineNotificationsTest.cpp
    AudioEnginePadsTest.cpp
    AudioEngineRoutingTest.cpp
    LevelMeterTest.cpp
    MidiSequencePlayerTest.cpp)
