# xxHash in its header-only mode (Debian's libxxhash-dev): the target dressup_xxhash gives the
# include folder of xxhash.h and links nothing.
# A cross build looks on the build machine too: the header is the same for any target.
find_path(DRESSUP_XXHASH_INCLUDE xxhash.h PATHS /usr/local/include /usr/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(dressup_xxhash INTERFACE)
if(EMSCRIPTEN)
  # A copy of the one header: the build machine's include folder must stay off the cross
  # compiler's path.
  set(copy ${CMAKE_BINARY_DIR}/host-xxhash/include)
  file(COPY ${DRESSUP_XXHASH_INCLUDE}/xxhash.h DESTINATION ${copy})
  target_include_directories(dressup_xxhash SYSTEM INTERFACE ${copy})
else()
  target_include_directories(dressup_xxhash SYSTEM INTERFACE ${DRESSUP_XXHASH_INCLUDE})
endif()
