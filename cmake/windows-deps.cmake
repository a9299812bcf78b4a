# Libraries of the Windows cross build. Debian ships no Windows builds, so
# what is header-only comes from the host, GoogleTest from its sources, and
# libjpeg from the Windows build of Qt (its copy of libjpeg-turbo).
if(NOT IS_DIRECTORY "${VIDPRUNE_WINDOWS_QT}")
  message(FATAL_ERROR "VIDPRUNE_WINDOWS_QT must name the unpacked Windows build of Qt (./dev test-windows does)")
endif()

# nlohmann-json and CLI11: only their own folders of the host's headers,
# never all of /usr/include, whose system headers would shadow the Windows ones.
set(VIDPRUNE_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${VIDPRUNE_HOST_INCLUDE})
foreach(folder nlohmann CLI)
  file(CREATE_LINK /usr/include/${folder} ${VIDPRUNE_HOST_INCLUDE}/${folder} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${VIDPRUNE_HOST_INCLUDE})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${VIDPRUNE_HOST_INCLUDE})

add_library(JPEG::JPEG STATIC IMPORTED)
set_target_properties(JPEG::JPEG PROPERTIES
  IMPORTED_LOCATION ${VIDPRUNE_WINDOWS_QT}/lib/libQt6BundledLibjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${VIDPRUNE_WINDOWS_QT}/include/QtJpeg)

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
