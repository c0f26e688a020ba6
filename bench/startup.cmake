orvane_bench(
    StartupBench.cpp)
