orvane_sources(
    JsonRpcClient.cpp
    OSCBridge.cpp
    OSCBridgeSend.cpp
    OscChunkStore.cpp
    PosixProcess.cpp
    PosixSocketOwner.cpp
    PythonManager.cpp)
