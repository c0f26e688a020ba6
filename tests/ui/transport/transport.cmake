orvane_tests(
    TransportComponentTest.cpp)
