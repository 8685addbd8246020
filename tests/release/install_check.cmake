# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and checks the layout: the program under bin/, its
# compressed manual page under share/man/man1/, the documents under share/doc/kestrel/ (the
# README the user's part of the source tree's), and that
# the installed program runs a whole dialogue and tells its version.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(path bin/kestrel share/man/man1/kestrel.1.gz share/doc/kestrel/README.md
             share/doc/kestrel/LICENSE share/doc/kestrel/CHANGELOG.md)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# The installed README is the user's part of the source tree's: the usage, keys, redirection,
# exit codes and environment, for the installed program, and none of the build and test steps.
file(READ "${PREFIX}/share/doc/kestrel/README.md" readme)
foreach(section Usage Keys "Redirected streams" "Exit codes" Environment)
  if(NOT readme MATCHES "\n## ${section}\n")
    message(FATAL_ERROR "the installed README has no section ${section}")
  endif()
endforeach()
foreach(builder "tools/test.sh" "cmake " "ctest" "./build/" "## Design")
  string(FIND "${readme}" "${builder}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "the installed README holds \"${builder}\", which is for the source tree")
  endif()
endforeach()

# The output is compared as bytes: execute_process would turn its CR LF line ends into LF.
file(WRITE "${PREFIX}/answers" "1\r\n3\r\n2\r\n")
execute_process(COMMAND "${PREFIX}/bin/kestrel" INPUT_FILE "${PREFIX}/answers"
                OUTPUT_FILE "${PREFIX}/output" RESULT_VARIABLE status)
file(READ "${PREFIX}/output" output HEX)
string(HEX "EN BUYUK DEGER = 3 \r\n" result_line)
if(NOT status EQUAL 0 OR NOT output MATCHES "${result_line}$")
  message(FATAL_ERROR "the installed program did not run: exit ${status}, output (hex): ${output}")
endif()

execute_process(COMMAND "${PREFIX}/bin/kestrel" --version OUTPUT_VARIABLE version_text
                RESULT_VARIABLE status)
string(FIND "${version_text}" "kestrel ${VERSION}\n" version_at)
if(NOT status EQUAL 0 OR NOT version_at EQUAL 0)
  message(FATAL_ERROR "the installed program's --version: exit ${status}, ${version_text}")
endif()
