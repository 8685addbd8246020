# SPDX-License-Identifier: MIT
# The Windows build (the `windows` preset, cross-built with MinGW-w64): kestrel.exe on the
# windows/ layer instead of platform/, its unit tests under wine, and the zip and the installer.
target_link_libraries(kestrel_windows PUBLIC kestrel_ports)

if(BUILD_TESTING)
  # Debian ships GoogleTest for other systems as sources only: built here with the same compiler.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(tests/windows)
endif()
