orvane_tests(
    AsioCaptureTest.cpp
    AudioEngineInputTest.cpp
    AudioEngineMidiInputTest.cpp
    CaptureDeviceListTest.cpp
    CaptureTargetsTest.cpp
    IndependentAudioInputTest.cpp
    LoopbackCapturerTest.cpp)
