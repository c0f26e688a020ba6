orvane_bench(
    ShowingCheckBench.cpp
    WindowFrameBench.cpp
    WindowServerWait.cpp
    ../tests/support/XServerAtoms.cpp)
