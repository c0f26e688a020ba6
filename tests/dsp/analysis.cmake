orvane_tests(
    AudioFileChecksTest.cpp
    TonalBalanceTestSignals.cpp
    DynamicEqTest.cpp
    TonalBalanceAnalyserTest.cpp
    ReferenceProfileTest.cpp
    ReferenceProfileFilesTest.cpp)
