# What a classroom computer gets: the program, its menu entry, its icon (made
# in tools/) and its manual page, installed with GNUInstallDirs; and the
# Debian package that carries them, whose dependencies dpkg-shlibdeps reads
# off the libraries the program links.

# cpack and cmake --install take what the build made; they do not build the
# whole tree (tests included) first. Build, then package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS calibro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/calibro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(calibro_manual ${CMAKE_CURRENT_BINARY_DIR}/calibro.1.gz)
add_custom_command(
  OUTPUT ${calibro_manual}
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/calibro.1 > ${calibro_manual}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/calibro.1
  VERBATIM)
add_custom_target(calibro_manual ALL DEPENDS ${calibro_manual})
install(FILES ${calibro_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calibro)
set(CPACK_PACKAGE_VENDOR "Calibro developers")
set(CPACK_PACKAGE_CONTACT "Calibro developers <calibro@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom drill for reading a vernier caliper")
set(CPACK_PACKAGE_DESCRIPTION
  "Students read a vernier caliper, whose vernier divides the millimetre into twentieths, \
at random openings and type the measure; each answer is checked at once and the results \
can be printed on the default printer. The drill runs in one window that emulates a \
640 x 350, 16-colour screen; all its texts are Italian.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
