orvane_tests(
    PadControllerLevelsTest.cpp)
