orvane_bench(
    ArrangementBench.cpp
    BenchProject.cpp)
