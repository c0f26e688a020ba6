orvane_bench(
    StudioFilesBench.cpp)
