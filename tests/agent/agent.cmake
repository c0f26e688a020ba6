orvane_tests(
    AgentActionBatchTest.cpp)
