orvane_tests(AgentRecordsTest.cpp)
