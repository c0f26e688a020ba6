orvane_tests(
    CategoryTabBarTest.cpp
    InstrumentListComponentTest.cpp)
