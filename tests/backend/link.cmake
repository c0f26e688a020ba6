orvane_tests(
    ../support/FakeOscPeer.cpp
    FakeJsonRpcServer.cpp
    JsonRpcClientTest.cpp
    OSCBridgeTest.cpp
    OscChunkStoreTest.cpp
    PosixSocketOwnerTest.cpp
    PythonManagerTest.cpp)
