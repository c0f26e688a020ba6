orvane_bench(
    WindowFrameBench.cpp
    WindowServerWait.cpp
    ../tests/support/XServerAtoms.cpp)
