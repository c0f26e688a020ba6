orvane_bench(
    ArrangementBench.cpp)
