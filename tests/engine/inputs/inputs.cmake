orvane_tests(
    AudioEngineInputTest.cpp
    AudioEngineMidiInputTest.cpp)
