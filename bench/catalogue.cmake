orvane_bench(
    CatalogueBench.cpp)
