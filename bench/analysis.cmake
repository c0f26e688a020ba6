orvane_bench(
    AnalysisBench.cpp)
