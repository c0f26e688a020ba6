orvane_bench(
    FxEditorsBench.cpp)
