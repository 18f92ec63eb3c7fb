# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE). For the Debian package:
# Depends from what the packaged binaries load, as dpkg-shlibdeps finds it, and nothing else. The
# binaries are listed at configure time (one file, or a folder's *.so, a line); cpack strips the
# copies it packages, which load the same libraries.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(STRINGS "${CPACK_DRUMLET_BINARIES}" entries)
set(binaries)
foreach(entry IN LISTS entries)
  if(entry MATCHES "\\*")
    file(GLOB found "${entry}")
    list(APPEND binaries ${found})
  elseif(EXISTS "${entry}")
    list(APPEND binaries "${entry}")
  else()
    message(FATAL_ERROR "${entry} is not built; build before packaging")
  endif()
endforeach()
if(NOT binaries)
  message(FATAL_ERROR "no binaries listed in ${CPACK_DRUMLET_BINARIES}")
endif()

find_program(DRUMLET_SHLIBDEPS dpkg-shlibdeps)
if(NOT DRUMLET_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps is not installed (package dpkg-dev)")
endif()
# dpkg-shlibdeps wants a source package's control file in the folder it runs in; an empty one does.
file(REMOVE_RECURSE "${CPACK_DRUMLET_SHLIBDEPS_DIR}")
file(WRITE "${CPACK_DRUMLET_SHLIBDEPS_DIR}/debian/control" "")
execute_process(COMMAND "${DRUMLET_SHLIBDEPS}" -O ${binaries}
  WORKING_DIRECTORY "${CPACK_DRUMLET_SHLIBDEPS_DIR}"
  OUTPUT_VARIABLE shlibdeps ERROR_VARIABLE shlibdeps_error RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${shlibdeps_error}")
endif()
string(REGEX REPLACE "^.*shlibs:Depends=([^\n]*).*$" "\\1" CPACK_DEBIAN_PACKAGE_DEPENDS "${shlibdeps}")
