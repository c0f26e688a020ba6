orvane_bench(
    EngineMemoryBench.cpp)
