# Writes the site that a phone loads (cmake -P): the program, its WebAssembly and the package under
# versioned names, the page that names them, the service worker with the whole set, the manifest,
# the icons from the art, and a .br and a .gz sibling of every file that compresses.
#
# In: BIN (dressup.js, dressup.wasm), PACKAGE, WEB (web/), OUT, PACK, PLAY and RENDER (the native
# tools), RSVG (rsvg-convert), GZIP, BROTLI.

foreach(var BIN PACKAGE WEB OUT PACK PLAY RENDER RSVG GZIP BROTLI)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "site.cmake: ${var} is not set")
  endif()
endforeach()

file(MAKE_DIRECTORY ${OUT})
file(GLOB stale ${OUT}/*)
if(stale)
  file(REMOVE ${stale})
endif()

# A name that changes with the content, so that a versioned file can be cached for good.
function(versioned source stem extension out_name)
  file(SHA256 ${source} hash)
  string(SUBSTRING ${hash} 0 12 hash)
  set(name ${stem}.${hash}.${extension})
  configure_file(${source} ${OUT}/${name} COPYONLY)
  set(${out_name} ${name} PARENT_SCOPE)
endfunction()

# A SHA-256 in hex as base64, the form that a script's integrity attribute takes.
function(hex_to_base64 hex out_var)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH ${hex} length)
  set(out "")
  set(i 0)
  while(i LESS length)
    math(EXPR left "${length} - ${i}")
    if(left GREATER_EQUAL 6)
      set(take 6)
    else()
      set(take ${left})
    endif()
    string(SUBSTRING ${hex} ${i} ${take} group)
    # Pad the group to three bytes; the padding shows as '='.
    math(EXPR missing "(6 - ${take}) / 2")
    foreach(k RANGE 1 3)
      if(k LESS_EQUAL missing)
        string(APPEND group "00")
      endif()
    endforeach()
    math(EXPR value "0x${group}")
    set(chars "")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING ${alphabet} ${index} 1 char)
      string(APPEND chars ${char})
    endforeach()
    if(missing GREATER 0)
      math(EXPR keep "4 - ${missing}")
      string(SUBSTRING ${chars} 0 ${keep} chars)
      foreach(k RANGE 1 ${missing})
        string(APPEND chars "=")
      endforeach()
    endif()
    string(APPEND out ${chars})
    math(EXPR i "${i} + ${take}")
  endwhile()
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# Each versioned file's whole SHA-256 (its name carries the first 12 digits), for the page and
# the worker to check what they receive: 'name': 'hex', ...
set(HASHES "")
function(remember_hash name)
  file(SHA256 ${OUT}/${name} hash)
  set(entry "'${name}': '${hash}'")
  if(HASHES)
    set(HASHES "${HASHES}, ${entry}" PARENT_SCOPE)
  else()
    set(HASHES "${entry}" PARENT_SCOPE)
  endif()
endfunction()

versioned(${BIN}/dressup.js dressup js JS)
versioned(${BIN}/dressup.wasm dressup wasm WASM)

# The page's package carries its sounds empty; each sound is a file of its own, fetched after the
# first frame.
set(apart ${OUT}/.apart)
execute_process(
  COMMAND ${PACK} --sounds-apart ${PACKAGE} --out ${apart}/Appli.pak --sound-dir ${apart}/sounds
  RESULT_VARIABLE pack_result
  ERROR_VARIABLE pack_error)
if(NOT pack_result EQUAL 0)
  message(FATAL_ERROR "site.cmake: the sounds could not be taken apart: ${pack_error}")
endif()
versioned(${apart}/Appli.pak Appli pak PAK)
file(SIZE ${BIN}/dressup.wasm WASM_BYTES)
file(SIZE ${BIN}/dressup.js JS_BYTES)
file(SHA256 ${BIN}/dressup.js js_hash)
hex_to_base64(${js_hash} js_base64)
set(JS_INTEGRITY "sha256-${js_base64}")
remember_hash(${JS})
remember_hash(${WASM})
remember_hash(${PAK})
file(SIZE ${apart}/Appli.pak PAK_BYTES)
file(GLOB sound_files ${apart}/sounds/*.ogg)
list(SORT sound_files)
set(SOUNDS "")
set(SOUND_FILES "")
foreach(sound ${sound_files})
  get_filename_component(sound_name ${sound} NAME_WE)
  versioned(${sound} ${sound_name} ogg sound_file)
  if(SOUNDS)
    string(APPEND SOUNDS ", ")
  endif()
  # pack lets only letters, digits, _ and - through: safe as a key and in a quoted string.
  string(APPEND SOUNDS "'${sound_name}': '${sound_file}'")
  list(APPEND SOUND_FILES ${sound_file})
  remember_hash(${sound_file})
endforeach()
file(REMOVE_RECURSE ${apart})

# Icons: the doll's head as the intro screen shows it, taken from the package by name.
execute_process(
  COMMAND ${PLAY} --content ${PACKAGE} --screen 800x664
  INPUT_FILE ${WEB}/cmake/icon-view.txt
  OUTPUT_VARIABLE play_output
  RESULT_VARIABLE play_result)
string(REGEX MATCH "box=([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)" box "${play_output}")
set(box_values ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
if(NOT play_result EQUAL 0 OR NOT box)
  message(FATAL_ERROR "site.cmake: play did not give the head's box: ${play_output}")
endif()
set(screen_svg ${OUT}/.screen.svg)
execute_process(COMMAND ${RENDER} ${PACKAGE} --svg ${screen_svg} RESULT_VARIABLE render_result)
if(NOT render_result EQUAL 0)
  message(FATAL_ERROR "site.cmake: render failed")
endif()
file(READ ${screen_svg} screen)
# CMake's math is integer only: the box to whole units is close enough for an icon.
set(i 0)
foreach(v x0 y0 x1 y1)
  list(GET box_values ${i} value)
  string(REGEX REPLACE "\\..*" "" ${v} "${value}")
  math(EXPR i "${i} + 1")
endforeach()

# A square around the head's box (in game units, below the 64-pixel band), `margin` times its
# larger side: the maskable icon leaves room for the launcher's mask.
function(icon name size margin)
  math(EXPR w "${x1} - ${x0}")
  math(EXPR h "${y1} - ${y0}")
  set(side ${w})
  if(h GREATER side)
    set(side ${h})
  endif()
  math(EXPR side "${side} * ${margin} / 100")
  math(EXPR left "(${x0} + ${x1} - ${side}) / 2")
  math(EXPR top "(${y0} + ${y1} - ${side}) / 2 + 64")
  string(REGEX REPLACE "width=\"[0-9.]+\" height=\"[0-9.]+\" viewBox=\"[^\"]*\""
                       "width=\"${size}\" height=\"${size}\" viewBox=\"${left} ${top} ${side} ${side}\""
                       cropped "${screen}")
  file(WRITE ${OUT}/.${name}.svg "${cropped}")
  execute_process(COMMAND ${RSVG} -w ${size} -h ${size} -o ${OUT}/${name} ${OUT}/.${name}.svg
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "site.cmake: rsvg-convert could not draw ${name}")
  endif()
  file(REMOVE ${OUT}/.${name}.svg)
endfunction()
icon(icon-192.png 192 115)
icon(icon-512.png 512 115)
icon(icon-maskable-512.png 512 160)
icon(favicon.png 32 105)
file(REMOVE ${screen_svg})

file(SHA256 ${OUT}/icon-512.png icon_hash)
string(SHA256 VERSION "${JS}${WASM}${PAK}${SOUND_FILES}${icon_hash}")
file(READ ${WEB}/page.html page)
file(READ ${WEB}/sw.js worker)
file(READ ${WEB}/manifest.webmanifest manifest)
string(SHA256 VERSION "${VERSION}${page}${worker}${manifest}")
string(SUBSTRING ${VERSION} 0 12 VERSION)

configure_file(${WEB}/page.html ${OUT}/index.html @ONLY)
configure_file(${WEB}/manifest.webmanifest ${OUT}/manifest.webmanifest COPYONLY)
set(cached ./ index.html manifest.webmanifest favicon.png icon-192.png icon-512.png
    icon-maskable-512.png ${JS} ${WASM} ${PAK} ${SOUND_FILES})
set(FILES "")
foreach(f ${cached})
  string(APPEND FILES "\n  '${f}',")
endforeach()
string(APPEND FILES "\n")
configure_file(${WEB}/sw.js ${OUT}/sw.js @ONLY)

# PNGs compress no further.
foreach(f index.html manifest.webmanifest sw.js ${JS} ${WASM} ${PAK} ${SOUND_FILES})
  execute_process(COMMAND ${GZIP} -9 -n -k -f ${OUT}/${f} RESULT_VARIABLE gz)
  execute_process(COMMAND ${BROTLI} -q 11 -k -f ${OUT}/${f} RESULT_VARIABLE br)
  if(NOT gz EQUAL 0 OR NOT br EQUAL 0)
    message(FATAL_ERROR "site.cmake: could not compress ${f}")
  endif()
endforeach()
message(STATUS "site: ${OUT} (version ${VERSION})")
