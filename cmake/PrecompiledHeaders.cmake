# dvs_precompile(TARGET HEADER...): precompiles the headers (the Qt modules a
# target's sources all include) once per target, so that each of its sources
# does not parse them again. On the 2-core machine this is most of the time
# a fresh build of the panel takes.
#
# Not where a compiler launcher is set: ccache can use a precompiled header
# only with sloppiness=pch_defines,time_macros, and otherwise compiles every
# source uncached; a cached build gains more from the cache. Nor in a unity
# build, which parses the headers once per batch already: there the
# precompiling cost more than it saved.
option(DVS_PCH "Precompile the Qt headers of the targets with many sources" ON)

# The headers most of the sources include, not whole modules: a precompiled
# <QtWidgets> is 270 MB, and loading it costs each source more than it saves.
set(DVS_PCH_CORE <QObject> <QString> <QByteArray> <QTimer> <QVector> <QDateTime>)
set(DVS_PCH_WIDGETS ${DVS_PCH_CORE} <QWidget> <QApplication> <QLabel> <QPushButton> <QDialog>)

function(dvs_precompile target)
  if(DVS_PCH AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND NOT CMAKE_UNITY_BUILD)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# The test programs: one source each, and each parses <QtTest> (which brings
# the whole of Qt Core) and most of them Qt Widgets' headers: without help
# that is two thirds of a fresh build's compiling. The programs that see the
# same Qt modules share one precompiled header: GCC takes a precompiled header
# only where every macro it was made with is defined alike, and QtTest's
# headers ask for QT_GUI_LIB, QT_WIDGETS_LIB and QT_NETWORK_LIB, so the
# programs are grouped by which of those their link brings in. A header made
# for a group serves only that group; three programs at least make it worth
# its making.
set(DVS_PCH_QTEST <QtTest> <QSignalSpy>)
set(DVS_PCH_QTEST_WIDGETS ${DVS_PCH_QTEST} <QApplication> <QLabel> <QPushButton> <QComboBox>
  <QSpinBox> <QMessageBox> <QLineEdit> <QTextEdit>)

# The Qt modules among Gui, Widgets and Network in TARGET's link, through the
# libraries it links (their public links; a static library's private ones
# define nothing for the program's sources). Sets OUT to them, sorted.
function(_dvs_qt_modules_seen target out)
  set(queue ${target})
  set(seen "")
  set(found "")
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt5::(Gui|Widgets|Network)$")
      list(APPEND found ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(t STREQUAL target)
      get_target_property(libs ${t} LINK_LIBRARIES)
    endif()
    foreach(lib IN LISTS libs)
      # Links made from another folder carry its marker, ::@(folder).
      if(lib AND NOT lib MATCHES "^::@" AND NOT lib MATCHES "^\\$<")
        list(APPEND queue ${lib})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES found)
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# dvs_share_test_headers(PROGRAM...): groups the test programs as above and
# gives each group of three or more one precompiled header, made by a library
# of its own (dvs_qtest_pch_<modules>) with the programs' optimisation.
function(dvs_share_test_headers)
  if(NOT DVS_PCH OR CMAKE_CXX_COMPILER_LAUNCHER)
    return()
  endif()
  set(kinds "")
  foreach(program IN LISTS ARGN)
    _dvs_qt_modules_seen(${program} modules)
    string(REPLACE ";" "_" kind "core;${modules}")
    list(APPEND kinds ${kind})
    list(APPEND _programs_${kind} ${program})
    set(_modules_${kind} ${modules})
  endforeach()
  list(REMOVE_DUPLICATES kinds)
  set(empty ${CMAKE_CURRENT_BINARY_DIR}/qtest_pch.cpp)
  file(WRITE ${empty} "// The precompiled header's own unit: nothing of its own.\n")
  foreach(kind IN LISTS kinds)
    list(LENGTH _programs_${kind} count)
    if(count LESS 3)
      continue()
    endif()
    set(donor dvs_qtest_pch_${kind})
    add_library(${donor} STATIC ${empty})
    set_target_properties(${donor} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF)
    target_compile_options(${donor} PRIVATE -O0)
    set(headers ${DVS_PCH_QTEST})
    target_link_libraries(${donor} PRIVATE Qt5::Test)
    foreach(module IN LISTS _modules_${kind})
      target_link_libraries(${donor} PRIVATE Qt5::${module})
      if(module STREQUAL "Widgets")
        set(headers ${DVS_PCH_QTEST_WIDGETS})
      endif()
    endforeach()
    target_precompile_headers(${donor} PRIVATE ${headers})
    foreach(program IN LISTS _programs_${kind})
      set_target_properties(${program} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor})
      # Its moc unit is empty (a test includes its own moc output); loading
      # the header there would cost a second for nothing.
      get_target_property(dir ${program} BINARY_DIR)
      set_source_files_properties(${dir}/${program}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${program} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
  endforeach()
endfunction()
