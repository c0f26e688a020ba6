orvane_tests(
    AudioEngineInputTest.cpp
    AudioEngineMidiInputTest.cpp
    InputTestDevices.cpp
    PadControllerOutputTest.cpp)
