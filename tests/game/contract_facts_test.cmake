# The build's check of the art contract against the game's facts: the committed pair passes, and a
# contract that loses an item, gains a swatch or miscounts a layer's states is refused, each
# breach named with its line.
set(check ${SOURCE}/game/check_contract.cmake)
set(facts ${SOURCE}/game/facts.json)
file(READ ${SOURCE}/assets/contract.txt contract)

function(run_check contract_file result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFACTS=${facts} -DCONTRACT=${contract_file} -P ${check}
                  RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_VARIABLE out)
  set(${result} ${code} PARENT_SCOPE)
  string(REGEX REPLACE "[ \n]+" " " text "${err}${out}")
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

run_check(${SOURCE}/assets/contract.txt code text)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the committed contract fails the check: ${text}")
endif()

set(broken ${WORK}/contract.txt)
string(REPLACE "child tops{01..30}" "child tops{01..29}" bad "${contract}")
string(REPLACE "child skin{01..07}" "child skin{01..08}" bad "${bad}")
string(REPLACE "child lips states=5" "child lips states=4" bad "${bad}")
file(WRITE ${broken} "${bad}")
run_check(${broken} code text)
if(code EQUAL 0)
  message(FATAL_ERROR "a broken contract passes the check")
endif()
foreach(expected "main_menu_88 has no child tops30" "main_menu_88 child skin08 is in no tab"
                 "body_mc_3 child lips: the game's facts say `states=5`, the contract `states=4`")
  string(FIND "${text}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no `${expected}` in: ${text}")
  endif()
endforeach()
