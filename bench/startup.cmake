orvane_bench(
    StartupBench.cpp)
# The start-up bench reads the application's window back from the display server.
target_link_libraries(orvane_bench PRIVATE X11)
