orvane_tests(
    InstrumentCatalogueLoaderTest.cpp
    InstrumentLibraryChoicesTest.cpp
    InstrumentsAreaProjectLoadsTest.cpp
    TrackInstrumentLoadsTest.cpp)
