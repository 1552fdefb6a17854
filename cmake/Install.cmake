# What `cmake --install` puts where, and the Debian package made from it
# (`make package`). Paths follow GNUInstallDirs, so a prefix of /usr or
# /usr/local gives the places the desktop looks in.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Copyright.cmake)

set(TAVREL32_MAINTAINER "The Tavrel 32 developers <developers@tavrel32.example.org>")

install(TARGETS tavrel32 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window program, loaded by tavrel32 from its private library folder.
install(TARGETS tavrel32_window LIBRARY DESTINATION ${TAVREL32_MODULE_INSTALL_DIR})
# The desktops set over D-Bus or GIO, loaded by tavrel32 when one is chosen.
install(TARGETS tavrel32_desktops LIBRARY DESTINATION ${TAVREL32_MODULE_INSTALL_DIR})

# The files that carry the version get it from project(), so the program,
# the manual, the software centre and the package never disagree.
set(_gen ${CMAKE_BINARY_DIR}/install)
configure_file(res/org.example.Tavrel32.metainfo.xml ${_gen}/org.example.Tavrel32.metainfo.xml @ONLY)
configure_file(res/tavrel32.1 ${_gen}/tavrel32.1 @ONLY)
tavrel_write_copyright(${_gen}/copyright "${TAVREL32_MAINTAINER}")
# The manual and the changelog go compressed, as Debian keeps them; -n
# leaves the name and time out, so the same sources give the same bytes.
function(tavrel_gzip IN OUT)
  add_custom_command(OUTPUT ${OUT} COMMAND sh -c "gzip -9 -n -c \"$0\" >\"$1\"" ${IN} ${OUT}
                     DEPENDS ${IN} VERBATIM)
endfunction()
tavrel_gzip(${_gen}/tavrel32.1 ${_gen}/tavrel32.1.gz)
tavrel_gzip(${CMAKE_SOURCE_DIR}/res/debian/changelog ${_gen}/changelog.gz)
add_custom_target(tavrel32_install_files ALL DEPENDS ${_gen}/tavrel32.1.gz ${_gen}/changelog.gz)

install(FILES res/tavrel32.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(_size 16 22 32 48 64 128 256)
  install(FILES res/icons/tavrel32-${_size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
          RENAME tavrel32.png)
endforeach()
install(FILES res/icons/tavrel32.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_gen}/org.example.Tavrel32.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The list file type, so file managers open a .wpr with the program.
install(FILES res/mime/tavrel32.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${_gen}/tavrel32.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(EXISTS ${CMAKE_SOURCE_DIR}/res/help)
  # The program looks for its help pages in <prefix>/share/tavrel32/help.
  install(DIRECTORY res/help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrel32/help)
endif()
# The copyright file holds the licence and the notices of the linked
# libraries, as Debian expects; LICENSE and THIRD-PARTY-NOTICES are its
# sources.
install(FILES ${_gen}/copyright ${_gen}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVREL32_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop wallpaper changer working from lists of pictures")
# One line of the control file per line here, each within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tavrel 32 keeps lists of BMP, JPEG, GIF and PNG pictures and makes them the
desktop wallpaper one after another: on a timer, in order or at random without
repeats, and on demand through menus, the toolbar, keys, the tray and global
hot keys. Each picture has its own display mode and background colour.
It runs on GNOME, KDE Plasma, Xfce, MATE, Cinnamon, LXDE, LXQt, sway and plain
X11 window managers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Library dependencies come from what the program links (dpkg-shlibdeps);
# xdg-utils opens the help and edits pictures.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# librsvg, libavif, libjxl and libheif are loaded at run time (the first
# picture of theirs), so the linker does not name them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "xdg-utils, librsvg2-2, libavif15, libjxl0.7, libheif1")
# Wayland sessions need Qt's Wayland platform plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# Menu, icon, file-type and software-centre caches are refreshed by the
# triggers their own packages declare on these folders; ours only
# activates them, and writes nothing outside its own files.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/res/debian/triggers)
set(CPACK_STRIP_FILES ON)
include(CPack)
