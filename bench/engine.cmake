orvane_bench(
    EngineBench.cpp)
