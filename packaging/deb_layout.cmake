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

# The font's outlines are packed into Appli.pak; its files lie beside it with their licence, as the
# licence asks. They are fonts-quicksand's byte for byte, but the game never reads them, so it
# does not depend on that package for them.
file(WRITE "${staged}/share/lintian/overrides/dressup"
     "dressup: duplicate-font-file also in (fonts-quicksand) [usr/share/dressup/fonts/*]\n")
