orvane_tests(
    AsioCaptureTest.cpp
    AudioEngineInputTest.cpp
    AudioEngineMidiInputTest.cpp
    CaptureDeviceListTest.cpp
    IndependentAudioInputTest.cpp)
