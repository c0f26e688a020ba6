orvane_tests(
    IntegrationConnectionTest.cpp
    IntegrationGenerationTest.cpp
    StandInRig.cpp)
