orvane_tests(
    AudioEngineTest.cpp
    EngineTestSupport.cpp
    InputTestDevices.cpp
    SlotTestRig.cpp
    SyntheticAudioDevice.cpp)
