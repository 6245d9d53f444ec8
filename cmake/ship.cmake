# Shipping the show: the screensaver mode and installed-data fallback of the
# program and its installation (programs, data, manual pages, desktop entry,
# icons, AppStream metadata, screensaver hack). The Debian packages are built
# from debian/ (./package.sh).
find_package(X11 REQUIRED)
target_sources(tobuna PRIVATE
  ${PROJECT_SOURCE_DIR}/src/shell/install_data.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/saver.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/saver_loop.cpp
  ${PROJECT_SOURCE_DIR}/src/shell/saver_rest.cpp)
target_link_libraries(tobuna PRIVATE X11::X11)

include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
