orvane_sources(
    InstrumentCatalog.cpp)
