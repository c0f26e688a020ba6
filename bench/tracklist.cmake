orvane_bench(
    TrackListBench.cpp)
