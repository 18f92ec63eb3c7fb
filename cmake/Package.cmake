# CPack: `cpack -G DEB` in a Linux build folder makes drumlet2_VERSION_amd64.deb; `cpack -G ZIP` in a
# MinGW build folder makes Drumlet2-VERSION-win32.zip or -win64.zip. Included after the install rules.

set(CPACK_PACKAGE_NAME Drumlet2)
set(CPACK_PACKAGE_VENDOR Morvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drum trigger and sample replacer, spike sequencer (VST 2.x)")
set(CPACK_PACKAGE_CONTACT "${DRUMLET_MAINTAINER}")
# The packages carry no debugging symbols, whatever the build type.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # CPack's own guess says win32 for every MinGW build.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PACKAGE_NAME ${DRUMLET_PACKAGE})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DRUMLET_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies are what the binaries load, computed by dpkg-shlibdeps when cpack runs
  # (cmake/PackageDepends.cmake). CPack's own dpkg-shlibdeps step stays off: with it, CPack also
  # writes maintainer scripts that run ldconfig for any library under /usr/lib, and the plug-ins
  # there are opened by path, never through the linker's cache.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  get_property(binaries GLOBAL PROPERTY DRUMLET_PACKAGED_BINARIES)
  set(CPACK_DRUMLET_BINARIES ${CMAKE_BINARY_DIR}/packaging/binaries.txt)
  set(CPACK_DRUMLET_SHLIBDEPS_DIR ${CMAKE_BINARY_DIR}/packaging/shlibdeps)
  file(GENERATE OUTPUT ${CPACK_DRUMLET_BINARIES} CONTENT "$<JOIN:${binaries},\n>\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/PackageDepends.cmake)
  # Drumlet2's "load smp" button opens the desktop's file chooser through one of these; a
  # suggestion only, since either pulls in a desktop's worth of packages and the plug-ins work
  # without (dropped files, "next" and "prev").
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "zenity | kdialog")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Drumlet2 finds the hits in a drum track and plays up to nine samples on
them, chosen and shaped by each hit's velocity, mixed with the dry sound.
MIDI notes and a click on its waveform view trigger it too.
.
Prickel is a step-sequenced spike generator locked to the host's song
position: 16 patterns of 32 steps with swing, flam and humanize.
.
Both are VST 2.x plug-ins for Linux hosts such as Ardour, REAPER, Bitwig,
Carla and Qtractor, installed in /usr/lib/vst. plughost is a command-line
VST 2.x host that prints what a host sees of a plug-in and renders audio
files through it offline.")
  get_property(lv2_bundles GLOBAL PROPERTY DRUMLET_LV2_BUNDLES)
  if(lv2_bundles)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
The LV2 versions of the plug-ins are in /usr/lib/lv2.")
  endif()
endif()

include(CPack)
