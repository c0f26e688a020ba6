orvane_sources(
    BuiltInCatalogPresets.cpp
    InstrumentCatalog.cpp
    InstrumentCatalogFile.cpp
    InstrumentCatalogPacks.cpp
    InstrumentClassification.cpp
    InstrumentNameWords.cpp)
