# The Windows installer (cpack -G NSIS on Windows): the programs with the Qt
# and Qwt libraries that the install step's windeployqt put beside them
# (cmake/WinDeploy.cmake), a start-menu entry and an uninstaller.
# CMake's installer template writes an ANSI script, so the texts shown by the
# installer are kept to ASCII; the program's own window stays Chinese.
set(CPACK_PACKAGE_INSTALL_DIRECTORY "DVS Panel")
set(CPACK_NSIS_PACKAGE_NAME "DVS Control Panel ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "DVS Control Panel")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_EXECUTABLES dvs-panel "DVS Control Panel")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
set(CPACK_NSIS_INSTALLED_ICON_NAME ${CMAKE_INSTALL_BINDIR}/dvs-panel.exe)
set(CPACK_NSIS_URL_INFO_ABOUT "${DVS_HOMEPAGE}")
set(CPACK_NSIS_HELP_LINK "${DVS_SUPPORT_URL}")
set(CPACK_NSIS_CONTACT "${DVS_PACKAGE_MAINTAINER}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
