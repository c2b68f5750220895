# The packages of a release: a Debian package on Linux, an NSIS installer on
# Windows. `cpack` in the build directory makes them.
set(CPACK_PACKAGE_NAME dvs-panel)
set(CPACK_PACKAGE_VENDOR "The DVS panel authors")
set(CPACK_PACKAGE_CONTACT "${DVS_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel of the DVS fibre-optic module")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "The host-side control panel of a DVS (distributed vibration sensing)"
    "fibre-optic module. Over a serial line it shows the module's nineteen live"
    "readings, reads and writes the four drive-current set-points, switches the"
    "four pumps and shows every frame the module sends in hexadecimal."
    "The package also holds a simulated module for trying the panel without"
    "hardware, a command-line tool and dvs-bridge, a service (a systemd unit"
    "per serial port) that publishes a module to an MQTT 5 broker.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${DVS_HOMEPAGE}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DVS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DVS_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The captions are Chinese: without a CJK font they show as boxes.
# The bridge's system user is made and removed by the maintainer scripts.
if(TARGET dvs-bridge)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
      ${CMAKE_CURRENT_LIST_DIR}/debian/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/prerm
      ${CMAKE_CURRENT_LIST_DIR}/debian/postrm ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-wqy-microhei | fonts-noto-cjk")

if(WIN32)
  set(CPACK_GENERATOR NSIS)
else()
  set(CPACK_GENERATOR DEB)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/nsis.cmake)
include(CPack)
