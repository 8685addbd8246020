# SPDX-License-Identifier: MIT
# Writes the page's one script: the given scripts one after another, each on lines of its own.
#   cmake -DOUTPUT=file -DPARTS="first.js;second.js..." -P join_scripts.cmake
set(text "")
foreach(part ${PARTS})
  file(READ ${part} script)
  string(APPEND text "${script}")
  if(NOT script MATCHES "\n$")
    string(APPEND text "\n")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
