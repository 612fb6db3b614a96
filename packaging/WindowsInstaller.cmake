# The Windows installer: an MSI built with wixl from calibro.wxs, which
# installs the program per machine into Program Files\Calibro with two
# Start-menu shortcuts.
