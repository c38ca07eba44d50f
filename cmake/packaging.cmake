# Installing as a Linux program: man pages, and a Debian package by CPack
# (scripts/deb.sh, or `make deb`).  The data files are installed by the
# subsystems that use them, into share/corvel.

install(DIRECTORY ${PROJECT_SOURCE_DIR}/man/ DESTINATION share/man/man1
        FILES_MATCHING PATTERN "*.1")

if(CORVEL_TESTS)
  # make install into a scratch prefix, then the installed tree is checked
  # and its programs run.
  add_test(NAME InstallTree.ProgramsDataAndManPages
           COMMAND sh -c "rm -rf \"$1\" && ${CMAKE_COMMAND} --install \"$2\" --prefix \"$1\" >/dev/null && \"$3\" \"$1\""
                   sh ${PROJECT_BINARY_DIR}/testtmp/install ${PROJECT_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR}/scripts/check_install.sh)
  set_tests_properties(InstallTree.ProgramsDataAndManPages PROPERTIES TIMEOUT 300)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvel)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_CONTACT "Corvel maintainers <corvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text-mode full-text indexer and search browser, pop-up notes and editor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvel is a suite of text-mode programs for Linux terminals: ixmake builds\nfull-text index databases, ixseek searches them, ixdocs and ixlex list them;\nwith a pop-up notes program, a plain-text editor and their configurators.")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
