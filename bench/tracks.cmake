orvane_bench(
    AudioTrackBench.cpp)
