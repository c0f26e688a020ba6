orvane_tests(
    FakeJsonRpcServer.cpp
    JsonRpcClientTest.cpp
    PosixSocketOwnerTest.cpp)
