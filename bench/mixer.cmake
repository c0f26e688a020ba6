orvane_bench(
    MixerBench.cpp)
