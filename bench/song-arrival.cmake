orvane_bench(
    SongArrivalBench.cpp)
