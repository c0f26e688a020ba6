orvane_bench(
    AppStartBench.cpp
    StartupBench.cpp)
