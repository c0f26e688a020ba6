orvane_tests(
    AppLookAndFeelTest.cpp
    SingleInstanceTest.cpp)
