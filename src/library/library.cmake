orvane_sources(
    ExpansionInstrumentIndex.cpp
    InstrumentCatalog.cpp)
