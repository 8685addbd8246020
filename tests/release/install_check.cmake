# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and checks the layout: the program under bin/, its
# compressed manual page under share/man/man1/, the documents under share/doc/kestrel/, and that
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
# The Debian files belong to the package only.
if(EXISTS "${PREFIX}/share/doc/kestrel/copyright")
  message(FATAL_ERROR "the Debian copyright file was installed outside the package")
endif()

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
if(NOT status EQUAL 0 OR NOT version_text MATCHES "^kestrel ${VERSION}\n")
  message(FATAL_ERROR "the installed program's --version: exit ${status}, ${version_text}")
endif()
