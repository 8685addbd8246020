# SPDX-License-Identifier: MIT
# The WebAssembly build (the web preset, Debian's emscripten): the program's layers compiled
# unchanged, the browser platform of src/web/ behind the ports, the module in module/ of the
# build tree (emscripten's factory kestrel.js and kestrel.wasm, which the node tests load), and
# the site in site/: index.html, the page's one script, kestrel.wasm, xterm.js and the licences
# of what is bundled. Its tests run under node (the number digests, the redirected tables, Linux against
# WebAssembly on random inputs) and in headless Chromium (label browser).

find_program(KESTREL_NODE node REQUIRED)
find_program(KESTREL_NPM npm)
set(KESTREL_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(KESTREL_MODULE_DIR ${CMAKE_BINARY_DIR}/module)
set(KESTREL_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# The layers, as on Linux but with the browser's platform; no exceptions, as there.
set(KESTREL_LAYER_OPTIONS -fno-exceptions)
add_compile_options(-include ${KESTREL_WEB_DIR}/compat/library_gaps.h)
add_library(kestrel_ports INTERFACE)
target_include_directories(kestrel_ports INTERFACE ${PROJECT_SOURCE_DIR}/src)
foreach(layer numeric terminal_encoding web console_out console_in program)
  file(GLOB layer_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${layer}/*.cpp)
  list(REMOVE_ITEM layer_sources ${PROJECT_SOURCE_DIR}/src/web/main.cpp)
  add_library(kestrel_${layer} STATIC ${layer_sources})
  target_include_directories(kestrel_${layer} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(kestrel_${layer} PRIVATE ${KESTREL_LAYER_OPTIONS})
  target_link_libraries(kestrel_${layer} PRIVATE kestrel_warnings)
endforeach()
target_link_libraries(kestrel_console_out PUBLIC kestrel_ports kestrel_numeric)
target_link_libraries(kestrel_console_in PUBLIC kestrel_console_out)
target_link_libraries(kestrel_terminal_encoding PUBLIC kestrel_ports)
target_link_libraries(kestrel_web PUBLIC kestrel_ports kestrel_terminal_encoding)
target_link_libraries(kestrel_program PUBLIC kestrel_console_in kestrel_web)
target_compile_definitions(kestrel_program PRIVATE KESTREL_VERSION="${PROJECT_VERSION}")

# The module: kestrel.js (a factory, createKestrelModule) and kestrel.wasm. The key read and the
# pause are asynchronous imports (Asyncify): the dialogue waits without holding the page, and
# the page needs no special headers.
add_executable(kestrel_wasm src/web/main.cpp)
set_target_properties(kestrel_wasm PROPERTIES OUTPUT_NAME kestrel SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${KESTREL_MODULE_DIR})
target_compile_options(kestrel_wasm PRIVATE ${KESTREL_LAYER_OPTIONS})
target_link_libraries(kestrel_wasm PRIVATE kestrel_program kestrel_warnings)
target_link_options(kestrel_wasm PRIVATE
  -sASYNCIFY -sMODULARIZE=1 -sEXPORT_NAME=createKestrelModule -sENVIRONMENT=web,worker
  -sEXPORTED_RUNTIME_METHODS=ccall -sINITIAL_MEMORY=1048576 -sTOTAL_STACK=262144
  -sFILESYSTEM=0)

# ---- The site ------------------------------------------------------------------------------
# xterm.js from the npm registry, as pinned by web/package-lock.json, fetched into the build
# tree (with the browser tests' driver) and copied into the site: nothing is loaded from
# elsewhere at run time.
if(NOT KESTREL_NPM)
  message(FATAL_ERROR "the web build needs npm (apt-get install npm)")
endif()
set(KESTREL_NPM_DIR ${CMAKE_BINARY_DIR}/npm)
set(KESTREL_NPM_STAMP ${KESTREL_NPM_DIR}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${KESTREL_NPM_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTREL_NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${KESTREL_WEB_DIR}/package.json ${KESTREL_WEB_DIR}/package-lock.json
          ${KESTREL_NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E chdir ${KESTREL_NPM_DIR} ${KESTREL_NPM} ci --no-audit --no-fund
          --loglevel=error
  DEPENDS ${KESTREL_WEB_DIR}/package.json ${KESTREL_WEB_DIR}/package-lock.json
  COMMENT "npm ci: xterm.js and the browser tests' driver" VERBATIM)
set(KESTREL_XTERM ${KESTREL_NPM_DIR}/node_modules/@xterm/xterm)

# The page's scripts go out as one file, site/kestrel.js: the host of a run, emscripten's
# factory and the page, in that order. A page of fewer files starts sooner: with the
# stylesheets, xterm.js and the module, the page asks for five files, which a browser fetches at
# once over its six connections to a server.
set(KESTREL_PAGE_SCRIPTS ${KESTREL_WEB_DIR}/kestrel_host.js ${KESTREL_MODULE_DIR}/kestrel.js
    ${KESTREL_WEB_DIR}/page/page.js)
add_custom_command(OUTPUT ${KESTREL_SITE_DIR}/kestrel.js ${KESTREL_SITE_DIR}/kestrel.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTREL_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KESTREL_SITE_DIR}/kestrel.js "-DPARTS=${KESTREL_PAGE_SCRIPTS}"
          -P ${KESTREL_WEB_DIR}/join_scripts.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${KESTREL_MODULE_DIR}/kestrel.wasm ${KESTREL_SITE_DIR}
  DEPENDS ${KESTREL_PAGE_SCRIPTS} kestrel_wasm ${KESTREL_WEB_DIR}/join_scripts.cmake
  COMMENT "The page's script in ${KESTREL_SITE_DIR}" VERBATIM)

set(KESTREL_PAGE_FILES ${KESTREL_WEB_DIR}/page/index.html ${KESTREL_WEB_DIR}/page/page.css)
set(KESTREL_SITE_FILES ${KESTREL_SITE_DIR}/kestrel.js ${KESTREL_SITE_DIR}/kestrel.wasm)
foreach(file ${KESTREL_PAGE_FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND KESTREL_SITE_FILES ${KESTREL_SITE_DIR}/${name})
endforeach()
add_custom_command(OUTPUT ${KESTREL_SITE_DIR}/index.html ${KESTREL_SITE_DIR}/page.css
                          ${KESTREL_SITE_DIR}/xterm.js ${KESTREL_SITE_DIR}/xterm.css
                          ${KESTREL_SITE_DIR}/licenses.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KESTREL_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${KESTREL_PAGE_FILES} ${KESTREL_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${KESTREL_XTERM}/lib/xterm.js ${KESTREL_XTERM}/css/xterm.css
          ${KESTREL_SITE_DIR}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KESTREL_SITE_DIR}/licenses.txt
          "-DPARTS=${KESTREL_WEB_DIR}/licenses_intro.txt|kestrel|${PROJECT_SOURCE_DIR}/LICENSE|xterm.js|${KESTREL_XTERM}/LICENSE|musl libc|/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT"
          -P ${KESTREL_WEB_DIR}/join_licenses.cmake
  DEPENDS ${KESTREL_PAGE_FILES} ${KESTREL_NPM_STAMP} ${KESTREL_WEB_DIR}/licenses_intro.txt
          ${KESTREL_WEB_DIR}/join_licenses.cmake
  COMMENT "The site in ${KESTREL_SITE_DIR}" VERBATIM)
add_custom_target(kestrel_site ALL DEPENDS ${KESTREL_SITE_FILES} ${KESTREL_SITE_DIR}/xterm.js
                                           ${KESTREL_SITE_DIR}/licenses.txt)
add_dependencies(kestrel_site kestrel_wasm)

# ---- Tests --------------------------------------------------------------------------------
if(NOT BUILD_TESTING)
  return()
endif()

# GoogleTest from Debian's sources, built for WebAssembly (no threads).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The number tests, with the digests recorded on x86-64: the same bits in WebAssembly.
file(GLOB KESTREL_NUMERIC_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/numeric/*.cpp)
add_executable(kestrel_numeric_tests ${KESTREL_NUMERIC_TESTS}
  ${PROJECT_SOURCE_DIR}/tests/support/conversion_model.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/exact_rounding.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/number_format_sweep.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/x87_number_format.cpp)
target_include_directories(kestrel_numeric_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kestrel_numeric_tests PRIVATE kestrel_numeric kestrel_warnings gtest_main)
target_link_options(kestrel_numeric_tests PRIVATE -sENVIRONMENT=node -sINITIAL_MEMORY=67108864
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 --pre-js ${KESTREL_WEB_DIR}/node_loader.js)
add_test(NAME wasm_number_tests COMMAND ${KESTREL_NODE} $<TARGET_FILE:kestrel_numeric_tests>)
set_tests_properties(wasm_number_tests PROPERTIES LABELS wasm)

# The number format over all 2^32 patterns (label exhaustive, left out of the web preset's run).
add_executable(kestrel_numeric_exhaustive_tests
  ${PROJECT_SOURCE_DIR}/tests/exhaustive/number_format_exhaustive.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/number_format_sweep.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/x87_number_format.cpp)
target_include_directories(kestrel_numeric_exhaustive_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kestrel_numeric_exhaustive_tests PRIVATE kestrel_numeric kestrel_warnings
                      gtest_main)
target_link_options(kestrel_numeric_exhaustive_tests PRIVATE -sENVIRONMENT=node
  -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  --pre-js ${KESTREL_WEB_DIR}/node_loader.js)
add_test(NAME wasm_number_format_exhaustive
         COMMAND ${KESTREL_NODE} $<TARGET_FILE:kestrel_numeric_exhaustive_tests>)
set_tests_properties(wasm_number_format_exhaustive PROPERTIES LABELS exhaustive TIMEOUT 3600)

# The Linux build beside this one, for the tests that compare with it.
set(KESTREL_LINUX_TREE ${PROJECT_SOURCE_DIR}/build-release CACHE PATH
    "The Linux build tree the WebAssembly build is compared with")
configure_file(${KESTREL_WEB_DIR}/kestrel-node.in ${CMAKE_BINARY_DIR}/kestrel-node @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
               WORLD_READ WORLD_EXECUTE)
set(KESTREL_WITH_LINUX ${PROJECT_SOURCE_DIR}/tests/web/with_linux_tree.sh)

# The whole-run tables of the end-to-end tests (Linux's test binary) with the WebAssembly build
# as the program: the same bytes and exit codes from files and pipes.
set(KESTREL_E2E_BINARY ${KESTREL_LINUX_TREE}/tests/kestrel_e2e_tests)
add_test(NAME wasm_redirected_tables
         COMMAND ${KESTREL_WITH_LINUX} ${KESTREL_E2E_BINARY} ${KESTREL_E2E_BINARY}
                 --gtest_filter=Redirected/Dialogue.*:Environment/StartupNotice.*:RedirectedEditing.*)
set_tests_properties(wasm_redirected_tables PROPERTIES LABELS wasm SKIP_RETURN_CODE 77
                     ENVIRONMENT KESTREL_PROGRAM_UNDER_TEST=${CMAKE_BINARY_DIR}/kestrel-node)

# 10,000 random redirected inputs, the Linux binary against the WebAssembly build.
add_test(NAME wasm_random_inputs_match_linux
         COMMAND ${KESTREL_WITH_LINUX} ${KESTREL_LINUX_TREE}/kestrel ${KESTREL_NODE}
                 ${PROJECT_SOURCE_DIR}/tests/web/random_compare.js ${KESTREL_MODULE_DIR}
                 ${KESTREL_LINUX_TREE}/kestrel 10000)
set_tests_properties(wasm_random_inputs_match_linux PROPERTIES LABELS wasm SKIP_RETURN_CODE 77)

# The shared terminal scenarios in the page, in headless Chromium (label browser); a screenshot
# of each final screen goes to browser-screenshots/. Skipped with the reason without Chromium.
add_test(NAME browser_scenarios
         COMMAND ${KESTREL_NODE} ${PROJECT_SOURCE_DIR}/tests/browser/run_scenarios.js
                 ${KESTREL_SITE_DIR} ${PROJECT_SOURCE_DIR}/tests/terminal/scenarios.txt
                 ${CMAKE_BINARY_DIR}/browser-screenshots)
set_tests_properties(browser_scenarios PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 900)

# The page around the terminal: status line, Run again, NO87, Answers from a file against the
# Linux binary, focus, screen reader mode, no foreign requests, the site's size (label browser).
add_test(NAME browser_page
         COMMAND ${KESTREL_WITH_LINUX} ${KESTREL_LINUX_TREE}/kestrel ${KESTREL_NODE}
                 ${PROJECT_SOURCE_DIR}/tests/browser/page_test.js ${KESTREL_SITE_DIR}
                 ${KESTREL_LINUX_TREE}/kestrel ${CMAKE_BINARY_DIR}/browser-screenshots)
set_tests_properties(browser_page PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 300)
