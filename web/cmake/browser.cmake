# Cross-building for the browser with emscripten (the `web` preset): the WebAssembly libraries
# that web/setup builds, and the build machine's FlatBuffers for the package schema.
set(DRESSUP_WEB_DEPS "${PROJECT_SOURCE_DIR}/build-web-deps" CACHE PATH
    "Where web/setup built the WebAssembly libraries")
set(DRESSUP_WEB_PREFIX ${DRESSUP_WEB_DEPS}/prefix)
if(NOT EXISTS ${DRESSUP_WEB_PREFIX}/.recipe)
  message(FATAL_ERROR "No WebAssembly libraries in ${DRESSUP_WEB_PREFIX}: run web/setup first")
endif()

list(APPEND CMAKE_FIND_ROOT_PATH ${DRESSUP_WEB_PREFIX})
set(SDL2_DIR ${DRESSUP_WEB_PREFIX}/lib/cmake/SDL2 CACHE PATH "" FORCE)
set(SDL2_mixer_DIR ${DRESSUP_WEB_PREFIX}/lib/cmake/SDL2_mixer CACHE PATH "" FORCE)
set(FlatBuffers_DIR ${CMAKE_CURRENT_LIST_DIR}/flatbuffers CACHE PATH "" FORCE)
# pkg-config sees the WebAssembly libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${DRESSUP_WEB_PREFIX}/lib/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

# A static-only SDL2_mixer names its target apart; the backend links the common name.
find_package(SDL2_mixer REQUIRED)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
  set_target_properties(SDL2_mixer::SDL2_mixer PROPERTIES
    INTERFACE_LINK_LIBRARIES SDL2_mixer::SDL2_mixer-static)
endif()

# No expected path throws (the loader and the services return their failures), so the program
# catches no exception: no exception instructions in the WebAssembly, and a fault that throws
# stops the game, which the page then says.
add_compile_options(-sDISABLE_EXCEPTION_CATCHING=1)
add_link_options(-sDISABLE_EXCEPTION_CATCHING=1)
