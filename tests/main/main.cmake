orvane_tests(
    MainComponentTest.cpp)
