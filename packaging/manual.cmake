# Fills a manual page's template: @PROJECT_VERSION@, and @COMMANDS@ with what `ffl __manual`
# printed (the console's own table of commands), so the manual lists every command it has.
# cmake -DTEMPLATE=ffl.1 -DCOMMANDS=commands.roff -DVERSION=1.0.0 -DOUT=ffl.1 -P manual.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${TEMPLATE} text)
file(READ ${COMMANDS} commands)
string(REPLACE "@COMMANDS@\n" "${commands}" text "${text}")
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" text "${text}")
file(WRITE ${OUT}.new "${text}")
file(RENAME ${OUT}.new ${OUT})
