orvane_tests(
    TrackDeviceStripTest.cpp)
