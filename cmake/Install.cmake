# Where `cmake --install` and CPack put things.
#
# Linux: plughost in bin/ (its manual page in share/man/man1/), the VST plug-ins in lib/vst/, the VST 3
# bundles in lib/vst3/, the LV2 bundles in lib/lv2/, the CLAP files in lib/clap/ and the documents in
# share/doc/drumlet2/. The plug-in folders are fixed rather than taken from GNUInstallDirs: hosts look
# in <prefix>/lib/vst, <prefix>/lib/vst3, <prefix>/lib/lv2 and <prefix>/lib/clap, not in the multiarch
# folder GNUInstallDirs picks on Debian.
# Windows: everything at the top of the archive (a VST 3 bundle as its folder), next to a text saying
# where each file goes.

set(DRUMLET_PACKAGE drumlet2)
if(WIN32)
  set(DRUMLET_BIN_DIR .)
  set(DRUMLET_VST_DIR .)
  set(DRUMLET_VST3_DIR .)
  set(DRUMLET_CLAP_DIR .)
  set(DRUMLET_DOC_DIR .)
else()
  set(DRUMLET_BIN_DIR bin)
  set(DRUMLET_VST_DIR lib/vst)
  set(DRUMLET_VST3_DIR lib/vst3)
  set(DRUMLET_LV2_DIR lib/lv2)
  set(DRUMLET_CLAP_DIR lib/clap)
  set(DRUMLET_DOC_DIR share/doc/${DRUMLET_PACKAGE})
endif()

# The LV2 build registers each bundle it makes with this function:
#   install_lv2_bundle(<bundle folder in the build tree> [TARGETS <library target>...])
# The folder is named like the bundle (Drumlet2.lv2) and holds its .ttl files once the build has run;
# it is installed whole into lib/lv2/. The libraries named in TARGETS are installed into the bundle as
# targets, so that packages get them stripped and with a library's permissions; any *.so in the
# folder is then left to them. The bundle is listed in the global property DRUMLET_LV2_BUNDLES, which
# the packaging test checks, and its libraries in DRUMLET_PACKAGED_BINARIES, from which the Debian
# package's dependencies are computed.
function(install_lv2_bundle dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS")
  if(WIN32)
    return()
  endif()
  get_filename_component(dir "${dir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(name "${dir}" NAME)
  if(NOT name MATCHES "\\.lv2$")
    message(FATAL_ERROR "install_lv2_bundle: ${dir} is not a bundle folder (NAME.lv2)")
  endif()
  if(arg_TARGETS)
    install(DIRECTORY "${dir}" DESTINATION ${DRUMLET_LV2_DIR} PATTERN "*.so" EXCLUDE)
    install(TARGETS ${arg_TARGETS} LIBRARY DESTINATION ${DRUMLET_LV2_DIR}/${name})
    foreach(target IN LISTS arg_TARGETS)
      set_property(GLOBAL APPEND PROPERTY DRUMLET_PACKAGED_BINARIES "$<TARGET_FILE:${target}>")
    endforeach()
  else()
    install(DIRECTORY "${dir}" DESTINATION ${DRUMLET_LV2_DIR})
    set_property(GLOBAL APPEND PROPERTY DRUMLET_PACKAGED_BINARIES "${dir}/*.so")
  endif()
  set_property(GLOBAL APPEND PROPERTY DRUMLET_LV2_BUNDLES "${name}")
endfunction()

# Called once every target exists (end of the top-level CMakeLists.txt).
function(drumlet_install_rules)
  install(TARGETS plughost RUNTIME DESTINATION ${DRUMLET_BIN_DIR})
  set_property(GLOBAL APPEND PROPERTY DRUMLET_PACKAGED_BINARIES "$<TARGET_FILE:plughost>")
  foreach(plugin Drumlet2 Prickel)
    if(TARGET ${plugin})
      install(TARGETS ${plugin} LIBRARY DESTINATION ${DRUMLET_VST_DIR} RUNTIME DESTINATION ${DRUMLET_VST_DIR})
      set_property(GLOBAL APPEND PROPERTY DRUMLET_PACKAGED_BINARIES "$<TARGET_FILE:${plugin}>")
    endif()
    if(TARGET ${plugin}Clap)
      install(TARGETS ${plugin}Clap LIBRARY DESTINATION ${DRUMLET_CLAP_DIR} RUNTIME DESTINATION ${DRUMLET_CLAP_DIR})
      set_property(GLOBAL APPEND PROPERTY DRUMLET_PACKAGED_BINARIES "$<TARGET_FILE:${plugin}Clap>")
    endif()
  endforeach()

  if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(DRUMLET_WINDOWS_BITS 64)
      set(DRUMLET_OTHER_BITS 32)
    else()
      set(DRUMLET_WINDOWS_BITS 32)
      set(DRUMLET_OTHER_BITS 64)
    endif()
    set(DRUMLET_OTHER_ARCHIVE Drumlet2-${PROJECT_VERSION}-win${DRUMLET_OTHER_BITS}.zip)
    # Notepad of older Windows versions shows only CRLF line ends.
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows-readme.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt
      @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION ${DRUMLET_DOC_DIR})
  else()
    # The changelog as Debian keeps it: its newest entry names this version, dated now (or at
    # SOURCE_DATE_EPOCH), and compressed as lintian asks, without gzip's own timestamp.
    string(TIMESTAMP DRUMLET_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(out ${CMAKE_BINARY_DIR}/packaging)
    add_custom_command(OUTPUT ${out}/changelog.gz
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${out}/changelog > ${out}/changelog.gz
      DEPENDS ${out}/changelog)
    add_custom_command(OUTPUT ${out}/plughost.1.gz
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/plughost.1 > ${out}/plughost.1.gz
      DEPENDS ${CMAKE_SOURCE_DIR}/packaging/plughost.1)
    add_custom_target(package_documents ALL DEPENDS ${out}/changelog.gz ${out}/plughost.1.gz)
    install(FILES ${out}/plughost.1.gz DESTINATION share/man/man1)
    install(FILES
      ${CMAKE_SOURCE_DIR}/packaging/copyright
      ${out}/changelog.gz
      ${CMAKE_SOURCE_DIR}/README.md
      DESTINATION ${DRUMLET_DOC_DIR})
    # Every file the README links to in docs/ (its pictures, the chunk layout), where the links
    # expect them; read off the README, so that a picture added to it is installed with it.
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
    # The link targets, "(docs/...)", matched on the whole text and without the bracket before
    # them: CMake splits a list wrongly where its items hold square brackets.
    file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
    string(REGEX MATCHALL "\\(docs/[^)#]+" links "${readme}")
    set(linked)
    foreach(link IN LISTS links)
      string(SUBSTRING "${link}" 1 -1 file)
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${file})
        message(FATAL_ERROR "README.md links to ${file}, which does not exist")
      endif()
      list(APPEND linked ${CMAKE_SOURCE_DIR}/${file})
    endforeach()
    list(REMOVE_DUPLICATES linked)
    install(FILES ${linked} DESTINATION ${DRUMLET_DOC_DIR}/docs)
  endif()
endfunction()
