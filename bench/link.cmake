orvane_bench(OSCBridgeBench.cpp)
