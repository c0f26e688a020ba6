orvane_sources(
    FXUnit.cpp
    FxAddMenu.cpp
    FxKnobSpecs.cpp
    FxModuleCatalogue.cpp
    FxModuleIcon.cpp
    FxParameterSets.cpp
    GenreTheme.cpp)
