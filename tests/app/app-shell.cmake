orvane_tests(
    AppLookAndFeelTest.cpp)
