orvane_tests(
    IntegrationConnectionTest.cpp
    IntegrationGenerationTest.cpp
    IntegrationWatchdogTest.cpp
    StandInRig.cpp)
