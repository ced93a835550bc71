# Takes the AppStream screenshot: the dressing screen of the real game, headless, through play.
#   cmake -DPLAY=... -DPACKAGE=... -DOUT=... -P screenshot.cmake
set(commands "${OUT}.commands")
file(REMOVE ${OUT})
file(WRITE ${commands} "click play_button/play_bt\nadvance 3000\nshot ${OUT}\n")
execute_process(
  COMMAND ${PLAY} --content ${PACKAGE} --screen 800x664
  INPUT_FILE ${commands}
  OUTPUT_VARIABLE printed
  RESULT_VARIABLE status)
file(REMOVE ${commands})
if(NOT status EQUAL 0 OR printed MATCHES "error" OR NOT EXISTS ${OUT})
  message(FATAL_ERROR "play could not take the screenshot (${status}): ${printed}")
endif()
