orvane_tests(
    IntegrationConnectionTest.cpp
    StandInRig.cpp)
