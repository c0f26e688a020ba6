orvane_bench(
    SynthBench.cpp)
