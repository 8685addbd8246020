# Installs the build into a fresh prefix and checks the layout: the program under bin/, its
# manual page under share/man/man1/, and that the installed program runs a whole dialogue.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(path bin/kestrel share/man/man1/kestrel.1)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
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
