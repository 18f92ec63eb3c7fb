# Source lists shared by the targets.

# Platform files carry their platform in the name: *_win32.cpp on Windows; *_posix.cpp and *_x11.cpp
# elsewhere; files without such a suffix everywhere.
function(platform_sources out)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/*.cpp)
  set(picked)
  foreach(f ${all})
    get_filename_component(name ${f} NAME_WE)
    if(name MATCHES "_win32$")
      if(WIN32)
        list(APPEND picked ${f})
      endif()
    elseif(name MATCHES "_(posix|x11)$")
      if(NOT WIN32)
        list(APPEND picked ${f})
      endif()
    else()
      list(APPEND picked ${f})
    endif()
  endforeach()
  set(${out} ${picked} PARENT_SCOPE)
endfunction()

# A VST 2.x plug-in library exporting VSTPluginMain and main, and nothing else.
function(add_vst_plugin name)
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/host/PluginMain.cpp ${ARGN})
  target_link_libraries(${name} PRIVATE vsthost)
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/host/plugin.def)
    # No runtime DLLs beside the plug-in.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/host/PluginMainAlias.cpp)
    target_link_options(${name} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/host/exports.map)
    # clang leaves the sanitizer runtime out of shared libraries (the loading program brings it), so
    # only unsanitized builds can insist on every symbol being resolved.
    if(NOT DRUMLET_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()

# A CLAP plug-in file, NAME.clap: the sources given (which define clapPluginKinds) over the CLAP
# adapter, exporting the data record clap_entry and nothing else.
function(add_clap_plugin name)
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/clap/ClapEntry.cpp ${ARGN})
  target_link_libraries(${name} PRIVATE clap_adapter)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".clap" CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/clap/clap.def)
    # No runtime DLLs beside the plug-in.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    target_link_options(${name} PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/clap/exports.map)
    if(NOT DRUMLET_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
endfunction()
