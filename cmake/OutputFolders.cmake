# dvs_output_folders(FILE...): creates, at configure time, the folder of each
# file a custom command writes. Ninja creates an output's folder itself, the
# Makefile generator (CMake's default) does not, and a tool such as lrelease
# then fails with "cannot create ...: No such file or directory".
function(dvs_output_folders)
  foreach(_file IN LISTS ARGN)
    get_filename_component(_folder "${_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_folder}")
  endforeach()
endfunction()
