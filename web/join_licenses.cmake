# SPDX-License-Identifier: MIT
# Writes the site's licences file: the introduction, then each bundled part's name and licence.
#   cmake -DOUTPUT=file -DPARTS="intro|name|file|name|file..." -P join_licenses.cmake
string(REPLACE "|" ";" parts "${PARTS}")
list(POP_FRONT parts intro)
file(READ ${intro} text)
while(parts)
  list(POP_FRONT parts name file)
  file(READ ${file} licence)
  string(APPEND text "\n---- ${name} ----\n\n${licence}")
endwhile()
file(WRITE ${OUTPUT} "${text}")
