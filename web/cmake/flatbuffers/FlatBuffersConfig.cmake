# The build machine's FlatBuffers for a cross build: flatc runs natively, and the generated code
# needs only the headers, taken from the same installation as flatc so that their versions agree.
if(NOT TARGET flatbuffers::flatc)
  find_program(DRESSUP_HOST_FLATC flatc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  add_executable(flatbuffers::flatc IMPORTED GLOBAL)
  set_target_properties(flatbuffers::flatc PROPERTIES IMPORTED_LOCATION ${DRESSUP_HOST_FLATC})
endif()
if(NOT TARGET flatbuffers::flatbuffers)
  get_filename_component(flatc_bin ${DRESSUP_HOST_FLATC} DIRECTORY)
  find_path(DRESSUP_HOST_FLATBUFFERS_INCLUDE flatbuffers/flatbuffers.h
            PATHS ${flatc_bin}/../include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  # A copy: the build machine's include folder must stay off the cross compiler's path.
  set(copy ${CMAKE_BINARY_DIR}/host-flatbuffers/include)
  file(COPY ${DRESSUP_HOST_FLATBUFFERS_INCLUDE}/flatbuffers DESTINATION ${copy})
  add_library(flatbuffers::flatbuffers INTERFACE IMPORTED GLOBAL)
  set_target_properties(flatbuffers::flatbuffers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${copy})
endif()
set(FlatBuffers_FOUND TRUE)
