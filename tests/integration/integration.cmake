orvane_tests(
    IntegrationAgentChatTest.cpp
    IntegrationConnectionTest.cpp
    IntegrationGenerationTest.cpp
    IntegrationJsonRpcTest.cpp
    IntegrationWatchdogTest.cpp
    StandInRig.cpp)
