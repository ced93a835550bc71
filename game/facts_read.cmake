# Reading the game's facts (facts.json) in the build's scripts. Each reader takes a JSON path and
# reads `json`; a fact that is missing or of the wrong kind is a fatal error naming `facts_file`
# and the path. The scripts that include this file set both.

# json_path(mode out key...): string(JSON) in MODE (GET or LENGTH) at the path.
function(json_path mode out)
  string(JSON value ERROR_VARIABLE error ${mode} "${json}" ${ARGN})
  if(error)
    string(REPLACE ";" "." path "${ARGN}")
    message(FATAL_ERROR "${facts_file}: ${path}: ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# get(out key...): the value at the path.
function(get out)
  json_path(GET value ${ARGN})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# count(out key...): the length of the array at the path.
function(count out)
  json_path(LENGTH n ${ARGN})
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# last_index(out key...): the last index of the array at the path (-1 when it is empty).
function(last_index out)
  count(n ${ARGN})
  math(EXPR l "${n} - 1")
  set(${out} ${l} PARENT_SCOPE)
endfunction()

# append_names(list first last key...): appends `name|first|last|` to `list` for each name of the
# array at the path, when there is one.
function(append_names list first last)
  string(JSON n ERROR_VARIABLE none LENGTH "${json}" ${ARGN})
  if(none OR NOT n GREATER 0)
    return()
  endif()
  set(names ${${list}})
  math(EXPR m "${n} - 1")
  foreach(j RANGE ${m})
    string(JSON name GET "${json}" ${ARGN} ${j})
    list(APPEND names "${name}|${first}|${last}|")
  endforeach()
  set(${list} "${names}" PARENT_SCOPE)
endfunction()

# split_range(entry): sets prefix, from, to and suffix from one of tab_group's ranges.
macro(split_range entry)
  string(REPLACE "|" ";" range "${entry}")
  list(GET range 0 prefix)
  list(GET range 1 from)
  list(GET range 2 to)
  list(LENGTH range fields)
  set(suffix "")
  if(fields GREATER 3)
    list(GET range 3 suffix)
  endif()
endmacro()

# tab_group(out json word): the members of a tab's group as `prefix|first|last|suffix` ranges
# (a single name is `name|0|0|`), in order: the items of the categories that name the tab, the
# controls and then the marks of the swatch families that name it, then its other members.
function(tab_group out json word)
  set(group "")
  last_index(last items categories)
  foreach(i RANGE ${last})
    string(JSON tab GET "${json}" items categories ${i} tab)
    if(tab STREQUAL word)
      string(JSON item GET "${json}" items categories ${i} word)
      string(JSON count GET "${json}" items categories ${i} count)
      list(APPEND group "${item}|1|${count}|")
    endif()
  endforeach()
  last_index(last swatches)
  foreach(i RANGE ${last})
    string(JSON tab GET "${json}" swatches ${i} tab)
    if(NOT tab STREQUAL word)
      continue()
    endif()
    string(JSON control GET "${json}" swatches ${i} control)
    string(JSON suffix GET "${json}" swatches ${i} suffix)
    string(JSON count LENGTH "${json}" swatches ${i} rows)
    list(APPEND group "${control}|1|${count}|${suffix}")
    append_names(group 1 ${count} swatches ${i} marks)
  endforeach()
  last_index(last tabs)
  foreach(i RANGE ${last})
    string(JSON tab GET "${json}" tabs ${i} word)
    if(NOT tab STREQUAL word)
      continue()
    endif()
    append_names(group 0 0 tabs ${i} others)
  endforeach()
  set(${out} "${group}" PARENT_SCOPE)
endfunction()
