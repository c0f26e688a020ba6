orvane_sources(
    JsonRpcClient.cpp
    PosixProcess.cpp
    PosixSocketOwner.cpp
    PythonManager.cpp)
