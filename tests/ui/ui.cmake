orvane_tests(
    FXUnitTest.cpp
    FxModuleCatalogueTest.cpp)
