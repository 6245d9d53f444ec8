# cmake --install BUILD [--prefix P] (DESTDIR honoured), in the layout of the
# Debian package (debian/): the show in games/ with its data in
# share/games/tobuna/, as the FHS places games and their static data; the
# tools in bin/; manual pages, the desktop entry with its icons, the AppStream
# metadata, and the screensaver hack with its settings file.
include(GNUInstallDirs)

set(TOBUNA_INSTALL_GAMESDIR games)
set(TOBUNA_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATADIR}/games/tobuna)
set(ship_dir ${CMAKE_BINARY_DIR}/ship)
file(MAKE_DIRECTORY ${ship_dir})

# Icons in the hicolor theme's sizes, drawn from the mouse model.
set(tobuna_icon_sizes 16 32 48 64 128 256)
set(tobuna_icons)
foreach(size ${tobuna_icon_sizes})
  set(icon ${ship_dir}/icons/${size}x${size}/tobuna.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ship_dir}/icons/${size}x${size}
    COMMAND tobuna-model render ${PROJECT_SOURCE_DIR}/data/hiiri.dump ${icon}
            --size ${size}x${size} --yaw 120 --pitch 50
    DEPENDS tobuna-model ${PROJECT_SOURCE_DIR}/data/hiiri.dump
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  list(APPEND tobuna_icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages, compressed as Debian installs them (no name or time stamp).
set(tobuna_man_pages tobuna.6 tobuna-model.1 tobuna-song.1 tobuna-capture.1 tobuna-capture-parallel.1)
set(tobuna_man_gz)
foreach(page ${tobuna_man_pages})
  string(REGEX REPLACE ".*\\." "" section ${page})
  add_custom_command(
    OUTPUT ${ship_dir}/${page}.gz
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/dist/man/${page} ${ship_dir}/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/man/${page}
    VERBATIM)
  list(APPEND tobuna_man_gz ${ship_dir}/${page}.gz)
  install(FILES ${ship_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The change log, compressed likewise: the Debian package's, which is the
# project's (the package installs it itself).
add_custom_command(
  OUTPUT ${ship_dir}/changelog.gz
  COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${PROJECT_SOURCE_DIR}/debian/changelog ${ship_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
  VERBATIM)

# cmake --build BUILD --target ship: everything the installation needs.
add_custom_target(ship ALL DEPENDS ${tobuna_icons} ${tobuna_man_gz} ${ship_dir}/changelog.gz)
add_dependencies(ship tobuna tobuna-model tobuna-song tobuna-capture)

install(TARGETS tobuna RUNTIME DESTINATION ${TOBUNA_INSTALL_GAMESDIR})
install(TARGETS tobuna-model tobuna-song tobuna-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The long capture in parts, by the name of the tools it drives.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/capture-parallel.sh DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME tobuna-capture-parallel)
install(FILES
  ${PROJECT_SOURCE_DIR}/data/hiiri.dump
  ${PROJECT_SOURCE_DIR}/data/fontti.dump
  ${PROJECT_SOURCE_DIR}/data/jalkapallo2.dump
  ${PROJECT_SOURCE_DIR}/data/keilapallo.dump
  ${PROJECT_SOURCE_DIR}/data/kube.dump
  ${PROJECT_SOURCE_DIR}/data/rantapallo.dump
  ${PROJECT_SOURCE_DIR}/data/tennari.dump
  ${PROJECT_SOURCE_DIR}/data/hiiri.txt
  DESTINATION ${TOBUNA_INSTALL_GAMEDATADIR}/data)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tobuna.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/org.example.tobuna.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/dist/tobuna.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${ship_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The hack where xscreensaver looks for hacks: a relative link to the
# program, which finds its data through the link.
install(CODE "
  set(hack_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  file(MAKE_DIRECTORY \"\${hack_dir}\")
  file(CREATE_LINK ../../${TOBUNA_INSTALL_GAMESDIR}/tobuna \"\${hack_dir}/tobuna\" SYMBOLIC)
  message(STATUS \"Installing: \${hack_dir}/tobuna -> ../../${TOBUNA_INSTALL_GAMESDIR}/tobuna\")
")
