orvane_tests(
    MainComponentGenerationTest.cpp
    MainComponentTest.cpp
    MainComponentTestSupport.cpp)
