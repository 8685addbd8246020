# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in a configured and built tree makes
# kestrel_<version>_<architecture>.deb there. What `cmake --install` puts under the prefix goes
# into the package under /usr, with the Debian copyright file and change log beside the docs.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME kestrel)
set(CPACK_PACKAGE_VENDOR "the Kestrel authors")
set(CPACK_PACKAGE_CONTACT "Kestrel authors <kestrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kestrel)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# What a plain install puts in place, and the Debian files, in one package.
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The first line of the control field is the summary above; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "kestrel prints a Turkish title, asks for three numbers and prints the largest
of them. Numbers are read and printed in a fixed format of seven significant
digits; answers are typed in a line editor with overwrite and insert modes.
On a terminal it writes from where it finds the cursor; with standard input
redirected, each answer is one line ended by a carriage return.")
include(CPack)
