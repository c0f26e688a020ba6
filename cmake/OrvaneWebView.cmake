# orvane-webview: the WebKitGTK web view program the studio browser drives. It lies beside the
# application; tests find it in the build tree.
pkg_check_modules(ORVANE_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.0)

add_executable(orvane-webview ${CMAKE_SOURCE_DIR}/src/ui/browser/host/OrvaneWebViewMain.cpp)
target_link_libraries(orvane-webview PRIVATE PkgConfig::ORVANE_WEBKIT)
target_compile_options(orvane-webview PRIVATE -Wall -Wextra)
get_target_property(ORVANE_APP_OUTPUT_DIR Orvane RUNTIME_OUTPUT_DIRECTORY)
set_target_properties(orvane-webview PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ORVANE_APP_OUTPUT_DIR}")
add_dependencies(Orvane orvane-webview)

set_source_files_properties(${CMAKE_SOURCE_DIR}/src/ui/browser/WebKitView.cpp PROPERTIES
    COMPILE_DEFINITIONS "ORVANE_WEBVIEW_BUILD_PATH=\"$<TARGET_FILE:orvane-webview>\"")

# The page program starts no thread of its own: its threads are WebKitGTK's, whose libraries are not
# built with ThreadSanitizer, so the checks would take that library's own locking for races.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    target_compile_options(orvane-webview PRIVATE -fno-sanitize=thread)
    target_link_options(orvane-webview PRIVATE -fno-sanitize=thread)
endif()
