orvane_bench(
    SamplerBench.cpp)
