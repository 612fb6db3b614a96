# The Windows installer: an MSI built with wixl from calibro.wxs, which
# installs the program per machine into Program Files\Calibro with two
# Start-menu shortcuts.

find_program(CALIBRO_WIXL wixl REQUIRED) # Debian's wixl (scripts/install-dependencies --windows)

# The configured .wxs stays in the build folder, where the installer tests
# also build a later version from it to show an upgrade. wixl takes the files
# it packs relative to the .wxs: it cannot open absolute paths.
set(calibro_wxs ${CMAKE_BINARY_DIR}/calibro.wxs)
set(calibro_msi ${CMAKE_BINARY_DIR}/calibro-${PROJECT_VERSION}-x64.msi)
file(RELATIVE_PATH CALIBRO_PROGRAM_SOURCE ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/calibro.exe)
file(RELATIVE_PATH CALIBRO_ICON_SOURCE ${CMAKE_BINARY_DIR} ${CALIBRO_ICON_FILE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/calibro.wxs.in ${calibro_wxs} @ONLY)

add_custom_command(
  OUTPUT ${calibro_msi}
  COMMAND ${CALIBRO_WIXL} -a x64 -D Version=${PROJECT_VERSION} -o ${calibro_msi} ${calibro_wxs}
  DEPENDS ${calibro_wxs} calibro ${CALIBRO_ICON_FILE}
  COMMENT "Building the installer calibro-${PROJECT_VERSION}-x64.msi"
  VERBATIM)
add_custom_target(calibro_msi ALL DEPENDS ${calibro_msi})
add_dependencies(calibro_msi calibro calibro_icons)
