# Install rules and the Debian package. A program joins with one line:
#   tavik_install_program(TARGET "one-line summary" [DESKTOP file.desktop])
# which installs it into bin/, makes its manual page from its --help and installs the desktop
# entry (with the icon) when one is given. The editors join the same way when they land.

set(TAVIK_ICON ${PROJECT_SOURCE_DIR}/dist/tavik.svg)

function(tavik_install_program target summary)
  cmake_parse_arguments(ARG "" "DESKTOP" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
            "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DOUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Manual page of ${target}" VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(ARG_DESKTOP)
    install(FILES ${ARG_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    set_property(GLOBAL PROPERTY TAVIK_HAS_DESKTOP_ENTRY ON)
  endif()
endfunction()

tavik_install_program(tavik-editor "places, edits, runs and saves Tavik scenes")
tavik_install_program(tavik-saver "plays a Tavik scene as a screensaver")
tavik_install_program(tavik-animgraph "edits the animation graphs of models (.eap)")
tavik_install_program(tavik-view "shows a model or a scene in a window, or draws it into a picture"
  DESKTOP ${PROJECT_SOURCE_DIR}/dist/tavik-view.desktop)
tavik_install_program(tavik-scene "reads, checks and rewrites Tavik scene files")
tavik_install_program(tavik-mesh "shows and imports meshes, clips and animation graphs")
tavik_install_program(tavik-pack "packs a Data folder and appends it to a program")

# The shaders, the demo scene and its media: what the programs read when nothing else is given.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tavik/Data)
install(FILES ${TAVIK_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The daemon starts its hacks from its own folder: a link there to the one program in bin/, so
# both places run the same file and find the same data.
file(RELATIVE_PATH _saver_from_hacks "${CMAKE_INSTALL_PREFIX}/${TAVIK_INSTALL_HACKDIR}"
  "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavik-saver")
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/hacklink)
file(CREATE_LINK ${_saver_from_hacks} ${PROJECT_BINARY_DIR}/hacklink/tavik-saver SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/hacklink/tavik-saver DESTINATION ${TAVIK_INSTALL_HACKDIR})
install(FILES ${PROJECT_SOURCE_DIR}/tools/xscreensaver/tavik-saver.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavik)

# cpack -G DEB (scripts/package.sh): the dependencies come from the programs' own libraries.
set(CPACK_PACKAGE_NAME tavik)
set(CPACK_PACKAGE_VENDOR "Tavik developers")
set(CPACK_PACKAGE_CONTACT "Tavik developers <tavik@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D scene engine with a screensaver and a viewer")
set(CPACK_PACKAGE_DESCRIPTION "Plays scenes of models, lights, sky, particles, paths, cameras, music
and triggers in real time with OpenGL: as an XScreenSaver hack (tavik-saver), in a viewer for
models and scenes (tavik-view), with the tools that import models and pack data.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, ffmpeg")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
include(CPack)
