# SPDX-License-Identifier: MIT
# The Windows build (the `windows` preset, cross-built with MinGW-w64): kestrel.exe on the
# windows/ layer instead of platform/, its unit tests under wine, and the zip and the installer.

# One kestrel.exe that needs no library beyond Windows' own: the C++ run-time, the compiler's
# support code and the threads library linked in; a console program for 64-bit Windows 10.
target_link_options(kestrel PRIVATE -static -Wl,--subsystem,console)
install(TARGETS kestrel RUNTIME DESTINATION .)

if(BUILD_TESTING)
  # Debian ships GoogleTest for other systems as sources only: built here with the same compiler.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(tests/windows)
endif()

# ---- The zip and the installer (cpack --preset windows) ---------------------------------------
# The texts as Windows editors show them: with carriage returns before the line feeds.
set(KESTREL_WINDOWS_TEXTS "")
foreach(text README.md:README.md LICENSE:LICENSE.txt CHANGELOG.md:CHANGELOG.md)
  string(REPLACE ":" ";" names ${text})
  list(GET names 0 source)
  list(GET names 1 target)
  file(READ ${PROJECT_SOURCE_DIR}/${source} content)
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${PROJECT_BINARY_DIR}/windows-texts/${target} "${content}")
  list(APPEND KESTREL_WINDOWS_TEXTS ${PROJECT_BINARY_DIR}/windows-texts/${target})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
endforeach()
install(FILES ${KESTREL_WINDOWS_TEXTS} DESTINATION .)

set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VENDOR "the Kestrel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME kestrel-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY kestrel)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The installer's script is our own (packaging/windows/NSIS.template.in), found by its name.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
include(CPack)
