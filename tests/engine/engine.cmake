orvane_tests(
    AudioEngineTest.cpp
    SyntheticAudioDevice.cpp)
