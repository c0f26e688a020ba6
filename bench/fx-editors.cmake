orvane_bench(
    FxEditorsBench.cpp
    FxKnobStepBench.cpp)
