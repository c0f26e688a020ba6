orvane_tests(
    RegenerationRulesTest.cpp)
