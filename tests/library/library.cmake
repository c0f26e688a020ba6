orvane_tests(
    InstrumentCatalogFileTest.cpp
    InstrumentCatalogTest.cpp
    InstrumentCatalogThreadsTest.cpp
    InstrumentClassificationTest.cpp
    InstrumentNameWordsTest.cpp)
