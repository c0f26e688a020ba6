orvane_tests(
    TonalBalanceTestSignals.cpp
    DynamicEqTest.cpp
    TonalBalanceAnalyserTest.cpp
    ReferenceProfileTest.cpp
    ReferenceProfileFilesTest.cpp)
