# The desktop's view of the panel on Linux: its menu entry, its icon in the
# hicolor theme (drawn at build time by our generator) and its AppStream
# data, plus the Debian copyright file and changelog. Included from
# packaging/, where DVS_APP_ID and the release data are set.

set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_icon_sizes 48 128 256)
set(_icons ${CMAKE_CURRENT_BINARY_DIR}/icons)

add_executable(gen_app_icon ${PROJECT_SOURCE_DIR}/resources/gen/gen_app_icon.cpp)
target_link_libraries(gen_app_icon PRIVATE Qt5::Gui)
set(_icon_files ${_icons}/${DVS_APP_ID}.svg)
foreach(_size IN LISTS _icon_sizes)
  list(APPEND _icon_files ${_icons}/${_size}/${DVS_APP_ID}.png)
endforeach()
dvs_output_folders(${_icon_files})
add_custom_command(OUTPUT ${_icon_files}
  COMMAND gen_app_icon ${_icons} ${DVS_APP_ID} ${_icon_sizes}
  DEPENDS gen_app_icon
  COMMENT "Drawing the application icon")

configure_file(${_packaging}/${DVS_APP_ID}.metainfo.xml.in ${DVS_APP_ID}.metainfo.xml @ONLY)

# Debian wants its changelog compressed without a time stamp.
set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${_changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${_packaging}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog
  COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog
  DEPENDS ${_packaging}/changelog
  COMMENT "Compressing the package changelog")
add_custom_target(desktop_files ALL DEPENDS ${_icon_files} ${_changelog})

install(FILES ${_packaging}/${DVS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${DVS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_icons}/${DVS_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_size IN LISTS _icon_sizes)
  install(FILES ${_icons}/${_size}/${DVS_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
install(FILES ${_packaging}/copyright ${_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
