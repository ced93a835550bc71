# Packs assets/ as the build does and compares both packages' SHA-256 with the committed ones, so
# that any change to the packed bytes is seen and made on purpose.
#   cmake -D PACK=<pack> -D VERSIONS=<packed_art_versions> -D ASSETS=<assets> -D HASHES=<file>
#         -D WORK=<scratch folder> [-D UPDATE=ON] -P packed_art_hashes.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var PACK VERSIONS ASSETS HASHES WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${PACK} --assets ${ASSETS} --out-scene ${WORK}/scene.pak --out ${WORK}/Appli.pak
          --contract ${ASSETS}/contract.txt
  RESULT_VARIABLE packed OUTPUT_QUIET)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "pack failed (${packed})")
endif()
execute_process(COMMAND ${VERSIONS} OUTPUT_VARIABLE versions RESULT_VARIABLE listed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${VERSIONS} failed (${listed})")
endif()

# One "name value" a line: the libraries that shape the text, then each package's hash.
set(actual "${versions}\n")
foreach(package Appli.pak scene.pak)
  file(SHA256 ${WORK}/${package} hash)
  string(APPEND actual "${package} ${hash}\n")
endforeach()
file(REMOVE_RECURSE ${WORK})

if(UPDATE)
  file(WRITE ${HASHES} "${actual}")
  message(STATUS "wrote ${HASHES}")
  return()
endif()

set(expected "")
if(EXISTS ${HASHES})
  file(READ ${HASHES} expected)
endif()
if(expected STREQUAL actual)
  return()
endif()

string(REPLACE "\n" ";" expectedLines "${expected}")
string(REPLACE "\n" ";" actualLines "${actual}")
set(report "")
foreach(line IN LISTS actualLines)
  if(line STREQUAL "" OR line IN_LIST expectedLines)
    continue()
  endif()
  string(REGEX REPLACE " .*$" "" name "${line}")
  string(REGEX REPLACE "^[^ ]* " "" now "${line}")
  set(was "nothing")
  foreach(old IN LISTS expectedLines)
    if(old MATCHES "^([^ ]*) (.*)$" AND CMAKE_MATCH_1 STREQUAL name)
      set(was "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  string(APPEND report "  ${name}: committed ${was}, now ${now}\n")
endforeach()
message(FATAL_ERROR
  "The packed art differs from ${HASHES}:\n${report}"
  "A change to the packer or to the art changes the bytes on purpose; so can another FreeType or "
  "HarfBuzz (another Debian release), which then needs new hashes. Once the packages are checked, "
  "update the hashes with:\n"
  "  cmake -D PACK=${PACK} -D VERSIONS=${VERSIONS} -D ASSETS=${ASSETS} -D HASHES=${HASHES} "
  "-D WORK=${WORK} -D UPDATE=ON -P ${CMAKE_CURRENT_LIST_FILE}\n")
