juce_add_gui_app(Orvane
    PRODUCT_NAME "Orvane"
    COMPANY_NAME "Orvane Audio"
    VERSION ${PROJECT_VERSION}
    NEEDS_WEB_BROWSER TRUE
    NEEDS_CURL TRUE)

target_sources(Orvane PRIVATE ${CMAKE_SOURCE_DIR}/src/app/Main.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/Main.cpp PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
target_link_libraries(Orvane PRIVATE orvane_core)

# The backend stand-in lives beside the executable, which is its working folder. It is copied
# whenever one of its files changes, not only when the application links again, and its modules
# are compiled there: an installed folder is seldom writable, and compiling them at every start
# would hold up the backend's first answer. An interpreter of another version compiles them itself.
get_target_property(ORVANE_APP_DIR Orvane RUNTIME_OUTPUT_DIRECTORY)
file(GLOB_RECURSE ORVANE_STANDIN_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/harmoback/*)
list(FILTER ORVANE_STANDIN_FILES EXCLUDE REGEX "__pycache__")
find_program(ORVANE_PYTHON3 python3)
set(ORVANE_STANDIN_COMPILE ${CMAKE_COMMAND} -E true)
if(ORVANE_PYTHON3)
    set(ORVANE_STANDIN_COMPILE ${ORVANE_PYTHON3} -m compileall -q -x "/tests/" ${ORVANE_APP_DIR}/harmoback)
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/harmoback-copied.stamp
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/harmoback ${ORVANE_APP_DIR}/harmoback
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ORVANE_APP_DIR}/harmoback/__pycache__
    COMMAND ${ORVANE_STANDIN_COMPILE}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/harmoback-copied.stamp
    DEPENDS ${ORVANE_STANDIN_FILES}
    VERBATIM)
add_custom_target(orvane_standin ALL DEPENDS ${CMAKE_BINARY_DIR}/harmoback-copied.stamp)
add_dependencies(Orvane orvane_standin)

# The VST3 scan examines each plug-in file in this helper, which lives beside the executable.
add_executable(orvane-vst3-scan ${CMAKE_SOURCE_DIR}/src/app/Vst3ScanMain.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/app/Vst3ScanMain.cpp PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
target_link_libraries(orvane-vst3-scan PRIVATE orvane_core)
add_dependencies(Orvane orvane-vst3-scan)
add_custom_command(TARGET Orvane POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orvane-vst3-scan> $<TARGET_FILE_DIR:Orvane>/
    VERBATIM)
