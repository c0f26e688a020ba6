orvane_tests(
    SynthUserPresetsTest.cpp
    TrackDeviceStripTest.cpp)
