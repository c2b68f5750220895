# Manual pages, compressed as Debian wants them (gzip -9n): a page committed
# as docs/NAME.1 is used as it is; otherwise help2man writes one from the
# program's --help and --version, when it is installed.
#   dvs_man_pages(PROGRAM "what it is" [PROGRAM "what it is" ...])
find_program(HELP2MAN_EXECUTABLE help2man)

function(dvs_man_pages)
  set(_pages)
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _program _name)
    set(_page ${CMAKE_CURRENT_BINARY_DIR}/man/${_program}.1)
    if(EXISTS ${PROJECT_SOURCE_DIR}/docs/${_program}.1)
      add_custom_command(OUTPUT ${_page}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/${_program}.1 ${_page}
        COMMAND gzip -9nf ${_page}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/${_program}.1
        COMMENT "Compressing the manual page of ${_program}")
    elseif(HELP2MAN_EXECUTABLE)
      # The panel is a QApplication even for --help: it needs a platform.
      add_custom_command(OUTPUT ${_page}.gz
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                ${HELP2MAN_EXECUTABLE} --no-info --name=${_name} --output=${_page} $<TARGET_FILE:${_program}>
        COMMAND gzip -9nf ${_page}
        DEPENDS ${_program}
        COMMENT "Writing the manual page of ${_program} with help2man"
        VERBATIM)
    else()
      message(STATUS "help2man not found: no manual page for ${_program}")
      continue()
    endif()
    dvs_output_folders(${_page})
    list(APPEND _pages ${_page}.gz)
  endwhile()
  add_custom_target(man_pages ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
