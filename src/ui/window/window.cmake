orvane_sources(
    DarkTitleBar.cpp
    DragHandle.cpp
    NotAvailableYet.cpp)
