# Build information: the package version, its pre-release part, the commit and
# the time of the build. The generated source is rewritten only when the commit or
# the working tree's changes differ from those recorded, and only the executable
# links it (ovx_link_build_info); other programs get fixed values from lib_utils.

set(OVX_PACKAGE_VERSION "${PROJECT_VERSION}" CACHE STRING "Package version")
set(OVX_PRE_RELEASE "" CACHE STRING "Pre-release part of the version (empty for a release)")
set(OVX_BUILD_INFO_SOURCE ${CMAKE_BINARY_DIR}/generated/build_info_data.cpp)

add_custom_target(ovx_build_info
  COMMAND ${CMAKE_COMMAND}
          -DOUT=${OVX_BUILD_INFO_SOURCE}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DVERSION=${OVX_PACKAGE_VERSION}
          -DPRE_RELEASE=${OVX_PRE_RELEASE}
          -P ${CMAKE_SOURCE_DIR}/cmake/write_build_info.cmake
  BYPRODUCTS ${OVX_BUILD_INFO_SOURCE}
  COMMENT "Recording build information"
  VERBATIM)

# Links the recorded build information into an executable.
function(ovx_link_build_info target)
  target_sources(${target} PRIVATE ${OVX_BUILD_INFO_SOURCE})
  add_dependencies(${target} ovx_build_info)
endfunction()
