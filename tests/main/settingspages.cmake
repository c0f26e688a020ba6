orvane_tests(
    MainComponentAgentSettingsPagesTest.cpp)
