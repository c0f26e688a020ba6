orvane_tests(
    SectionRepairRulesTest.cpp)
