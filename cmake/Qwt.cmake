# Qwt has no CMake package. Where pkg-config knows it (Debian's
# libqwt-qt5-dev: module Qt5Qwt6) it comes from there; elsewhere (a Qwt build
# on Windows) from two cache variables. Either way the target is Qwt::Qwt.
set(DVS_QWT_INCLUDE_DIR "" CACHE PATH "Qwt's headers (the folder of qwt_plot.h), where pkg-config has no Qt5Qwt6")
set(DVS_QWT_LIBRARY "" CACHE FILEPATH "Qwt's import or shared library (qwt.lib, libqwt.dll.a, libqwt.so)")

if(NOT TARGET Qwt::Qwt)
  if(DVS_QWT_INCLUDE_DIR AND DVS_QWT_LIBRARY)
    add_library(Qwt::Qwt UNKNOWN IMPORTED GLOBAL)
    set_target_properties(Qwt::Qwt PROPERTIES
      IMPORTED_LOCATION ${DVS_QWT_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${DVS_QWT_INCLUDE_DIR}
      INTERFACE_LINK_LIBRARIES Qt5::Widgets)
    if(WIN32)
      # Qwt's headers export nothing unless told the library is a DLL.
      set_property(TARGET Qwt::Qwt PROPERTY INTERFACE_COMPILE_DEFINITIONS QWT_DLL)
    endif()
  else()
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(QWT QUIET IMPORTED_TARGET GLOBAL Qt5Qwt6)
    endif()
    if(TARGET PkgConfig::QWT)
      add_library(Qwt::Qwt ALIAS PkgConfig::QWT)
    endif()
  endif()
endif()
