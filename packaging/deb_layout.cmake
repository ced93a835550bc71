# Run by CPack on the staged files before it builds the Debian package: Debian keeps games in
# /usr/games. The program finds its package from there as from /usr/bin (../share/dressup).
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
if(NOT EXISTS "${staged}/bin/dressup")
  message(FATAL_ERROR "the staged program is not at ${staged}/bin/dressup")
endif()
file(MAKE_DIRECTORY "${staged}/games")
file(RENAME "${staged}/bin/dressup" "${staged}/games/dressup")
file(GLOB left "${staged}/bin/*")
if(NOT left)
  file(REMOVE_RECURSE "${staged}/bin")
endif()
