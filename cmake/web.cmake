# The web page, built with emcmake (see web.sh): the show's modules with the
# page's own entry and frame-loop driver, audio start and GL layer
# (src/web/), linked by emscripten into tobuna.html, tobuna.js, tobuna.wasm
# and tobuna.data, the package of data/.

# -O2. From -O1 on, emscripten minifies the HTML page with a call that
# fails in Debian's 3.1.6 (a list passed as one argument): MINIFY_HTML=0.
# From -O2 on, the link runs its JavaScript optimiser, which needs node's
# acorn, installed by Debian under /usr/share/nodejs: the link runs with
# NODE_PATH naming it.
set(TOBUNA_WEB_OPT -O2 CACHE STRING "Optimisation level of the web build's compile and link")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
# The build type's own levels would come first and be overridden anyway.
foreach(kind C CXX EXE_LINKER)
  foreach(type RELEASE RELWITHDEBINFO MINSIZEREL DEBUG)
    set(CMAKE_${kind}_FLAGS_${type} "")
  endforeach()
endforeach()

option(TOBUNA_WERROR "Treat compiler warnings as errors" OFF)
if(TOBUNA_WERROR)
  add_compile_options(-Werror)
endif()

add_executable(tobuna ${tobuna_core_sources}
  src/web/web_main.cpp
  src/web/web_page.cpp
  src/web/web_audio.cpp
  src/gl/gl_web.cpp
  src/web/web_rand.cpp
  src/web/glibc_rand.cpp
)
set_target_properties(tobuna PROPERTIES SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# audio_start.cpp names SDL's header as SDL 1.2's own configuration gives it.
target_include_directories(tobuna PRIVATE src ${EMSCRIPTEN_SYSROOT}/include/SDL)
target_compile_options(tobuna PRIVATE ${TOBUNA_WEB_OPT})
target_link_options(tobuna PRIVATE
  ${TOBUNA_WEB_OPT}
  -sLEGACY_GL_EMULATION=1
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=0
  -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=ccall
  --shell-file ${PROJECT_SOURCE_DIR}/src/web/shell.html
  --preload-file ${PROJECT_SOURCE_DIR}/data@data
)
set_property(TARGET tobuna APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/web/shell.html)
