orvane_tests(
    FxModuleCatalogueTest.cpp)
