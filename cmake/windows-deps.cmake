# Libraries of the Windows cross build. Debian ships no Windows builds, so
# what is header-only comes from the host and GoogleTest from its sources.

# nlohmann-json: only its own folder of the host's headers, never all of
# /usr/include, whose system headers would shadow the Windows ones.
set(VIDPRUNE_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${VIDPRUNE_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${VIDPRUNE_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${VIDPRUNE_JSON_INCLUDE})

if(VIDPRUNE_TESTS)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# Wine makes its prefix on first use. Made here, once, it is ready before the
# first test program runs, and two programs never race to make it.
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT EXISTS ${CMAKE_BINARY_DIR}/wine)
  message(STATUS "Making the Wine prefix ${CMAKE_BINARY_DIR}/wine")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i OUTPUT_QUIET ERROR_QUIET)
endif()
