orvane_bench(
    EngineFollowBench.cpp)
