orvane_tests(
    InstrumentCatalogueLoaderTest.cpp
    InstrumentLibraryChoicesTest.cpp
    InstrumentsAreaProjectLoadsTest.cpp
    InstrumentsEngineRoadTest.cpp
    TrackInstrumentLoadsTest.cpp)
