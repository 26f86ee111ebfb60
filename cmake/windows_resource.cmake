# hlc_windows_resource(TARGET DESCRIPTION): on Windows, builds into TARGET's
# program the program icon and a version resource with the project's
# version, the product name and DESCRIPTION (Japanese) as its file
# description. Elsewhere it does nothing.
function(hlc_windows_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(HLC_RC_NAME ${target})
  set(HLC_RC_DESCRIPTION "${description}")
  set(HLC_RC_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/htmllinkcheck.ico")
  set(HLC_RC_VERSION_COMMAS "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(n "${PROJECT_VERSION_${part}}")
    if(n STREQUAL "")
      set(n 0)
    endif()
    list(APPEND HLC_RC_VERSION_COMMAS ${n})
  endforeach()
  string(REPLACE ";" "," HLC_RC_VERSION_COMMAS "${HLC_RC_VERSION_COMMAS}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  # The icon is read by the resource compiler, not seen by the scanner.
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY
               OBJECT_DEPENDS ${HLC_RC_ICON})
endfunction()
