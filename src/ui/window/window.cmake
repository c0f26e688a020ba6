orvane_sources(
    DarkTitleBar.cpp
    DisplayFocus.cpp
    DragHandle.cpp
    NotAvailableYet.cpp
    TextFieldFocusKeeper.cpp)
