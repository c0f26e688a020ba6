orvane_tests(
    FXUnitTest.cpp)
