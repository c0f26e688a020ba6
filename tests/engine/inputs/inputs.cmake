orvane_tests(
    AsioCaptureTest.cpp
    AudioInputsTest.cpp
    AudioEngineMidiInputTest.cpp
    CaptureDeviceListTest.cpp
    CaptureTargetsTest.cpp
    IndependentAudioInputTest.cpp
    LoopbackCapturerTest.cpp)
