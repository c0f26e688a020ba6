orvane_bench(
    WindowFrameBench.cpp
    ../tests/support/XServerAtoms.cpp)
