orvane_tests(
    IntegrationAgentChatTest.cpp
    IntegrationConnectionTest.cpp
    IntegrationGenerationTest.cpp
    IntegrationJsonRpcTest.cpp
    IntegrationLauncherTest.cpp
    IntegrationWatchdogTest.cpp
    StandInRig.cpp)
