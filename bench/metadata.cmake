orvane_bench(
    MetadataBench.cpp)
