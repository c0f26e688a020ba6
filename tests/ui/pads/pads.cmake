orvane_tests(
    LiveCaptureBarTest.cpp)
