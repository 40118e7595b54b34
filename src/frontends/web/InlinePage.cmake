# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the page: the shell with the script (which carries the WebAssembly) in place of its
# {{{ SCRIPT }}} mark. Run as cmake -DSHELL=... -DSCRIPT=... -DPAGE=... -P InlinePage.cmake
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
string(REPLACE "{{{ SCRIPT }}}" "<script>\n${script}</script>" page "${shell}")
file(WRITE "${PAGE}.part" "${page}")
file(RENAME "${PAGE}.part" "${PAGE}")
