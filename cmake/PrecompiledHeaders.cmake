# Precompiled Qt headers, where GCC builds without a compiler launcher
# (ccache can use a precompiled header only with
# sloppiness=pch_defines,time_macros, and otherwise compiles every source
# uncached; a cached build gains more from the cache).
#
# GCC takes a precompiled header only in a unit compiled with the same
# options and in which every macro the header was made with is defined alike;
# macros the unit defines beside them do no harm unless the headers ask for
# them. CMake passes -Winvalid-pch, so under -Werror a refused header fails
# the build instead of costing its time silently.
option(DVS_PCH "Precompile the Qt headers the libraries, programs and tests share" ON)

# The headers most of the sources include, not whole modules: a precompiled
# <QtWidgets> is 270 MB, and loading it costs a unit more than it saves.
set(DVS_PCH_CORE <QObject> <QString> <QByteArray> <QTimer> <QVector> <QDateTime>)
set(DVS_PCH_WIDGETS ${DVS_PCH_CORE} <QWidget> <QApplication> <QLabel> <QPushButton> <QDialog>)

function(_dvs_pch_wanted out)
  if(DVS_PCH AND NOT CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# A unit that loads a precompiled header and has nothing of its own pays for
# the loading alone: AUTOMOC's unit of a target whose sources include their
# own moc output is such a unit.
function(_dvs_skip_pch_in_moc_unit target)
  get_target_property(automoc ${target} AUTOMOC)
  if(automoc)
    get_target_property(dir ${target} BINARY_DIR)
    set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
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

# The Qt modules among Core, Gui, Widgets and Network in TARGET's link, through the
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
    if(t MATCHES "^Qt5::(Core|Gui|Widgets|Network)$")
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
  _dvs_pch_wanted(wanted)
  if(NOT wanted)
    return()
  endif()
  set(kinds "")
  foreach(program IN LISTS ARGN)
    _dvs_qt_modules_seen(${program} modules)
    list(REMOVE_ITEM modules Core)
    string(REPLACE ";" "_" kind "core;${modules}")
    list(APPEND kinds ${kind})
    list(APPEND _programs_${kind} ${program})
    set(_modules_${kind} ${modules})
  endforeach()
  list(REMOVE_DUPLICATES kinds)
  foreach(kind IN LISTS kinds)
    list(LENGTH _programs_${kind} count)
    if(count LESS 3)
      continue()
    endif()
    set(donor dvs_qtest_pch_${kind})
    if("Widgets" IN_LIST _modules_${kind})
      _dvs_pch_donor(${donor} ${DVS_PCH_QTEST_WIDGETS})
    else()
      _dvs_pch_donor(${donor} ${DVS_PCH_QTEST})
    endif()
    target_compile_options(${donor} PRIVATE -O0)
    list(TRANSFORM _modules_${kind} PREPEND Qt5:: OUTPUT_VARIABLE modules)
    target_link_libraries(${donor} PRIVATE Qt5::Test ${modules})
    foreach(program IN LISTS _programs_${kind})
      _dvs_load_pch(${program} ${donor})
    endforeach()
  endforeach()
endfunction()

# A library that only makes a precompiled header of HEADERS for other
# targets to load, from one empty unit of its own.
function(_dvs_pch_donor name)
  set(empty ${CMAKE_BINARY_DIR}/dvs_pch_donor.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// A precompiled header's own unit: nothing of its own.\n")
  add_library(${name} STATIC ${empty})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF AUTOUIC OFF)
  target_precompile_headers(${name} PRIVATE ${ARGN})
endfunction()

# TARGET loads DONOR's precompiled header.
function(_dvs_load_pch target donor)
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${donor})
  _dvs_skip_pch_in_moc_unit(${target})
endfunction()

# The C++ targets in DIR and the folders below it.
function(_dvs_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _dvs_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# dvs_share_qt_headers(): every library and program compiled with the build's
# own options that uses Qt (the tests have theirs, and a target compiled
# otherwise, such as the bundle's generator at -O0, parses as before) loads a
# precompiled set of the Qt headers most sources include, instead of parsing
# them once per unit: about a third of a unit of the panel. Two sets: the
# Qt Core headers for targets without Widgets, and those with the Widgets
# headers for the rest. A target without Widgets must not see them: the
# sanitizer build's checks would make it refer to Widgets' classes that it
# does not link.
function(dvs_share_qt_headers)
  _dvs_pch_wanted(wanted)
  if(NOT wanted)
    return()
  endif()
  _dvs_pch_donor(dvs_pch_qt_core ${DVS_PCH_CORE})
  target_link_libraries(dvs_pch_qt_core PRIVATE Qt5::Core)
  _dvs_pch_donor(dvs_pch_qt_widgets ${DVS_PCH_WIDGETS})
  target_link_libraries(dvs_pch_qt_widgets PRIVATE Qt5::Widgets)

  _dvs_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(t MATCHES "^dvs_pch_qt_" OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(own OR reused OR "-O0" IN_LIST options)
      continue()
    endif()
    _dvs_qt_modules_seen(${t} modules)
    if("Widgets" IN_LIST modules)
      _dvs_load_pch(${t} dvs_pch_qt_widgets)
    elseif("Core" IN_LIST modules)
      _dvs_load_pch(${t} dvs_pch_qt_core)
    endif()
  endforeach()
endfunction()
