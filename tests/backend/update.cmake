orvane_tests(UpdateClientTest.cpp)
