orvane_bench(
    ProjectOpenBench.cpp)
