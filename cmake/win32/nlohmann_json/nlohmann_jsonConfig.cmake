# SPDX-License-Identifier: MIT
# nlohmann-json for the Windows build: Debian's header-only library, seen
# through a folder of its own so that no other header of the build machine
# reaches the cross compiler.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_kadrune_json_include ${CMAKE_BINARY_DIR}/win32-include)
  file(MAKE_DIRECTORY ${_kadrune_json_include})
  if(NOT EXISTS ${_kadrune_json_include}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${_kadrune_json_include}/nlohmann SYMBOLIC)
  endif()
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_kadrune_json_include})
endif()
set(nlohmann_json_FOUND TRUE)
