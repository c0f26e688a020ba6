orvane_bench(
    EffectsBench.cpp)
