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
