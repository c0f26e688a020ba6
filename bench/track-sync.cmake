orvane_bench(
    TrackSyncBench.cpp)
