orvane_bench(
    ChatCardsBench.cpp)
