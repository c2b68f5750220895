# Windows: the install tree runs on a machine without Qt. After the programs
# are installed, windeployqt (from the Qt installation CMake found) copies the
# Qt libraries, platform plugin, serial-port module and compiler runtime the
# panel needs beside it, and Qwt's DLL is installed from DVS_QWT_DLL. CPack's
# NSIS installer packs that tree as it is.
get_target_property(_qmake Qt5::qmake IMPORTED_LOCATION)
get_filename_component(_qt_bin ${_qmake} DIRECTORY)
find_program(WINDEPLOYQT_EXECUTABLE windeployqt HINTS ${_qt_bin} NO_DEFAULT_PATH)
if(NOT WINDEPLOYQT_EXECUTABLE)
  message(FATAL_ERROR "windeployqt not found beside ${_qmake}")
endif()

set(DVS_QWT_DLL "" CACHE FILEPATH "qwt.dll installed beside the programs on Windows")
if(DVS_QWT_DLL)
  install(FILES ${DVS_QWT_DLL} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Qt's own translations are bundled into the program; the console programs
# need only what the panel needs.
set(_deploy_args --release --compiler-runtime --no-translations --no-system-d3d-compiler --no-opengl-sw)
install(CODE "
  set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  execute_process(COMMAND \"${WINDEPLOYQT_EXECUTABLE}\" ${_deploy_args} --dir \"\${_bin}\" \"\${_bin}/dvs-panel.exe\"
                  RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR \"windeployqt failed (\${_result})\")
  endif()
")
# MSVC's runtime DLLs beside the programs (MinGW's come through windeployqt).
if(MSVC)
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)
endif()
