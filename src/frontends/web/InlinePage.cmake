# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the page: the shell with the script (which carries the WebAssembly) in place of its
# {{{ SCRIPT }}} mark, and the icon (a PNG, percent-encoded) in place of {{{ ICON }}}.
# Run as cmake -DSHELL=... -DSCRIPT=... [-DICON=...] -DPAGE=... -P InlinePage.cmake
file(READ "${SHELL}" shell)
file(READ "${SCRIPT}" script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds \"</script\", which would end the page's script early")
endif()
string(FIND "${shell}" "{{{ SCRIPT }}}" mark)
if(mark EQUAL -1)
  message(FATAL_ERROR "${SHELL} has no {{{ SCRIPT }}} mark")
endif()
if(ICON)
  file(READ "${ICON}" icon HEX)
  string(REGEX REPLACE "(..)" "%\\1" icon "${icon}")
  set(icon "image/png,${icon}")
else()
  set(icon ",")  # no icon given: an empty one, so the browser asks for none
endif()
string(REPLACE "{{{ ICON }}}" "data:${icon}" shell "${shell}")
string(REPLACE "{{{ SCRIPT }}}" "<script>\n${script}</script>" page "${shell}")
file(WRITE "${PAGE}.part" "${page}")
file(RENAME "${PAGE}.part" "${PAGE}")
