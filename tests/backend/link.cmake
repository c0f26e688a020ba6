orvane_tests(
    ../support/FakeOscPeer.cpp
    FakeJsonRpcServer.cpp
    JsonRpcClientTest.cpp
    PosixSocketOwnerTest.cpp
    PythonManagerTest.cpp)
