orvane_tests(
    HarmobackProcess.cpp)
