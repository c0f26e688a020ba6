orvane_bench(
    PackScanBench.cpp)
