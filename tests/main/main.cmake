orvane_tests(
    MainComponentTest.cpp
    MainComponentTestSupport.cpp)
